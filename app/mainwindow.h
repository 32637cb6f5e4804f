#pragma once

#include "common/screens.h"

#include <QMainWindow>

#include <optional>

class QMdiArea;
class QMdiSubWindow;

namespace dorvane {

// The program's main window: a fixed title, maximised, no menu bar or status bar, and no way
// to close it while the menu runs. Screens open inside its area.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    static QString title();

    MainWindow();

    QMdiArea *area() const { return m_area; }
    QMdiSubWindow *menuWindow() const { return m_menu; }

    // The main menu: centred in the area, normal size, no close box.
    QMdiSubWindow *showMenu(QWidget *menu);
    // A modeless screen in its own sub-window; it is deleted when closed. id: the screen it is,
    // when it was opened by its id (from the menu or by another screen); none for a window a
    // screen shows of its own. It is placed beside the menu where there is room, so that the
    // menu does not cover it.
    QMdiSubWindow *showModeless(QWidget *screen, std::optional<ScreenId> id = std::nullopt);
    // The open screen of that id, or nullptr.
    QMdiSubWindow *screenOf(ScreenId id) const;
    // Shows that screen in front (restored when it was minimised) and gives it the focus.
    void bringToFront(QMdiSubWindow *sub);
    // Closes every screen but the menu, each as its close box does (what was typed last is
    // written), and deletes them at once.
    void closeScreens();
    // The end of the run: the window may close now, and does.
    void finish();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreMenu();
    void place(QMdiSubWindow *sub);
    void screenClosed();

    QMdiArea *m_area;
    QMdiSubWindow *m_menu = nullptr;
    QSize m_wantedMenuSize;
    bool m_finishing = false;
    int m_menuSide = 0; // 0 centred, 1 at the right edge, -1 at the left edge
};

} // namespace dorvane
