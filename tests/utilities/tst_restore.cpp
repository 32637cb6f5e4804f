// The restore screen "資料還原", opened from the last line of the main menu.

#include "app/dorvane.h"
#include "app/mainwindow.h"
#include "app/screens.h"
#include "app/shell.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/studata.h"
#include "registration/studata_jobs.h"
#include "registration/txtin1_job.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"
#include "tests/utilities/modal.h"
#include "utilities/restore.h"

#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::utilities::restore;

namespace {

ScreenRegistry allScreens()
{
    ScreenRegistry t;
    registerAllScreens(t);
    return t;
}

// Three candidates, then two bulk steps: a tidy-up of the telephone numbers and an import.
// Returns the candidate file as it was before each of them.
QList<QByteArray> twoSteps(TestApp &app)
{
    auto stu = app.db().open(u"studata1"_s);
    stu->setOrder(u"regno"_s);
    // For i = 1 this gives regno 0010001, name 考生1, p_id A100000001 and telephone (02)2222-3331.
    for (int i = 1; i <= 3; ++i)
        addCandidate(*stu, {{u"regno"_s, QString(u"001000"_s + QString::number(i))},
                            {u"p_name"_s, QString(u"考生"_s + QString::number(i))},
                            {u"p_id"_s, QString(u"A10000000"_s + QString::number(i))},
                            {u"p_kindno"_s, u"01"_s},
                            {u"p_tel"_s, QString(u"(02)2222-333"_s + QString::number(i))}});
    // Entry 0 is the file before the tidy-up and entry 1 the file before the import, so the order
    // is oldest first, the reverse of the snapshot list.
    QList<QByteArray> before{fileBytes(stu->path())};
    registration::tidyTelephones(app.desktop, *stu);
    before << fileBytes(stu->path());
    // The id belongs to none of the three candidates, so the import adds a fourth. The tests count
    // on this: 3 rows in both snapshots, 4 in the current table.
    auto src = makeSource(app.path(u"data1.dbf"_s), candidateColumns(),
                          {{{u"p_id"_s, u"B100000001"_s}, {u"p_kindno"_s, u"02"_s}}});
    registration::importCandidates(app.db(), *src, {});
    // Drops what the two jobs reported, so that the tests see only the messages of the restore
    // screen.
    app.desktop.clearRecords();
    return before;
}

// The candidate screen from the menu, in edit mode, with a name typed and not yet left.
registration::studata *candidateScreenTyping(Shell &shell, const QString &name)
{
    shell.menu()->open(7);
    auto *screen = shell.window().findChild<registration::studata *>();
    if (!screen)
        return nullptr;
    shell.window().area()->setActiveSubWindow(shell.window().area()->subWindowList().last());
    screen->Sltbtn1->editcmd->click();
    // Inside the main window, edit mode leaves the fields disabled for now (the record form
    // looks for the controls of its own window); enabled here, the test is about closing.
    screen->nameEdit->setEnabled(true);
    screen->nameEdit->setFocus();
    screen->nameEdit->selectAll();
    // The text arrives as an input method commits it and replaces the selected name. The focus
    // stays in the field, so the edit is still pending when the caller goes on.
    QInputMethodEvent im;
    im.setCommitString(name);
    QApplication::sendEvent(screen->nameEdit, &im);
    return screen;
}

} // namespace

// Each slot declares its TestApp before its Shell, so the shell is destroyed first and never
// outlives the session and desktop it was given.
class TestRestore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listsTheSnapshotsNewestFirst();
    void restoresTheChosenOne();
    void noLeavesEverythingAsItIs();
    void damagedSnapshotChangesNothing();
};

