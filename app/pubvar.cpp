#include "app/pubvar.h"

#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/seam/desktop.h"
#include "common/settings.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane {

Pubvar::Pubvar(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_year(new YearSpinBox(ctx.settings.gvaryear, this)),
      m_areaOption(new AreaOption(ctx.settings.gvararea, this)),
      m_save(new QPushButton(caption(u"儲存"_s, 'S'), this))
{
    setObjectName(u"pubvar"_s);
    setWindowTitle(u"公用變數設定"_s);

    auto *yearLabel = new QLabel(u"[學年度]"_s, this);
    bindLabel(yearLabel, m_year);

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
    layout->addWidget(m_areaOption);
    layout->addLayout(buttons);
    // Wide enough that the window's caption shows whole.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
}

QButtonGroup *Pubvar::area() const
{
    return m_areaOption->group();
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
        // With no option shown chosen (a saved area outside 1-4) the option still holds the
        // area it was given, and that is what is saved.
        settings.gvararea = m_areaOption->area();
        settings.setValue(u"s_year"_s, settings.gvaryear);
        settings.setValue(u"s_area"_s, settings.gvararea);
        settings.save();
    });
    if (saved)
        closeScreen(this);
}

} // namespace dorvane
