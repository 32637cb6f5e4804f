/*
 * Builds the common frame of the printing dialogs and leaves the contents to the derived screen,
 * whose constructor calls setList first, then the add functions from top to bottom, and
 * finishLayout last. Button jobs go through guarded(), and long ones can run inside withProgress,
 * which writes to the status line below the columns. Leaving the screen passes through reject.
 */
#include "rooms/printscreen.h"

#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/marklist.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/forms/recordform.h"
#include "common/output/calibrationdialog.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

// m_options gets its place in the window only when setList puts it beside the list; the
// calibration and exit buttons get theirs in finishLayout.
PrintScreen::PrintScreen(AppContext &ctx, const QString &title, QWidget *parent)
    : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(title);
    auto *outer = new QVBoxLayout(this);
    m_columns = new QHBoxLayout;
    outer->addLayout(m_columns, 1);
    m_options = new QVBoxLayout;
    status = new QLabel(this);
    status->setObjectName(u"status"_s);
    outer->addWidget(status);
    calibrateButton = new QPushButton(u"印表校正"_s, this);
    // QDialog makes push buttons auto-default, so without this Enter in a box would press one.
    calibrateButton->setAutoDefault(false);
    calibrateButton->setToolTip(u"調整這份標籤或報表在本機印表機上的位置與大小"_s);
    connect(calibrateButton, &QPushButton::clicked, this,
            [this] { guarded(m_ctx.desktop, [this] { calibrate(); }); });
    exitButton = new QPushButton(caption(u"離開"_s, 'X'), this);
    exitButton->setAutoDefault(false);
    connect(exitButton, &QPushButton::clicked, this, &PrintScreen::reject);
}

void PrintScreen::setList(Table &table, const QString &tag, const QStringList &columns,
                          const QString &heading, const QString &groupField)
{
    // The list is constructed with the tag in force, so the order is switched just before and put
    // back right after.
    const QString order = table.order();
    table.setOrder(tag);
    auto *list = new MarkList(table, u"mark"_s, columns, heading, groupField, this);
    table.setOrder(order);
    marks = list;
    m_columns->addWidget(list, 1);
    m_columns->addLayout(m_options);
}

QLineEdit *PrintScreen::addMarkBox(const QString &label)
{
    auto *row = new QHBoxLayout;
    auto *l = new QLabel(label, this);
    markBox = new QLineEdit(this);
    markBox->setObjectName(u"markBox"_s);
    markBox->setMaxLength(1);
    upperCaseInput(markBox);
    setInputMethod(markBox, false);
    fitToField(markBox, 3);
    bindLabel(l, markBox);
    row->addWidget(l);
    row->addWidget(markBox);
    row->addStretch(1);
    m_options->addLayout(row);
    return markBox;
}

QLineEdit *PrintScreen::addNumberBox(const QString &label)
{
    auto *row = new QHBoxLayout;
    auto *l = new QLabel(label, this);
    auto *box = new QLineEdit(this);
    // No digits up to eight are accepted: 123 or an empty box passes, and the job has to cope with
    // both.
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,8}"_s), box));
    setInputMethod(box, false);
    fitToField(box, 9);
    bindLabel(l, box);
    row->addWidget(l);
    row->addWidget(box);
    row->addStretch(1);
    m_options->addLayout(row);
    return box;
}

YearSpinBox *PrintScreen::addYear()
{
    auto *row = new QHBoxLayout;
    auto *l = new QLabel(u"[年度]"_s, this);
    auto *year = new YearSpinBox(m_ctx.settings.gvaryear, this);
    bindLabel(l, year);
    row->addWidget(l);
    row->addWidget(year);
    row->addStretch(1);
    m_options->addLayout(row);
    return year;
}

AreaOption *PrintScreen::addArea(int area)
{
    auto *option = new AreaOption(area, this);
    m_options->addWidget(option);
    return option;
}

QPushButton *PrintScreen::addButton(const QString &text, const std::function<void()> &action)
{
    auto *b = new QPushButton(text, this);
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, this, [this, action] { guarded(m_ctx.desktop, action); });
    m_options->addWidget(b);
    return b;
}

void PrintScreen::addWidget(QWidget *w)
{
    m_options->addWidget(w);
}

void PrintScreen::addRow(QHBoxLayout *row)
{
    m_options->addLayout(row);
}

void PrintScreen::finishLayout()
{
    // The stretch takes the spare height and holds the buttons at the bottom; an option added
    // later would land below them.
    m_options->addStretch(1);
    m_options->addWidget(calibrateButton);
    m_options->addWidget(exitButton);
}

void PrintScreen::withProgress(const std::function<void(const Progress &)> &job)
{
    // A destructor does the clearing because an exception from the job would skip a plain
    // statement after it.
    struct Clear
    {
        QLabel *line;
        ~Clear() { line->clear(); }
    } clear{status};
    job([this](int, int, const QString &text) {
        status->setText(text);
        // Lets the label repaint while the job keeps the event loop waiting. Clicks and keys stay
        // queued meanwhile, so a second click cannot start a job inside the running one.
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
}

void PrintScreen::calibrate()
{
    CalibrationDialog dialog(m_ctx.desktop, m_ctx.appDir, m_ctx.settings, currentLayout(), this);
    dialog.exec();
}

void PrintScreen::reject()
{
    guarded(m_ctx.desktop, [this] {
        leaving();
        m_ctx.db.open(u"studata1"_s)->clearFilter();
    });
    // Stands outside the guarded block, so an error handled there does not keep the dialog open.
    QDialog::reject();
}

} // namespace dorvane::rooms