void TestRestore::listsTheSnapshotsNewestFirst()
{
    TestApp app;
    twoSteps(app);
    // Read straight from the folder, as the reference for what the screen shows.
    const QList<Snapshot> snapshots = Snapshots(app.db().dataDir()).list();
    QCOMPARE(snapshots.size(), 2);
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    QCOMPARE(shell.menu()->item(44)->text(0), u"資料還原"_s);
    QCOMPARE(shell.menu()->item(44)->parent(), shell.menu()->item(38)); // under 公用程式

    auto ran = whenUp<restore>([&](restore *r) {
        QCOMPARE(r->windowTitle(), u"資料還原"_s);
        QTreeWidget *list = r->list();
        QCOMPARE(list->accessibleName(), u"[備份資料]"_s);
        QCOMPARE(list->topLevelItemCount(), 2);
        QStringList header;
        for (int c = 0; c < list->columnCount(); ++c)
            header << list->headerItem()->text(c);
        QCOMPARE(header, (QStringList{u"時間"_s, u"作業"_s, u"資料表與筆數"_s, u"作業紀錄"_s}));
        const QList<LogEntry> log = JobLog(app.db().dataDir()).entries();
        // The list runs newest first and the log oldest first, so row i belongs to log entry 1 -
        // i: row 0, the import, to entry 1 and row 1, the tidy-up, to entry 0.
        for (int i = 0; i < 2; ++i) {
            QTreeWidgetItem *item = list->topLevelItem(i);
            QStringList cells;
            for (int c = 0; c < 4; ++c)
                cells << item->text(c);
            QCOMPARE(cells, (QStringList{snapshots.at(i).shownTime(), snapshots.at(i).job,
                                         u"studata1 3"_s, log.at(1 - i).result}));
        }
        QCOMPARE(list->topLevelItem(0)->text(1), u"匯入資料"_s);
        QCOMPARE(list->topLevelItem(0)->text(3), u"完成，變更 1 筆"_s);
        QCOMPARE(list->topLevelItem(1)->text(3), u"完成，變更 3 筆"_s);
        // The newest snapshot is already chosen when the screen opens. noLeavesEverythingAsItIs
        // relies on this and presses the button without selecting a row.
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QVERIFY(r->restoreButton()->isEnabled());
        QCOMPARE(r->restoreButton()->text(), u"還原(&R)"_s);
        // The log beside them, newest first.
        QCOMPARE(r->logView()->toPlainText().split(u'\n').size(), 2);
        QVERIFY(r->logView()->toPlainText().startsWith(shownDateTime(log.at(1).start)));
        r->exitButton()->click();
    });
    shell.menu()->open(44);
    QVERIFY(*ran);
    VERIFY_DESKTOP(app.desktop);
    shell.exit();
}

void TestRestore::restoresTheChosenOne()
{
    TestApp app;
    const QList<QByteArray> before = twoSteps(app);
    // Index 1 is the older of the two, the tidy-up, because the list is newest first.
    const Snapshot tidy = Snapshots(app.db().dataDir()).list().at(1);
    QCOMPARE(tidy.job, u"電話整理"_s);
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    // A widget has the focus only in an active window, so without this wait the hasFocus check
    // below could fail.
    QVERIFY(QTest::qWaitForWindowActive(&shell.window()));
    // The QPointer turns null when the screen is deleted, which is how the test sees later that
    // the restore closed it.
    QPointer<registration::studata> open = candidateScreenTyping(shell, u"改名中"_s);
    QVERIFY(open);
    QTRY_VERIFY(open->nameEdit->hasFocus());

    // The question is spelled out here, while the other tests take it from restoreQuestion, so
    // this is where a change of wording shows.
    app.desktop.expectQuestion(u"將以「電話整理」之前（"_s + tidy.shownTime() +
                                   u"）的資料取代目前的 studata1，確定嗎?"_s,
                               true);
    auto ran = whenUp<restore>([&](restore *r) {
        r->list()->setCurrentItem(r->list()->topLevelItem(1));
        QTest::mouseClick(r->restoreButton(), Qt::LeftButton);
        // Listed again: what was there just before is a snapshot of its own now.
        QCOMPARE(r->list()->topLevelItemCount(), 3);
        QCOMPARE(r->list()->topLevelItem(0)->text(1), u"還原前"_s);
        r->exitButton()->click();
    });
    shell.menu()->open(44);
    QVERIFY(*ran);
    VERIFY_DESKTOP(app.desktop);
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"已將 studata1（3 筆）還原為「電話整理」之前（"_s + tidy.shownTime() +
                         u"）的資料。"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);

    // The candidate screen closed, writing the name being typed first; the candidates are as
    // they were before the tidy-up.
    QVERIFY(!open);
    // Two subwindows are counted in noLeavesEverythingAsItIs with the candidate screen open; one
    // means that it is gone.
    QCOMPARE(shell.window().area()->subWindowList().size(), 1);
    QCOMPARE(fileBytes(app.db().pathOf(u"studata1"_s)), before.at(0));
    // The newest snapshot is now 還原前. Finding the typed name in it shows that the pending edit was
    // written before the copy was taken.
    const Snapshot kept = Snapshots(app.db().dataDir()).list().first();
    auto copy = Table::open(kept.path + u"/studata1.dbf"_s);
    // The fourth name is empty because the imported row was given only p_id and p_kindno.
    QStringList names;
    for (int recno : copy->select())
        names << copy->rowAt(recno).str(u"p_name");
    // Into the candidate on the screen (the last in admission-number order).
    QCOMPARE(names, (QStringList{u"考生1"_s, u"考生2"_s, u"改名中"_s, QString()}));
    // The imported candidate is gone as well: going back to the older snapshot also undoes the
    // step that came after it.
    QCOMPARE(app.db().open(u"studata1"_s)->count(), 3);
    shell.exit();
}

