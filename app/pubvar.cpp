#include "app/pubvar.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/settings.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane {

Pubvar::Pubvar(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_year(new QSpinBox(this)), m_area(new QButtonGroup(this)),
      m_save(new QPushButton(caption(u"儲存"_s, 'S'), this))
{
    setObjectName(u"pubvar"_s);
    setWindowTitle(u"公用變數設定"_s);

    auto *yearLabel = new QLabel(u"[學年度]"_s, this);
    m_year->setRange(1, 999);
    m_year->setMinimumWidth(m_year->fontMetrics().horizontalAdvance(u"9999"_s) + 40);
    m_year->setValue(ctx.settings.gvaryear);
    bindLabel(yearLabel, m_year);

    auto *box = new QGroupBox(u"[考區]"_s, this);
    auto *boxLayout = new QVBoxLayout(box);
    const QStringList areas = {u"台北市"_s, u"基北區"_s, u"花東區"_s, u"宜蘭區"_s};
    for (int code = 1; code <= areas.size(); ++code) {
        auto *option = new QRadioButton(areas.at(code - 1), box);
        if (code <= 2)
            option->setToolTip(u"千萬別選錯哦!"_s);
        m_area->addButton(option, code);
        boxLayout->addWidget(option);
    }
    if (QAbstractButton *current = m_area->button(ctx.settings.gvararea))
        current->setChecked(true);

    connect(m_save, &QPushButton::clicked, this, &Pubvar::save);

    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_save);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(yearRow);
    layout->addWidget(box);
    layout->addLayout(buttons);
    // Wide enough that the window's caption shows whole.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
}

void Pubvar::open(AppContext &ctx)
{
    ctx.showModeless(new Pubvar(ctx));
}

void Pubvar::save()
{
    Settings &settings = m_ctx.settings;
    const bool saved = guarded(m_ctx.desktop, [&] {
        // Read the file first so that every value saved by other screens is written back.
        settings.load();
        settings.gvaryear = m_year->value();
        // With no option shown chosen (a saved area outside 1-4) the group still holds the
        // area it was given, and that is what is saved.
        if (m_area->checkedId() > 0)
            settings.gvararea = m_area->checkedId();
        settings.setValue(u"s_year"_s, settings.gvaryear);
        settings.setValue(u"s_area"_s, settings.gvararea);
        settings.save();
    });
    if (saved)
        closeScreen(this);
}

} // namespace dorvane
