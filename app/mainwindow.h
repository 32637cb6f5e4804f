#pragma once

#include <QMainWindow>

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
    // A modeless screen in its own sub-window; it is deleted when closed.
    QMdiSubWindow *showModeless(QWidget *screen);
    // Closes and deletes every screen but the menu, at once; each writes the field being
    // edited first.
    void closeScreens();
    // The end of the run: the window may close now, and does.
    void finish();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void centreMenu();

    QMdiArea *m_area;
    QMdiSubWindow *m_menu = nullptr;
    QSize m_wantedMenuSize;
    bool m_finishing = false;
};

} // namespace dorvane
