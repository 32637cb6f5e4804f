#include "app/mainwindow.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

const char screenIdProperty[] = "dorvaneScreenId";

// The window of one modeless screen. A screen that closes itself (close() after its job, or a
// dialog's accept(), reject() or Esc) takes the window with it, as a screen on its own would
// disappear.
class ScreenWindow : public QMdiSubWindow
{
public:
    explicit ScreenWindow(QWidget *screen)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(screen);
        screen->installEventFilter(this);
        // A dialog that finishes only hides itself, which would leave an empty frame here.
        // Closing this window finishes the dialog too; only a finish of its own closes here,
        // once the dialog is done.
        // Where the focus was last, for the moment the screen is brought to the front again
        // (minimising moves the focus on inside the screen as it hides).
        connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
            if (now && widget() && widget()->isAncestorOf(now) && now->isVisible() &&
                !isMinimized())
                m_lastFocus = now;
        });
        if (auto *dialog = qobject_cast<QDialog *>(screen)) {
            connect(dialog, &QDialog::finished, this, [this] {
                if (!m_closing)
                    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            });
        }
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        m_closing = true;
        QMdiSubWindow::closeEvent(event);
        m_closing = false;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::Close && !m_closing) {
            close();
            return true;
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }

public:
    QWidget *lastFocus() const { return m_lastFocus; }

private:
    bool m_closing = false;
    QPointer<QWidget> m_lastFocus;
};

} // namespace

QString MainWindow::title()
{
    return u"在校生丙級技術士檢定"_s;
}

MainWindow::MainWindow() : m_area(new QMdiArea(this))
{
    setWindowTitle(title());
    // Minimise, maximise, moving and the control box, but no close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    setCentralWidget(m_area);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->viewport()->installEventFilter(this);
}

QMdiSubWindow *MainWindow::showMenu(QWidget *menu)
{
    m_menu =
        m_area->addSubWindow(menu, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_menu->adjustSize();
    m_wantedMenuSize = m_menu->size();
    m_menu->show();
    centreMenu();
    return m_menu;
}

QMdiSubWindow *MainWindow::showModeless(QWidget *screen, std::optional<ScreenId> id)
{
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = m_area->addSubWindow(new ScreenWindow(screen));
    if (id)
        sub->setProperty(screenIdProperty, int(*id));
    connect(sub, &QObject::destroyed, this,
            [this] { QTimer::singleShot(0, this, &MainWindow::screenClosed); });
    sub->adjustSize();
    // A screen that would like more room than the area has (the command window on a screen of
    // 768 lines) gets the area, down to its own minimum, instead of hanging out of it.
    const QSize room = m_area->viewport()->size();
    sub->resize(sub->size().boundedTo(room).expandedTo(sub->minimumSizeHint()));
    place(sub);
    sub->show();
    return sub;
}

QMdiSubWindow *MainWindow::screenOf(ScreenId id) const
{
    const QList<QMdiSubWindow *> subs = m_area->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        const QVariant shown = sub->property(screenIdProperty);
        // A window closed a moment ago waits hidden for its deletion.
        if (sub != m_menu && !sub->isHidden() && shown.isValid() && shown.toInt() == int(id))
            return sub;
    }
    return nullptr;
}

void MainWindow::bringToFront(QMdiSubWindow *sub)
{
    if (sub->isMinimized())
        sub->showNormal();
    sub->show();
    sub->raise();
    m_area->setActiveSubWindow(sub);
    // Back to the control that had the focus (a sub-window restored from its minimised
    // state keeps the focus on its frame).
    QWidget *screen = sub->widget();
    QWidget *focus = QApplication::focusWidget();
    if (screen && !(focus && screen->isAncestorOf(focus))) {
        auto *window = dynamic_cast<ScreenWindow *>(sub);
        QWidget *last = window && window->lastFocus() ? window->lastFocus() : screen->focusWidget();
        if (last && last->isEnabled() && last->isVisible())
            last->setFocus(Qt::OtherFocusReason);
        else
            screen->nextInFocusChain()->setFocus(Qt::TabFocusReason);
    }
}

