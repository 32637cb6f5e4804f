/*
 * Lets the user try out and store the shift and scale of one layout. The constructor loads the
 * stored calibration into three spinners, which from then on hold the working copy. Printing and
 * saving both read it through value(), so leaving the dialog drops whatever was not saved. Both
 * actions run through guarded() with the desktop.
 */
#include "common/output/calibrationdialog.h"

#include "common/seam/desktop.h"
#include "common/settings.h"

#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

// One decimal is also what setCalibration writes, so a saved value comes back unchanged.
QDoubleSpinBox *spinner(double min, double max, double step, const QString &suffix)
{
    auto *box = new QDoubleSpinBox;
    box->setRange(min, max);
    box->setSingleStep(step);
    box->setDecimals(1);
    box->setSuffix(suffix);
    return box;
}

} // namespace

CalibrationDialog::CalibrationDialog(Desktop &desktop, const QString &appDir, Settings &settings,
                                     const QString &layoutName, QWidget *parent)
    : QDialog(parent), m_desktop(desktop), m_appDir(appDir), m_settings(settings),
      m_layout(layoutName)
{
    setWindowTitle(u"印表機校正 - "_s + layoutName);
    // The three ranges equal those calibration() accepts, so a value set here is not ignored when
    // read back.
    m_dx = spinner(-100, 100, 0.5, u" mm"_s);
    m_dy = spinner(-100, 100, 0.5, u" mm"_s);
    m_scale = spinner(50, 200, 0.5, u" %"_s);

    auto *form = new QFormLayout;
    auto row = [&](const QString &caption, QDoubleSpinBox *box) {
        auto *label = new QLabel(caption);
        label->setBuddy(box);
        // The ampersand only marks the shortcut letter in the label, so it is taken out of the
        // accessible name.
        box->setAccessibleName(QString(caption).remove(u'&'));
        form->addRow(label, box);
    };
    row(u"左右位移(&H)"_s, m_dx);
    row(u"上下位移(&V)"_s, m_dy);
    row(u"縮放(&Z)"_s, m_scale);

    auto *note = new QLabel(u"向右、向下為正；縮放以紙張左上角為準。"_s);
    note->setWordWrap(true);

    auto *print = new QPushButton(u"列印校正頁(&P)"_s);
    auto *store = new QPushButton(u"儲存(&S)"_s);
    auto *close = new QPushButton(u"離開(&X)"_s);
    print->setAccessibleName(u"列印校正頁"_s);
    store->setAccessibleName(u"儲存"_s);
    close->setAccessibleName(u"離開"_s);
    connect(print, &QPushButton::clicked, this,
            [this] { guarded(m_desktop, [this] { printCalibrationPage(); }); });
    connect(store, &QPushButton::clicked, this, [this] { guarded(m_desktop, [this] { save(); }); });
    connect(close, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(print);
    buttons->addWidget(store);
    buttons->addStretch();
    buttons->addWidget(close);
    // The widgets were made without a parent; installing this layout makes the dialog their parent
    // and owner.
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(note);
    layout->addLayout(buttons);

    setValue(calibration(settings, layoutName));
}

Calibration CalibrationDialog::value() const
{
    return Calibration{m_dx->value(), m_dy->value(), m_scale->value()};
}

void CalibrationDialog::setValue(const Calibration &cal)
{
    m_dx->setValue(cal.dx);
    m_dy->setValue(cal.dy);
    m_scale->setValue(cal.scale);
}

void CalibrationDialog::printCalibrationPage()
{
    // The overload taking a Calibration is used because the one taking Settings would print the
    // stored values.
    const Layout layout = loadLayout(m_appDir, m_layout);
    m_desktop.showReport(m_layout, std::make_shared<PageModel>(calibrationPage(layout, value())),
                         ReportDest::Printer);
}

void CalibrationDialog::save()
{
    // The settings object is changed first, then written; an exception from either step skips the
    // success message.
    setCalibration(m_settings, m_layout, value());
    m_settings.save();
    m_desktop.info(u"校正值已儲存。"_s);
}

} // namespace dorvane
