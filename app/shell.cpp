#include "app/shell.h"

#include "app/dorvane.h"
#include "app/screens.h"
#include "app/startup.h"
#include "data/database.h"
#include "data/error.h"
#include "utilities/restore.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>

#include <cstdio>

using namespace Qt::StringLiterals;

namespace dorvane {

Shell::Shell(Session &session, ScreenRegistry screens, Desktop *desktop)
    : m_session(session), m_desktop(&m_window),
      m_screens(std::move(screens)), m_ctx{*session.db,      desktop ? *desktop : m_desktop,
                                           session.settings, session.appDir,
                                           &m_window,        {}}
{
    m_ctx.closeScreens = [this] { m_window.closeScreens(); };
    m_ctx.openScreen = [this](ScreenId id) { return openScreen(id); };
    m_ctx.screens = &m_screens;
    // The first modeless window a screen's opening shows is that screen; windows it shows
    // later of its own (a list it prints from) are no screen of the menu.
    m_ctx.showModeless = [this](QWidget *screen) {
        m_window.showModeless(screen, std::exchange(m_opening, std::nullopt));
    };
    m_menu = new Dorvane(m_ctx);
    connect(m_menu, &Dorvane::exitRequested, this, &Shell::exit);
}

Shell::~Shell()
{
    m_window.closeScreens();
    if (!m_menu->parent()) // never shown: the window does not own it yet
        delete m_menu;
}

void Shell::start(bool showNotes)
{
    // The whole screen also where no window manager maximises it (a bare X server, a kiosk).
    if (QScreen *screen = m_window.screen())
        m_window.setGeometry(screen->availableGeometry());
    m_window.showMaximized();
    m_window.showMenu(m_menu);
    if (showNotes) {
        const QStringList notes = m_session.notes;
        for (const QString &note : notes)
            m_ctx.desktop.message(note, MsgIcon::Warning);
        // A bulk step the last run did not finish is told once the window is up.
        utilities::offerRecovery(m_ctx);
    }
}

bool Shell::openScreen(ScreenId id)
{
    if (!m_screens.has(id))
        return false;
    if (QMdiSubWindow *open = m_window.screenOf(id)) {
        m_window.bringToFront(open);
        return true;
    }
    const QScopedValueRollback opening(m_opening, std::optional<ScreenId>(id));
    guarded(m_ctx.desktop, [&] { m_screens.open(id, m_ctx); });
    return true;
}

void Shell::exit()
{
    m_window.closeScreens();
    // A change the disk refused earlier is still in memory: one more try, and if the disk
    // still refuses, the user is told before the program ends rather than finding it gone.
    const QStringList unsaved = m_session.db->saveAll();
    for (const QString &why : unsaved)
        m_ctx.desktop.message(why, MsgIcon::Critical);
    m_session.db->closeAll();
    m_menu->allowClose();
    m_window.finish();
    Q_EMIT finished();
}

namespace {

void tellError(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stderr);
    std::fputc('\n', stderr);
}

} // namespace

int runProgram(QApplication &app, const QStringList &arguments)
{
    // First, so that the option parser's own words (--help, a wrong option) are Chinese too.
    setUpApplication(app);

    QCommandLineParser parser;
    parser.setApplicationDescription(u"在校生丙級技術士檢定"_s);
    parser.addHelpOption();
    const QCommandLineOption appDirOption(u"app-dir"_s, u"應用程式資料夾 (預設 ~/dorvane)"_s,
                                          u"DIR"_s, defaultAppDir());
    QCommandLineOption quitOption(u"quit-after-start"_s, u"啟動後立即結束"_s);
    quitOption.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(appDirOption);
    parser.addOption(quitOption);
    parser.process(arguments);
    const bool quitAfterStart = parser.isSet(quitOption);

    std::unique_ptr<Session> session;
    try {
        session = startSession(parser.value(appDirOption));
    } catch (const Error &e) {
        tellError(e.message());
        if (!quitAfterStart)
            QMessageBox::critical(nullptr, Desktop::defaultTitle(), e.message());
        return 1;
    }

    ScreenRegistry screens;
    registerAllScreens(screens);
    Shell shell(*session, std::move(screens));
    QObject::connect(&shell, &Shell::finished, &app, &QCoreApplication::quit, Qt::QueuedConnection);
    if (quitAfterStart) {
        for (const QString &note : std::as_const(session->notes))
            tellError(note);
        shell.start(false);
        QTimer::singleShot(0, &shell, &Shell::exit);
    } else {
        shell.start();
    }
    return app.exec();
}

} // namespace dorvane