void MainWindow::closeScreens()
{
    const QList<QMdiSubWindow *> subs = m_area->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        if (sub == m_menu)
            continue;
        // As its close box does, so that a screen writes what was typed into it last.
        QPointer<QMdiSubWindow> alive(sub);
        sub->close();
        delete alive.data();
    }
}

void MainWindow::finish()
{
    m_finishing = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Alt+F4 and the window manager's close are ignored while the menu runs.
    if (m_finishing)
        event->accept();
    else
        event->ignore();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        centreMenu();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::centreMenu()
{
    if (!m_menu)
        return;
    // As tall as the menu wants, but never beyond the area: its tree scrolls instead.
    const QSize room = m_area->viewport()->size();
    const QSize size = m_wantedMenuSize.boundedTo(room - QSize(16, 16)).expandedTo(QSize(200, 200));
    m_menu->resize(size);
    // Centred, unless a screen too wide for the room beside it sent it to one edge.
    const int x = m_menuSide > 0   ? room.width() - size.width()
                  : m_menuSide < 0 ? 0
                                   : (room.width() - size.width()) / 2;
    m_menu->move(std::max(0, x), std::max(0, (room.height() - size.height()) / 2));
}

} // namespace dorvane

namespace dorvane {

void MainWindow::place(QMdiSubWindow *sub)
{
    const QRect room(QPoint(0, 0), m_area->viewport()->size());
    const QSize size = sub->size();
    QList<QRect> taken; // the other screens in sight
    const QList<QMdiSubWindow *> subs = m_area->subWindowList();
    for (QMdiSubWindow *s : subs) {
        if (s != sub && s != m_menu && s->isVisible() && !s->isMinimized())
            taken.append(s->geometry());
    }
    QRect menu;
    if (m_menu && m_menu->isVisible()) {
        menu = m_menu->geometry();
        const bool fitsLeft = menu.left() >= size.width();
        const bool fitsRight = room.width() - menu.right() - 1 >= size.width();
        if (!fitsLeft && !fitsRight) {
            // No room on either side of the centred menu: the menu moves to the right edge
            // and the screen takes the room on its left. Where even that is too narrow the
            // screen lies under the menu's left part and keeps its own right side, where its
            // command buttons are, clear: the menu moves to the left edge instead.
            m_menuSide = room.width() - menu.width() >= size.width() ? 1 : -1;
            centreMenu();
            menu = m_menu->geometry();
        }
    }

    // The first free place, from the top and from the left, at the corners that the menu and
    // the other screens leave.
    QList<QPoint> corners{QPoint(0, 0)};
    QList<QRect> around = taken;
    if (!menu.isNull())
        around.append(menu);
    for (const QRect &r : std::as_const(around)) {
        corners << QPoint(r.right() + 1, r.top()) << QPoint(r.left(), r.bottom() + 1)
                << QPoint(0, r.bottom() + 1) << QPoint(r.right() + 1, 0);
    }
    std::sort(corners.begin(), corners.end(), [](const QPoint &a, const QPoint &b) {
        return a.y() != b.y() ? a.y() < b.y() : a.x() < b.x();
    });
    for (const QPoint &corner : std::as_const(corners)) {
        const QRect want(corner, size);
        if (!room.contains(want) || (!menu.isNull() && want.intersects(menu)))
            continue;
        if (std::none_of(taken.cbegin(), taken.cend(),
                         [&want](const QRect &r) { return r.intersects(want); })) {
            sub->move(corner);
            return;
        }
    }

    // No free place: beside the menu, a title bar lower than the screen opened before, so
    // that none hides another's title.
    const int step = std::max(20, sub->height() - sub->widget()->height());
    int x = 0;
    if (!menu.isNull() && menu.left() < size.width()) {
        x = room.width() - menu.right() - 1 >= size.width()
                ? menu.right() + 1
                : std::max(0, room.width() - size.width());
    }
    const int y = (int(taken.size()) * step) % std::max(step, room.height() - size.height() + 1);
    sub->move(x, std::max(0, y));
}

void MainWindow::screenClosed()
{
    // The last screen gone, the menu goes back to the middle.
    for (QMdiSubWindow *s : m_area->subWindowList()) {
        if (s != m_menu && !s->isHidden())
            return;
    }
    if (m_menuSide != 0) {
        m_menuSide = 0;
        centreMenu();
    }
}

} // namespace dorvane
