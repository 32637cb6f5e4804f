/*
 * Builds the seat table screen for the written or, by a flag, the practical test and starts the
 * printing. The controls are read at the moment of use: options gathers them into
 * SeatTableOptions, which print hands on to printSeatTables. The practical screen gets neither a
 * seat choice nor an area box, so seatGroup and area stay null there and options falls back to 45
 * seats and the area in the settings.
 */
#include "rooms/sit.h"

#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/marklist.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"

#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

sit::sit(AppContext &ctx, bool practical, QWidget *parent)
    : PrintScreen(ctx, practical ? u"列印術科座位表視窗"_s : u"列印學科座位表視窗"_s, parent),
      m_practical(practical)
{
    m_rooms = ctx.db.open(practical ? u"claord1"_s : u"claord"_s);
    setList(*m_rooms, u"uniq"_s, {u"clano"_s}, u"記  考場編號"_s, u"clano"_s);
    addMarkBox(u"考場記號"_s);
    if (!practical)
        markBox->setToolTip(u"空白：表示所有考場"_s);
    year = addYear();
    if (!practical) {
        auto *box = new QGroupBox(this);
        box->setObjectName(u"seats"_s);
        auto *column = new QVBoxLayout(box);
        seatGroup = new QButtonGroup(this);
        for (const auto &[text, n] :
             {std::pair{u"45人座"_s, 45}, std::pair{u"50人座"_s, 50}, std::pair{u"42人座"_s, 42}}) {
            auto *option = new QRadioButton(text, box);
            seatGroup->addButton(option, n);
            column->addWidget(option);
        }
        // With one option checked from the start, checkedId cannot return -1 as the seat count.
        seatGroup->button(45)->setChecked(true);
        addWidget(box);
        area = addArea(ctx.settings.gvararea);
    }
    printButton = addButton(caption(u"開始列印"_s, 'P'), [this] { print(false); });
    if (!practical)
        printButton->setToolTip(u"左鍵：指定人座(左座)/右鍵：50人右座"_s);
    // A QPushButton reports clicks of the left button only, so the right one has to be caught
    // here.
    printButton->installEventFilter(this);
    finishLayout();
}

SeatTableOptions sit::options(bool rightHand) const
{
    SeatTableOptions o;
    o.practical = m_practical;
    o.seats = seatGroup ? seatGroup->checkedId() : 45;
    o.mark = markBox->text();
    o.rightHand = rightHand && !m_practical;
    o.year = year->value();
    o.area = area ? area->area() : context().settings.gvararea;
    return o;
}

// Names the layout a left click would print, never the right-hand one.
QString sit::currentLayout() const
{
    return seatLayout(options(false));
}

void sit::print(bool rightHand)
{
    const SeatTableOptions o = options(rightHand);
    withProgress([&](const Progress &progress) {
        printSeatTables(context().db, context().desktop, context().appDir, context().settings, o,
                        progress);
    });
}

bool sit::eventFilter(QObject *watched, QEvent *event)
{
    // The right button prints the right-hand table; the left one is the button's own click.
    // From the keyboard, the menu key on the button does what the right button does.
    if (watched == printButton && !m_practical) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *mouse = static_cast<QMouseEvent *>(event);
            // A right button released outside the rectangle prints nothing, just as a left click
            // dragged off the button is dropped.
            if (mouse->button() == Qt::RightButton && printButton->rect().contains(mouse->pos())) {
                guarded(context().desktop, [this] { print(true); });
                return true;
            }
        } else if (event->type() == QEvent::ContextMenu) {
            // A right click brings a context menu event as well. Only one from the keyboard prints
            // here, otherwise a single click would print twice; both are swallowed.
            if (static_cast<QContextMenuEvent *>(event)->reason() == QContextMenuEvent::Keyboard)
                guarded(context().desktop, [this] { print(true); });
            return true;
        }
    }
    return PrintScreen::eventFilter(watched, event);
}

void opensit(AppContext &ctx)
{
    // The screen is a local object, so it and its share in the room table are gone once exec has
    // returned.
    guarded(ctx.desktop, [&ctx] {
        sit screen(ctx, ctx.parent);
        screen.exec();
    });
}

} // namespace dorvane::rooms
