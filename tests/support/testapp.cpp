#include "tests/support/testapp.h"

#include "app/dorvane.h"
#include "app/mainwindow.h"
#include "app/screens.h"
#include "data/database.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMouseEvent>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionTitleBar>
#include <QTreeWidget>
#include <QWindow>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

// The offscreen platform's screen is 800x600 unless told otherwise: a desktop of 1280x1024
// gives the main window the room a user's has. Set before the test's QApplication reads it.
const bool desktopScreen = [] {
    if (qgetenv("QT_QPA_PLATFORM") == "offscreen")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" DORVANE_TEST_DATA "/offscreen.json");
    return true;
}();

// A desktop's window manager gives the activation back to the window below a dialog that
// closes; the offscreen platform does not, and without an active window no key reaches a
// field and no field is left. This does what the window manager does.
class ActivationKeeper : public QObject
{
public:
    explicit ActivationKeeper(QWidget *mainWindow) : m_main(mainWindow) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget *>(watched)->isWindow() && watched != m_main) {
            QTimer::singleShot(0, this, [this] {
                if (QApplication::activeWindow() || !m_main || !m_main->isVisible())
                    return;
                QWidget *next = QApplication::activeModalWidget();
                if (!next)
                    next = m_main;
                if (QWindow *handle = next->windowHandle())
                    handle->requestActivate();
            });
        }
        return false;
    }

private:
    QPointer<QWidget> m_main;
};

} // namespace

TestApp::TestApp(Options options) : m_options(std::move(options))
{
    appDir = QDir(m_tmp.path()).filePath(u"dorvane"_s);
    start();
}

TestApp::~TestApp()
{
    stop();
}

void TestApp::start()
{
    StartOptions opts;
    if (!m_options.templates)
        opts.templatesDir.clear();
    opts.fillZip = m_options.fillZip;
    m_session = startSession(appDir, opts);
    ScreenRegistry screens;
    if (m_options.screens)
        m_options.screens(screens);
    else
        registerAllScreens(screens);
    m_shell = std::make_unique<Shell>(*m_session, std::move(screens), &desktop);
    m_shell->start(false);
    MainWindow &w = m_shell->window();
    m_keeper = std::make_unique<ActivationKeeper>(&w);
    qApp->installEventFilter(m_keeper.get());
    w.activateWindow();
    if (!QTest::qWaitForWindowActive(&w))
        qWarning("the main window did not become active");
}

void TestApp::stop()
{
    m_keeper.reset();
    m_shell.reset();
    m_session.reset();
}

Database &TestApp::db() const
{
    return *m_session->db;
}

Settings &TestApp::settings() const
{
    return m_session->settings;
}

AppContext &TestApp::ctx() const
{
    return m_shell->ctx();
}

MainWindow &TestApp::window() const
{
    return m_shell->window();
}

Dorvane &TestApp::menu() const
{
    return *m_shell->menu();
}

QString TestApp::path(const QString &relative) const
{
    return QDir(appDir).filePath(relative);
}

void TestApp::clickMenu(int menuIndex)
{
    QTreeWidgetItem *item = menu().item(menuIndex);
    if (!item) {
        QTest::qFail("no such menu line", __FILE__, __LINE__);
        return;
    }
    for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
        p->setExpanded(true);
    QTreeWidget *tree = menu().tree();
    tree->scrollToItem(item);
    const QRect rect = tree->visualItemRect(item);
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

QAbstractButton *TestApp::buttonOf(QWidget *screen, const QString &caption)
{
    const auto buttons = screen->findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons)
        if (b->text() == caption || b->accessibleName() == caption)
            return b;
    return nullptr;
}

void TestApp::click(QAbstractButton *button)
{
    if (!button) {
        QTest::qFail("no button to click", __FILE__, __LINE__);
        return;
    }
    // A check box or radio button takes a click on its box or words only, not on the empty
    // width its layout gives it: on the box, at the left.
    if (qobject_cast<QCheckBox *>(button) || qobject_cast<QRadioButton *>(button)) {
        const QRect r = button->rect();
        QTest::mouseClick(button, Qt::LeftButton, {},
                          QPoint(std::min(r.width(), r.height()) / 2, r.center().y()));
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

QWidget *TestApp::screenOf(int menuIndex) const
{
    const std::optional<ScreenId> id = menuScreen(menuIndex);
    QMdiSubWindow *sub = id ? window().screenOf(*id) : nullptr;
    return sub ? sub->widget() : nullptr;
}

QList<QWidget *> TestApp::modeless() const
{
    QList<QWidget *> out;
    const auto subs = window().area()->subWindowList(QMdiArea::CreationOrder);
    for (QMdiSubWindow *sub : subs) {
        // A window closed a moment ago waits hidden for its deletion.
        if (sub != window().menuWindow() && sub->widget() && !sub->isHidden())
            out.append(sub->widget());
    }
    return out;
}

QMdiSubWindow *TestApp::subWindowOf(const QWidget *screen) const
{
    const auto subs = window().area()->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        if (sub->widget() == screen)
            return sub;
    }
    return nullptr;
}

QMdiSubWindow *TestApp::showModeless(QWidget *screen)
{
    ctx().showModeless(screen);
    return subWindowOf(screen);
}

void TestApp::clickCloseBox(QWidget *screen)
{
    QMdiSubWindow *sub = subWindowOf(screen);
    if (!sub) {
        QTest::qFail("the screen has no sub-window", __FILE__, __LINE__);
        return;
    }
    // Where the style draws the close button of the title bar.
    QStyleOptionTitleBar option;
    option.initFrom(sub);
    option.subControls = QStyle::SC_All;
    option.titleBarFlags = sub->windowFlags();
    option.titleBarState = sub->isActiveWindow() ? QStyle::State_Active : QStyle::State_None;
    option.text = sub->windowTitle();
    const int height = sub->style()->pixelMetric(QStyle::PM_TitleBarHeight, &option, sub);
    option.rect = QRect(0, 0, sub->width(), height);
    const QRect box = sub->style()->subControlRect(QStyle::CC_TitleBar, &option,
                                                   QStyle::SC_TitleBarCloseButton, sub);
    // The sub-window takes the button it is over from the last move, as the mouse comes to it.
    // Low and left in the button: its top right corner is also the window's resize corner.
    const QPoint at(box.left() + box.width() / 3, box.bottom() - box.height() / 3);
    // (Sent to it: moving the cursor where it already is moves nothing.)
    QMouseEvent move(QEvent::MouseMove, at, sub->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(sub, &move);
    QTest::mouseClick(sub, Qt::LeftButton, {}, at);
}

void TestApp::closeModeless()
{
    window().closeScreens();
}

void TestApp::restart()
{
    stop();
    start();
}

} // namespace dorvane
