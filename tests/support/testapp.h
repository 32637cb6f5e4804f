#pragma once

#include "app/shell.h"
#include "app/startup.h"
#include "common/context.h"
#include "tests/support/scripteddesktop.h"

#include <QApplication>
#include <QList>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractButton;
class QMdiSubWindow;

namespace dorvane {

class Database;
class Dorvane;
class MainWindow;
class Settings;

// A fresh application folder in a temporary directory, started as the program starts it
// (folders, settings with area 1 and the current academic year, every table empty, the
// templates and layouts of the build), with the program's main window up and its menu in it,
// a ScriptedDesktop, and the AppContext screens get from the main window.
//
//     TestApp app;                          // or TestApp app({.fillZip = true});
//     auto stu = app.db().open(u"studata1"_s);
//     stu->appendBlank(); stu->setStr(u"p_name"_s, u"王小明"_s);
//     auto *form = app.open<studata>(7);    // the menu line, clicked: modeless, in the area
//     app.runModal<schno>(3, [&](schno &form) { ... });  // modal, over the main window
//     app.runModalFrom<txtin1>(7, u"匯入"_s, [&](txtin1 &t) { ... });  // a button of that screen
//     app.desktop.expectQuestion(u"…"_s, true);
//     runJob(app.ctx(), options);
//     QCOMPARE(app.desktop.lastMessage().text, u"…"_s);
//     VERIFY_DESKTOP(app.desktop);
//
// Screens open where the program opens them: ctx().parent is the main window (modal dialogs
// come up over it) and ctx().showModeless puts a screen into a sub-window of its area, which
// owns it. Files a test writes go under app.appDir (app.path(u"data/x.dbf"_s)); nothing
// outside the temporary directory is touched.
class TestApp
{
public:
    struct Options
    {
        bool fillZip = false;  // the postal-area table from the build's zip.csv
        bool templates = true; // copy the build's templates and layouts
        // The menu's screen table; unset: every screen of the program.
        std::function<void(ScreenRegistry &)> screens = nullptr;
    };

    TestApp() : TestApp(Options{}) {}
    explicit TestApp(Options options);
    ~TestApp();
    TestApp(const TestApp &) = delete;
    TestApp &operator=(const TestApp &) = delete;

    bool isValid() const { return m_session != nullptr; }

    QString appDir;
    ScriptedDesktop desktop;

    Database &db() const;
    Settings &settings() const;
    AppContext &ctx() const;
    Session &session() const { return *m_session; }
    Shell &shell() const { return *m_shell; }
    MainWindow &window() const;
    Dorvane &menu() const;
    QString path(const QString &relative) const;

    // --- Screens, as the user opens them ------------------------------------------------
    // Clicks the menu line with the mouse (its headings expanded, scrolled into view).
    void clickMenu(int menuIndex);
    // Clicks the line of a modeless screen; the screen it shows in the area (nullptr when the
    // line opened none, or one of another type).
    template <typename T = QWidget> T *open(int menuIndex)
    {
        clickMenu(menuIndex);
        QApplication::processEvents();
        return qobject_cast<T *>(screenOf(menuIndex));
    }
    // Clicks the line of a modal screen and runs `inside` on it while it is open; closes it
    // afterwards (as its close box does) when `inside` left it open. True when a screen of
    // type T came up and nothing failed.
    template <typename T = QWidget>
    bool runModal(int menuIndex, const std::function<void(T &)> &inside = {})
    {
        return whileModal<T>([this, menuIndex] { clickMenu(menuIndex); }, inside);
    }
    // The same for the modal screen that `trigger` (a click on a button, say) brings up, at
    // once or a moment later (Alt with an access key presses its button after a short delay).
    template <typename T = QWidget>
    static bool whileModal(const std::function<void()> &trigger,
                           const std::function<void(T &)> &inside = {})
    {
        bool seen = false;
        QTimer timer;
        timer.setInterval(0);
        QObject::connect(&timer, &QTimer::timeout, [&seen, &inside, &timer] {
            T *screen = qobject_cast<T *>(QApplication::activeModalWidget());
            if (!screen || seen)
                return;
            seen = true;
            timer.stop();
            QPointer<QWidget> alive(screen);
            // Typed keys reach it once it is the active window, as on a desktop. (Asked
            // through its window: a dialog counts as active while its parent is.)
            if (QApplication::activeWindow() != screen && screen->windowHandle()) {
                screen->windowHandle()->requestActivate();
                for (int waited = 0; QApplication::activeWindow() != screen && waited < 2000;
                     waited += 10)
                    QTest::qWait(10);
            }
            if (inside && alive)
                inside(*screen);
            if (alive && alive->isVisible())
                alive->close();
        });
        timer.start();
        trigger();
        for (int waited = 0; !seen && waited < 2000; waited += 10)
            QTest::qWait(10);
        timer.stop();
        // The window below takes the activation back, as on a desktop.
        QTest::qWait(0);
        return seen && !QTest::currentTestFailed();
    }

    // Opens the modeless screen of a menu line (or takes the one open) and runs `inside` on the
    // modal screen of type T that a mouse click on its button `caption` brings up, as
    // whileModal does. False when the line opened no screen, it has no such button, or no
    // screen of type T came up.
    template <typename T = QWidget>
    bool runModalFrom(int menuIndex, const QString &caption,
                      const std::function<void(T &)> &inside = {})
    {
        QWidget *screen = screenOf(menuIndex);
        if (!screen)
            screen = open(menuIndex);
        QAbstractButton *button = screen ? buttonOf(screen, caption) : nullptr;
        if (!button) {
            QTest::qFail(qPrintable(QStringLiteral("no button ") + caption), __FILE__, __LINE__);
            return false;
        }
        return whileModal<T>([button] { click(button); }, inside);
    }
    // The button of a screen that shows this text (or is named so for a screen reader).
    static QAbstractButton *buttonOf(QWidget *screen, const QString &caption);
    // Clicks a button with the mouse, as a user does.
    static void click(QAbstractButton *button);
    // The last opened screen of type T in the area, or nullptr.
    template <typename T> T *modelessOf() const
    {
        const QList<QWidget *> screens = modeless();
        for (auto it = screens.rbegin(); it != screens.rend(); ++it)
            if (T *screen = qobject_cast<T *>(*it))
                return screen;
        return nullptr;
    }

    // The screen a menu line has open in the area, or nullptr.
    QWidget *screenOf(int menuIndex) const;
    // The screens open in the area (not the menu), in the order they were opened.
    QList<QWidget *> modeless() const;
    // The sub-window that holds a modeless screen.
    QMdiSubWindow *subWindowOf(const QWidget *screen) const;
    // Shows a screen of a test's own as the program shows a modeless one.
    QMdiSubWindow *showModeless(QWidget *screen);
    // Clicks the close box in the title bar of the screen's sub-window.
    void clickCloseBox(QWidget *screen);
    // Closes every screen in the area as its close box does.
    void closeModeless();

    // Ends the session (screens and tables closed, lock released) and starts a new one on the
    // same folder, as a restart of the program does. ctx() and db() are new objects afterwards.
    void restart();

private:
    void start();
    void stop();

    QTemporaryDir m_tmp;
    Options m_options;
    std::unique_ptr<Session> m_session;
    std::unique_ptr<Shell> m_shell;
    std::unique_ptr<QObject> m_keeper;
};

} // namespace dorvane