void TestRestore::noLeavesEverythingAsItIs()
{
    TestApp app;
    twoSteps(app);
    const QByteArray now = fileBytes(app.db().pathOf(u"studata1"_s));
    const Snapshot newest = Snapshots(app.db().dataDir()).list().first();
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    shell.menu()->open(7);
    QCOMPARE(shell.window().area()->subWindowList().size(), 2);
    // The answer is no, so neither a message nor a closed window may follow.
    app.desktop.expectQuestion(utilities::restoreQuestion(newest), false);
    auto ran = whenUp<restore>([](restore *r) {
        r->restoreButton()->click();
        r->exitButton()->click();
    });
    shell.menu()->open(44);
    QVERIFY(*ran);
    VERIFY_DESKTOP(app.desktop);
    QVERIFY(app.desktop.messages.isEmpty());
    QCOMPARE(shell.window().area()->subWindowList().size(), 2); // nothing was closed
    QCOMPARE(fileBytes(app.db().pathOf(u"studata1"_s)), now);
    // Still two, so no 還原前 snapshot is made for a restore that was declined.
    QCOMPARE(Snapshots(app.db().dataDir()).list().size(), 2);
    shell.exit();
}

void TestRestore::damagedSnapshotChangesNothing()
{
    TestApp app;
    twoSteps(app);
    const Snapshot tidy = Snapshots(app.db().dataDir()).list().at(1);
    {
        // Overwrites one byte near the end and leaves the file size as it was, so the length alone
        // cannot give the damage away. The block closes the file, which puts the byte on disk
        // before the restore reads it.
        QFile copy(tidy.path + u"/studata1.dbf"_s);
        QVERIFY(copy.open(QIODevice::ReadWrite));
        copy.seek(copy.size() - 3);
        copy.write("X");
    }
    const QByteArray now = fileBytes(app.db().pathOf(u"studata1"_s));
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    // The user agrees here, so it is the state of the copy, not the answer, that stops the
    // restore.
    app.desktop.expectQuestion(utilities::restoreQuestion(tidy), true);
    auto ran = whenUp<restore>([](restore *r) {
        r->list()->setCurrentItem(r->list()->topLevelItem(1));
        r->restoreButton()->click();
        // A refused restore adds no 還原前 snapshot to the list either.
        QCOMPARE(r->list()->topLevelItemCount(), 2);
        r->exitButton()->click();
    });
    shell.menu()->open(44);
    QVERIFY(*ran);
    VERIFY_DESKTOP(app.desktop);
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"備份資料 "_s + tidy.name +
                         u" 的檔案 studata1.dbf 已損壞，無法還原；目前的資料沒有變更。"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QCOMPARE(fileBytes(app.db().pathOf(u"studata1"_s)), now);
    // Three candidates and the imported one: the current table is still the one from after both
    // steps.
    QCOMPARE(app.db().open(u"studata1"_s)->count(), 4);
    // Only the two bulk jobs are logged; the refused restore leaves no entry.
    QCOMPARE(JobLog(app.db().dataDir()).entries().size(), 2);
    shell.exit();
}

QTEST_MAIN(TestRestore)
#include "tst_restore.moc"
