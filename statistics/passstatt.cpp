/*
 * Shows a column of four buttons, three of which ask the application context to open a report
 * screen by its id while the last closes this window. The window holds no data and builds no
 * report itself.
 */
#include "statistics/passstatt.h"

#include "common/context.h"
#include "common/controls/widgets.h"

#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

passstatt::passstatt(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_rate(new QPushButton(u"學術科總合格率統計"_s, this)),
      m_byTrade(new QPushButton(u"合格人數(分職類)"_s, this)),
      m_bySchool(new QPushButton(u"合格人數(分學校)"_s, this)),
      m_exit(new QPushButton(caption(u"離開"_s, 'X'), this))
{
    setObjectName(u"passstatt"_s);
    setWindowTitle(u"合格人數統計表系列"_s);
    auto *layout = new QVBoxLayout(this);
    for (QPushButton *b : {m_rate, m_byTrade, m_bySchool, m_exit})
        layout->addWidget(b);
    // Makes one click handler per id. The handlers refer to ctx itself, so the context must
    // outlive the window, and a click does nothing while openScreen is unset.
    const auto opens = [&ctx](ScreenId id) {
        return [&ctx, id] {
            if (ctx.openScreen)
                ctx.openScreen(id);
        };
    };
    connect(m_rate, &QPushButton::clicked, this, opens(ScreenId::passstat2));
    connect(m_byTrade, &QPushButton::clicked, this, opens(ScreenId::passat012));
    connect(m_bySchool, &QPushButton::clicked, this, opens(ScreenId::passat012s));
    connect(m_exit, &QPushButton::clicked, this, [this] { closeScreen(this); });
    // Keeps the window 160 pixels wider than its title text.
    setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
}

void openpassstatt(AppContext &ctx)
{
    ctx.showModeless(new passstatt(ctx));
}

} // namespace dorvane::statistics
