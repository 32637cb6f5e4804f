#include "app/dorvane.h"
#include "app/mainwindow.h"
#include "app/shell.h"
#include "app/sorry.h"
#include "data/database.h"
#include "tests/support/accessible.h"
#include "tests/support/testapp.h"

#include <QAccessible>
#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace dorvane;
using dorvane::testing::findAccessible;

namespace {

QPoint centreOf(QTreeWidget *tree, QTreeWidgetItem *item)
{
    return tree->visualItemRect(item).center();
}

} // namespace

class TestMenu : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void items_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("picture");
        using P = MenuEntry::Picture;
        const struct
        {
            const char16_t *caption;
            int level;
            P picture;
        } expected[] = {
            {u"在校生丙級技術士檢定作業", 0, P::Open},
            {u"基本資料設定", 1, P::NoPicture},
            {u"分區代碼設定", 2, P::Leaf},
            {u"校名代碼設定", 2, P::Leaf},
            {u"職種代碼設定", 2, P::Leaf},
            {u"科別代碼設定", 2, P::Leaf},
            {u"一般資料設定", 1, P::NoPicture},
            {u"考生資料建立", 2, P::Leaf},
            {u"學科考區考場安排", 2, P::Leaf},
            {u"術科考區考場安排", 2, P::Leaf},
            {u"合格判定", 2, P::Leaf},
            {u"領照作業", 2, P::Leaf},
            {u"報表中心", 1, P::NoPicture},
            {u"學科考場座位表", 2, P::Leaf},
            {u"術科考場座位表", 2, P::Leaf},
            {u"准考證標籤列印", 2, P::Leaf},
            {u"座位標籤列印", 2, P::Leaf},
            {u"答案卡袋標籤列印", 2, P::Leaf},
            {u"統計表", 2, P::NoPicture},
            {u"合格人數統計表<一>", 3, P::Leaf},
            {u"合格人數統計表<二>", 3, P::Leaf},
            {u"合格人數統計表<三>", 3, P::Leaf},
            {u"各職類總合格率", 3, P::Leaf},
            {u"學術科及格率統計", 3, P::Leaf},
            {u"報考、合格人數、合格率統計表", 3, P::Leaf},
            {u"合格人數缺考人數統計表", 3, P::Leaf},
            {u"繳費人數統計表", 3, P::Leaf},
            {u"准考證人數統計表", 3, P::Leaf},
            {u"領照人數表", 2, P::Leaf},
            {u"合格發照名冊", 2, P::Leaf},
            {u"証照列印", 2, P::Leaf},
            {u"職訓合格名冊", 2, P::Leaf},
            {u"上傳資料檔案", 2, P::Leaf},
            {u"成績處理", 1, P::NoPicture},
            {u"學科成績輸入作業", 2, P::Leaf},
            {u"術科成績輸入作業", 2, P::Leaf},
            {u"列印成績單作業", 2, P::Leaf},
            {u"覆查成績單作業", 2, P::Leaf},
            {u"公用程式", 1, P::NoPicture},
            {u"資料重整", 2, P::Leaf},
            {u"資料備份", 2, P::Leaf},
            {u"公用變數設定", 2, P::Leaf},
            {u"命令視窗", 2, P::Leaf},
            {u"自動配號", 2, P::Leaf},
            {u"資料還原", 2, P::Leaf},
        };
        static_assert(std::size(expected) == 45);
        int i = 0;
        for (const auto &e : expected) {
            QTest::addRow("%d", i)
                << i << QString::fromUtf16(e.caption) << e.level << int(e.picture);
            ++i;
        }
    }
    void items()
    {
        QFETCH(int, index);
        QFETCH(QString, caption);
        QFETCH(int, level);
        QFETCH(int, picture);
        TestApp app;
        ScreenTable screens;
        Dorvane menu(screens, app.ctx());
        QCOMPARE(menu.tree()->topLevelItemCount(), 1);
        int count = 0;
        for (QTreeWidgetItemIterator it(menu.tree()); *it; ++it)
            ++count;
        QCOMPARE(count, 45);

        QTreeWidgetItem *item = menu.item(index);
        QVERIFY(item);
        QCOMPARE(item->text(0), caption);
        QCOMPARE(item->data(0, Dorvane::IndexRole).toInt(), index);
        int depth = 0;
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            ++depth;
        QCOMPARE(depth, level);
        QCOMPARE(item->data(0, Dorvane::PictureRole).toInt(), picture);
        QCOMPARE(item->icon(0).isNull(), picture == MenuEntry::NoPicture);
        // Headings start expanded: every line can be seen and clicked at once.
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            QVERIFY(p->isExpanded());
    }

    void collapseAndExpandSwitchPictures()
    {
        TestApp app;
        ScreenTable screens;
        Dorvane menu(screens, app.ctx());
        QTreeWidgetItem *group = menu.item(1); // 基本資料設定, no picture at start
        group->setExpanded(false);
        QCOMPARE(group->data(0, Dorvane::PictureRole).toInt(), int(MenuEntry::Closed));
        QVERIFY(!group->icon(0).isNull());
        group->setExpanded(true);
        QCOMPARE(group->data(0, Dorvane::PictureRole).toInt(), int(MenuEntry::Open));
        menu.item(0)->setExpanded(false);
        QCOMPARE(menu.item(0)->data(0, Dorvane::PictureRole).toInt(), int(MenuEntry::Closed));
        // A line without sub-lines keeps its picture.
        menu.item(2)->setExpanded(false);
        QCOMPARE(menu.item(2)->data(0, Dorvane::PictureRole).toInt(), int(MenuEntry::Leaf));
    }

    void clickDispatchesByMenuIndex_data()
    {
        QTest::addColumn<QList<int>>("collapsed");
        QTest::addColumn<int>("clicked");
        QTest::addColumn<QList<int>>("opened");
        QTest::newRow("candidates") << QList<int>{} << 7 << QList<int>{7};
        QTest::newRow("candidates under a collapsed group") << QList<int>{1} << 7 << QList<int>{7};
        QTest::newRow("deep line under collapsed groups")
            << QList<int>{1, 6, 12} << 25 << QList<int>{25};
        QTest::newRow("root") << QList<int>{} << 0 << QList<int>{};
        QTest::newRow("group heading") << QList<int>{} << 6 << QList<int>{};
        QTest::newRow("sub-group heading") << QList<int>{} << 18 << QList<int>{};
        QTest::newRow("line without a screen") << QList<int>{} << 43 << QList<int>{};
    }
    void clickDispatchesByMenuIndex()
    {
        QFETCH(QList<int>, collapsed);
        QFETCH(int, clicked);
        QFETCH(QList<int>, opened);
        TestApp app;
        ScreenTable screens;
        QList<int> calls;
        for (int i : {2, 7, 25, 41})
            screens.add(i, [&calls, i](AppContext &) { calls.append(i); });
        Dorvane menu(screens, app.ctx());
        menu.resize(400, 900);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        for (int i : collapsed)
            menu.item(i)->setExpanded(false);
        QTreeWidgetItem *item = menu.item(clicked);
        QVERIFY(!item->isHidden());
        // Under collapsed headings the line is not on screen; expanding only its own parents
        // shows it where it is now, with the headings above still collapsed.
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent()) {
            if (!p->isExpanded())
                p->setExpanded(true);
        }
        for (int i : collapsed) {
            bool ancestor = false;
            for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
                ancestor = ancestor || p == menu.item(i);
            if (!ancestor)
                QVERIFY(!menu.item(i)->isExpanded());
        }
        menu.tree()->scrollToItem(item);
        QTest::mouseClick(menu.tree()->viewport(), Qt::LeftButton, {}, centreOf(menu.tree(), item));
        QCOMPARE(calls, opened);
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
    }

    void enterOpensTheHighlightedLine()
    {
        TestApp app;
        ScreenTable screens;
        QList<int> calls;
        screens.add(7, [&calls](AppContext &) { calls.append(7); });
        Dorvane menu(screens, app.ctx());
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        menu.item(1)->setExpanded(false);
        menu.tree()->setCurrentItem(menu.item(7));
        QTest::keyClick(menu.tree(), Qt::Key_Return);
        QCOMPARE(calls, QList<int>{7});
    }

    void sorryFromTheMenu()
    {
        TestApp app;
        ScreenTable screens;
        registerShellScreens(screens);
        Dorvane menu(screens, app.ctx());
        QString caption, text;
        int buttons = -1;
        bool modal = false;
        QTimer::singleShot(0, [&] {
            auto *dialog = qobject_cast<Sorry *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            caption = dialog->windowTitle();
            modal = dialog->isModal();
            const QList<QLabel *> labels = dialog->findChildren<QLabel *>();
            text = labels.size() == 1 ? labels.first()->text() : QString();
            buttons = int(dialog->findChildren<QAbstractButton *>().size());
            QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
            dialog->close(); // its close box
        });
        menu.open(2);
        QCOMPARE(caption, u"粉抱歉"_s);
        QCOMPARE(text, u"粉抱歉!本版目前尚未提供這項功能"_s);
        QCOMPARE(buttons, 0);
        QVERIFY(modal);
        QVERIFY(!QApplication::activeModalWidget());
    }

    void mainWindowAndMenuCannotBeClosed()
    {
        TestApp app;
        ScreenTable screens;
        MainWindow window;
        QCOMPARE(window.windowTitle(), u"在校生丙級技術士檢定"_s);
        QVERIFY(!(window.windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(window.windowFlags() & Qt::WindowMinimizeButtonHint);
        QVERIFY(window.windowFlags() & Qt::WindowMaximizeButtonHint);
        auto *menu = new Dorvane(screens, app.ctx());
        window.showMaximized();
        window.showMenu(menu);
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.isMaximized());
        QVERIFY(!window.findChild<QMenuBar *>());
        QVERIFY(!window.findChild<QStatusBar *>());
        QCOMPARE(menu->windowTitle(), u"在校生丙級檢定作業視窗(v6.126)"_s);
        QCOMPARE(window.menuWindow()->windowTitle(), u"在校生丙級檢定作業視窗(v6.126)"_s);
        QVERIFY(!(window.menuWindow()->windowFlags() & Qt::WindowCloseButtonHint));
        QVERIFY(!window.menuWindow()->isMaximized());
        // Centred in the area.
        const QRect area = window.area()->viewport()->rect();
        const QRect sub = window.menuWindow()->geometry();
        QVERIFY2(qAbs(sub.center().x() - area.center().x()) <= 2 &&
                     (qAbs(sub.center().y() - area.center().y()) <= 2 || sub.top() == 0),
                 qPrintable(u"%1,%2 in %3x%4"_s.arg(sub.center().x())
                                .arg(sub.center().y())
                                .arg(area.width())
                                .arg(area.height())));

        QVERIFY(!window.close()); // Alt+F4, the window manager's close
        QVERIFY(!window.menuWindow()->close());
        QVERIFY(!menu->close());
        QVERIFY(window.isVisible());
        QVERIFY(window.menuWindow()->isVisible());
        window.finish();
        QVERIFY(!window.isVisible());
    }

    void exitWithModelessScreensOpen()
    {
        TestApp app;
        std::weak_ptr<Table> held;
        QPointer<QWidget> screen;
        ScreenTable screens;
        registerShellScreens(screens);
        screens.add(7, [&](AppContext &ctx) {
            auto *w = new QLabel(u"考生資料"_s);
            // The screen holds its table for as long as it is open.
            auto table = ctx.db.open(u"studata1"_s);
            held = table;
            QObject::connect(w, &QObject::destroyed, [table]() mutable { table.reset(); });
            screen = w;
            ctx.showModeless(w);
        });
        Shell shell(app.session(), std::move(screens), &app.desktop);
        QSignalSpy finished(&shell, &Shell::finished);
        shell.start();
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window()));
        shell.menu()->open(7);
        shell.menu()->open(41);
        QVERIFY(screen);
        QCOMPARE(shell.window().area()->subWindowList().size(), 3);
        QVERIFY(!held.expired());

        shell.menu()->exitButton()->click();
        QCOMPARE(finished.count(), 1);
        QVERIFY(!screen);
        QVERIFY(held.expired()); // neither a screen nor the database holds the table
        QCOMPARE(shell.window().area()->subWindowList().size(), 1);
        QVERIFY(!shell.window().isVisible());
        QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
    }

    void startUpNotesAreShownOnceTheWindowIsUp()
    {
        TestApp app;
        const QString note =
            u"設定檔 "_s + app.settings().filePath() + u" 第 2 行無法辨識，該行已略過"_s;
        app.session().notes = {note};
        Shell shell(app.session(), ScreenTable{}, &app.desktop);
        shell.start();
        QVERIFY(shell.window().isVisible());
        QCOMPARE(app.desktop.messageTexts(), QStringList{note});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Warning);
        QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
        shell.exit();
    }

    void modelessScreenClosingItselfTakesItsWindow()
    {
        TestApp app;
        ScreenTable screens;
        QPointer<QLabel> screen;
        screens.add(7, [&](AppContext &ctx) {
            screen = new QLabel(u"考生資料"_s);
            ctx.showModeless(screen);
        });
        Shell shell(app.session(), std::move(screens), &app.desktop);
        shell.start();
        shell.menu()->open(7);
        QCOMPARE(shell.window().area()->subWindowList().size(), 2);
        screen->close();
        QTRY_COMPARE(shell.window().area()->subWindowList().size(), 1);
        QTRY_VERIFY(!screen);
        shell.exit();
    }

    void modelessDialogThatFinishesTakesItsWindow()
    {
        TestApp app;
        ScreenTable screens;
        QPointer<QDialog> screen;
        screens.add(7, [&](AppContext &ctx) {
            screen = new QDialog;
            new QPushButton(u"確定"_s, screen);
            ctx.showModeless(screen);
        });
        Shell shell(app.session(), std::move(screens), &app.desktop);
        shell.start();
        QVERIFY(QTest::qWaitForWindowExposed(&shell.window()));
        QMdiArea *area = shell.window().area();

        // Esc rejects a dialog; the screen's own button would accept it.
        shell.menu()->open(7);
        QCOMPARE(area->subWindowList().size(), 2);
        QTest::keyClick(screen, Qt::Key_Escape);
        QTRY_COMPARE(area->subWindowList().size(), 1);
        QTRY_VERIFY(!screen);

        shell.menu()->open(7);
        QCOMPARE(area->subWindowList().size(), 2);
        screen->accept();
        QTRY_COMPARE(area->subWindowList().size(), 1);
        QTRY_VERIFY(!screen);

        // Minimised, the screen hides but stays open.
        shell.menu()->open(7);
        QMdiSubWindow *sub = area->subWindowList().last();
        sub->showMinimized();
        QCoreApplication::processEvents();
        QCOMPARE(area->subWindowList().size(), 2);
        QVERIFY(screen);
        shell.exit();
    }

    void accessibleByCaption()
    {
        TestApp app;
        ScreenTable screens;
        Dorvane menu(screens, app.ctx());
        menu.resize(420, 1200);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(&menu);
        QVERIFY(root);
        QAccessibleInterface *tree = findAccessible(root, u"在校生丙級技術士檢定作業"_s);
        QVERIFY(tree);
        for (const QString &caption :
             {u"分區代碼設定"_s, u"公用變數設定"_s, u"統計表"_s, u"合格人數統計表<三>"_s}) {
            QAccessibleInterface *line = findAccessible(tree, caption);
            QVERIFY2(line, qPrintable(caption));
        }
        QAccessibleInterface *exit = findAccessible(root, u"離開(X)"_s);
        QVERIFY(exit);
        QCOMPARE(exit->role(), QAccessible::Button);
    }
};

QTEST_MAIN(TestMenu)
#include "tst_menu.moc"
