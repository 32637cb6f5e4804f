#pragma once

#include "app/mainwindow.h"
#include "common/context.h"
#include "common/seam/desktopseam.h"

#include <QObject>
#include <QStringList>

#include <memory>
#include <optional>

class QApplication;

namespace dorvane {

class Dorvane;
struct Session;

// One run of the menu on a started session: the main window, the desktop seam, the menu.
class Shell : public QObject
{
    Q_OBJECT
public:
    // screens: what the menu and the screens open (the program passes registerAllScreens'
    // registry, app/screens.h). desktop: the desktop screens talk to; the shell's own
    // DesktopSeam when none is given.
    Shell(Session &session, ScreenRegistry screens, Desktop *desktop = nullptr);
    ~Shell() override;

    MainWindow &window() { return m_window; }
    Dorvane *menu() const { return m_menu; }
    AppContext &ctx() { return m_ctx; }

    // Maximises the main window and opens the menu in it; then shows the start-up notes and
    // offers to go back to before a bulk step that the last run did not finish.
    void start(bool showNotes = true);

    // Opens a screen, or brings it to the front when it is open already (AppContext's
    // openScreen); false when this build has no such screen.
    bool openScreen(ScreenId id);

    // The exit button: every open screen closes, every table closes, the window goes.
    void exit();

Q_SIGNALS:
    void finished();

private:
    Session &m_session;
    MainWindow m_window;
    DesktopSeam m_desktop;
    ScreenRegistry m_screens;
    AppContext m_ctx;
    Dorvane *m_menu = nullptr;
    std::optional<ScreenId> m_opening; // the screen being opened, which a modeless one shown is
};

// The program: options, start-up, the menu and its event loop. Returns the exit code.
//   --app-dir DIR        the application folder (default ~/dorvane)
//   --quit-after-start   start, then end at once without waiting for the user; messages go
//                        to the error output instead of message boxes (for scripted checks)
int runProgram(QApplication &app, const QStringList &arguments);

} // namespace dorvane
