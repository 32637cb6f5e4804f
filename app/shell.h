#pragma once

#include "app/mainwindow.h"
#include "common/context.h"
#include "common/seam/desktopseam.h"

#include <QObject>
#include <QStringList>

#include <memory>

class QApplication;

namespace dorvane {

class Dorvane;
struct Session;

// The shell's own lines of the menu: the placeholder and the public settings.
void registerShellScreens(ScreenTable &table);
// Every line of the menu this build has a screen for.
void registerAllScreens(ScreenTable &table);

// One run of the menu on a started session: the main window, the desktop seam, the menu.
class Shell : public QObject
{
    Q_OBJECT
public:
    // screens: the menu's table (the program passes registerAllScreens' table). desktop: the
    // desktop screens talk to; the shell's own DesktopSeam when none is given.
    Shell(Session &session, ScreenTable screens, Desktop *desktop = nullptr);
    ~Shell() override;

    MainWindow &window() { return m_window; }
    Dorvane *menu() const { return m_menu; }
    AppContext &ctx() { return m_ctx; }

    // Maximises the main window and opens the menu in it; then shows the start-up notes and
    // offers to go back to before a bulk step that the last run did not finish.
    void start(bool showNotes = true);

    // The exit button: every open screen closes, every table closes, the window goes.
    void exit();

Q_SIGNALS:
    void finished();

private:
    Session &m_session;
    MainWindow m_window;
    DesktopSeam m_desktop;
    ScreenTable m_screens;
    AppContext m_ctx;
    Dorvane *m_menu = nullptr;
};

// The program: options, start-up, the menu and its event loop. Returns the exit code.
//   --app-dir DIR        the application folder (default ~/dorvane)
//   --quit-after-start   start, then end at once without waiting for the user; messages go
//                        to the error output instead of message boxes (for scripted checks)
int runProgram(QApplication &app, const QStringList &arguments);

} // namespace dorvane
