// The reorganisation "資料重整視窗", from the main menu and from the candidate screen.

#include "app/dorvane.h"
#include "app/mainwindow.h"
#include "app/screens.h"
#include "app/shell.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/error.h"
#include "data/schema.h"
#include "data/table.h"
#include "registration/studata.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"
#include "tests/utilities/modal.h"
#include "utilities/pack.h"

#include <QDir>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::utilities::pack;

namespace {

ScreenRegistry allScreens()
{
    ScreenRegistry t;
    registerAllScreens(t);
    return t;
}

// n rows, every other one marked deleted.
void fill(Table &t, const QString &field, int n)
{
    // Even rows are deleted as soon as they are filled, so n = 6 leaves 01, 03 and 05 alive, and n
    // = 4 leaves 01 and 03. The two-digit padding gives the keys the form the tests seek by, such
    // as "05".
    for (int i = 1; i <= n; ++i) {
        t.appendBlank();
        t.setStr(field, QString::number(i).rightJustified(2, u'0'));
        if (i % 2 == 0)
            t.deleteRow();
    }
}

// Candidates and code tables with deleted rows, the fee file (a free table of the program)
// and a file of a school that the program knows nothing of.
void withDeletedRows(TestApp &app)
{
    // Deleted rows per table are 3 here, 2 in kind, 2 in paid and 1 in SCHOOL. Their sum, 8, is
    // the number of changes the log line must report after a full run.
    fill(*app.db().open(u"studata1"_s), u"regno"_s, 6);
    fill(*app.db().open(u"kind"_s), u"k_no"_s, 4);
    auto paid = Table::create(app.db().dataDir() + u"/paid.dbf"_s, *findTableDef(u"paid"_s));
    fill(*paid, u"schno"_s, 4);
    // This handle was made from a path and not through the database object, so it is released by
    // hand before the tests run.
    paid.reset();
    makeSource(app.db().dataDir() + u"/SCHOOL.DBF"_s, columnsWithout({}),
               {{{u"p_id"_s, u"A100000001"_s}}, {{u"p_id"_s, u"A100000002"_s}}})
        ->deleteRow();
    // The setup must leave no table open in the database object, as the first test checks that
    // studata1 is not in use once the screen is up.
    app.db().closeAll();
}

QStringList dbfFiles(const QString &dir)
{
    // Name filters ignore case unless told otherwise, so "*.dbf" also finds SCHOOL.DBF. Sorting
    // without case puts kind before m_bad, and paid, SCHOOL and studata1 after it; the test that
    // stops halfway counts on that order.
    return QDir(dir).entryList({u"*.dbf"_s}, QDir::Files, QDir::Name | QDir::IgnoreCase);
}

// Counts deleted rows as well: paid.dbf gives 4 before packing although two of its rows are
// deleted. After packing it must equal liveCount() for the same file.
int recordCount(const QString &path)
{
    return Table::open(path)->recordCount();
}

int liveCount(const QString &path)
{
    return Table::open(path)->count();
}

} // namespace

// Each test builds its own TestApp and Shell, so no data passes from one to the next. The pack
// screen is modal: whenUp() takes the code to run while the screen is up, the test then opens the
// screen, and the returned flag tells whether that code ran.
class TestPack : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void packsEveryTableFreeOnesToo();
    void candidateScreenOpensIt();
    void stopsAtAFileItCannotPack_data();
    void stopsAtAFileItCannotPack();
    void emptyFolderEndsAtOnce();
};

void TestPack::packsEveryTableFreeOnesToo()
{
    TestApp app;
    withDeletedRows(app);
    const QString data = app.db().dataDir();
    // Declared after app because it uses its session and desktop; locals are destroyed in reverse
    // order, so the shell goes first.
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    // Keyboard focus needs an active window, and the name field below must really have it.
    QVERIFY(QTest::qWaitForWindowActive(&shell.window()));
    // A candidate screen with a name being typed: opening the reorganisation closes it, and the
    // name is written first.
    shell.menu()->open(7);
    // A QPointer turns null when the screen is destroyed, which is how the code below sees that it
    // was closed without touching a dead object.
    QPointer<registration::studata> candidates =
        shell.window().findChild<registration::studata *>();
    QVERIFY(candidates);
    candidates->Sltbtn1->editcmd->click();
    // Inside the main window, edit mode leaves the fields disabled for now (the record form
    // looks for the controls of its own window); enabled here, this test is about closing.
    candidates->nameEdit->setEnabled(true);
    candidates->nameEdit->setFocus();
    QTRY_VERIFY(candidates->nameEdit->hasFocus());
    // Delivers the characters as an input method commits them, straight to the field. The text is
    // then still an unsaved edit when the reorganisation is opened.
    QInputMethodEvent im;
    im.setCommitString(u"改名中"_s);
    QApplication::sendEvent(candidates->nameEdit, &im);

    // Runs while the pack screen is open. The candidate screen must already be gone and its table
    // released before the start button is pressed. A failed check in here leaves just this lambda,
    // not the test function.
    auto ran = whenUp<pack>([&](pack *p) {
        QVERIFY(!candidates);
        QCOMPARE(shell.window().area()->subWindowList().size(), 1);
        QVERIFY(!app.db().isInUse(u"studata1"_s));
        QCOMPARE(p->windowTitle(), u"資料重整視窗"_s);
        QCOMPARE(p->folderEdit()->text(), QDir::toNativeSeparators(data));
        QCOMPARE(p->folderEdit()->accessibleName(), u"檔案路徑"_s);
        QCOMPARE(p->fileText()->accessibleName(), u"[處理中的檔案]"_s);
        QCOMPARE(p->startButton()->text(), u"開始重整(&G)"_s);
        QTest::mouseClick(p->startButton(), Qt::LeftButton);
    });
    // Returns after the modal screen has ended, so the flag can be checked straight away.
    shell.menu()->open(39);
    QVERIFY(*ran);
    VERIFY_DESKTOP(app.desktop);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"檔案重整完畢"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);
    QVERIFY(!QApplication::activeModalWidget()); // the screen closed

    // Every table file, the free ones too, without its deleted rows, its tags rebuilt.
    const QStringList files = dbfFiles(data);
    // Makes sure the loop below really covers the two files that do not come from the database
    // object.
    QVERIFY(files.contains(u"paid.dbf"_s) && files.contains(u"SCHOOL.DBF"_s));
    for (const QString &f : files)
        QCOMPARE(recordCount(data + u'/' + f), liveCount(data + u'/' + f));
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(stu->recordCount(), 3);
    // Opening by order and seeking "05" needs a working index on the packed rows. In this order
    // the survivors are 01, 03 and 05, so bottom() lands on 05, the one renamed, and top() on 01,
    // whose name is still blank.
    stu->setOrder(u"regno"_s);
    QVERIFY(stu->seek(u"05"_s));
    stu->bottom(); // the candidate on the screen, not the first one
    QCOMPARE(stu->str(u"p_name"), u"改名中"_s);
    stu->top();
    QVERIFY(stu->isBlank(u"p_name"));
    QCOMPARE(app.db().open(u"kind"_s)->recordCount(), 2);

    // One snapshot of them all before, and one line in the log.
    const QList<Snapshot> snapshots = Snapshots(data).list();
    QCOMPARE(snapshots.size(), 1);
    // The snapshot is compared by lower-case base names in the order of the directory listing, so
    // SCHOOL.DBF is expected as "school".
    QStringList names;
    for (const QString &f : files)
        names << QFileInfo(f).completeBaseName().toLower();
    QCOMPARE(snapshots.first().tableNames(), names);
    QCOMPARE(snapshots.first().job, u"資料重整"_s);
    const QList<LogEntry> log = JobLog(data).entries();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().result, u"完成，變更 8 筆"_s);
    // The copies kept for going back are left as they are.
    QCOMPARE(recordCount(snapshots.first().path + u"/studata1.dbf"_s), 6);
    shell.exit();
}

// Opens the same screen from the button on the candidate screen, which has to close itself first
// because it holds studata1 open.
void TestPack::candidateScreenOpensIt()
{
    TestApp app;
    withDeletedRows(app);
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    shell.menu()->open(7);
    QPointer<registration::studata> candidates =
        shell.window().findChild<registration::studata *>();
    QVERIFY(candidates);
    QCOMPARE(candidates->packButton->toolTip(), u"重整報名資料檔(pack)"_s);
    QVERIFY(candidates->packButton->isEnabled());
    auto ran = whenUp<pack>([&](pack *p) {
        QVERIFY(!candidates);
        p->startButton()->click();
    });
    candidates->packButton->click();
    // Waits here, unlike after the menu, since the click may return before the pack screen has
    // come up. The next line waits for it to end before the results are read.
    QTRY_VERIFY(*ran);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"檔案重整完畢"_s});
    QCOMPARE(app.db().open(u"studata1"_s)->recordCount(), 3);
    QCOMPARE(shell.window().area()->subWindowList().size(), 1);
    shell.exit();
}

void TestPack::stopsAtAFileItCannotPack_data()
{
    QTest::addColumn<bool>("cutShort");
    QTest::newRow("damaged") << false;
    QTest::newRow("cut short") << true;
}

// Puts a bad file in the middle of the folder and checks three things: the files before it are
// packed, it and the later ones keep their content, and the message says where the run stopped.
void TestPack::stopsAtAFileItCannotPack()
{
    QFETCH(bool, cutShort);
    TestApp app;
    withDeletedRows(app);
    const QString data = app.db().dataDir();
    const QString bad = data + u"/m_bad.dbf"_s;
    if (cutShort) {
        auto t = makeSource(bad, candidateColumns(), {{}, {}, {}});
        t->deleteRow();
        // Closes the table before its file is cut from outside. The header still describes three
        // records while the last 40 bytes are gone.
        t.reset();
        QFile f(bad);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.resize(f.size() - 40));
    } else {
        QFile f(bad);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("這不是資料表，只是一段文字。這不是資料表，只是一段文字。");
    }
    QString why;
    // Takes the expected reason from the data layer itself. A file that opens gives its truncation
    // note plus the refusal to pack; one that does not open gives the text of the error thrown.
    try {
        auto t = Table::open(bad);
        why = t->truncationNote() + u"；重整會把缺少的部分永遠刪除，這個檔案沒有重整，請先確認。"_s;
    } catch (const Error &e) {
        why = e.message();
    }
    const QStringList files = dbfFiles(data);
    // The position in the sorted list is also the number of files packed before the bad one, and
    // goes into the expected message.
    const int before = int(files.indexOf(u"m_bad.dbf"_s));
    // Needs at least one file on each side, or the test would prove nothing. An index of -1, for a
    // file not listed, fails here too.
    QVERIFY(before > 0 && before < files.size() - 1);
    const QByteArray badBytes = fileBytes(bad);
    const QByteArray candidates = fileBytes(data + u"/studata1.dbf"_s);

    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    auto ran = whenUp<pack>([&](pack *p) {
        p->startButton()->click();
        QCOMPARE(p->fileText()->text(), u"m_bad.dbf"_s);
        QVERIFY(p->isVisible()); // stays, so the user may run it again
        // The screen stays open after a failure, so it is closed here; otherwise the menu call
        // would not return.
        p->reject();
    });
    shell.menu()->open(39);
    QVERIFY(*ran);
    const QString message = why + u"\n重整到此停止：之前的 "_s + QString::number(before) +
                            u" 個檔案已重整完畢，m_bad.dbf 與其後的檔案沒有重整。"_s;
    QCOMPARE(app.desktop.messageTexts(), QStringList{message});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);

    // The files before it are done, it and the rest untouched.
    QCOMPARE(recordCount(data + u"/kind.dbf"_s), 2);
    // Both rows are still counted, the deleted one included, as SCHOOL sorts after m_bad. The same
    // goes for the 4 in paid.dbf.
    QCOMPARE(recordCount(data + u"/SCHOOL.DBF"_s), 2);
    QCOMPARE(fileBytes(bad), badBytes);
    QCOMPARE(fileBytes(data + u"/studata1.dbf"_s), candidates);
    QCOMPARE(recordCount(data + u"/paid.dbf"_s), 4);
    const QList<LogEntry> log = JobLog(data).entries();
    // A run that stops is logged too, with one line that starts with the failure mark and ends
    // with the same closing words as the message.
    QCOMPARE(log.size(), 1);
    QVERIFY2(log.first().result.startsWith(u"失敗："_s), qPrintable(log.first().result));
    QVERIFY(log.first().result.endsWith(u"m_bad.dbf 與其後的檔案沒有重整。"_s));
    shell.exit();
}

void TestPack::emptyFolderEndsAtOnce()
{
    TestApp app;
    QVERIFY(QDir().mkpath(app.path(u"empty"_s)));
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    // Nothing closes the screen here: with no file to pack, the start button alone has to report
    // completion and end it.
    auto ran = whenUp<pack>([&](pack *p) {
        p->folderEdit()->setText(QDir::toNativeSeparators(app.path(u"empty"_s)));
        p->startButton()->click();
    });
    shell.menu()->open(39);
    QVERIFY(*ran);
    VERIFY_DESKTOP(app.desktop);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"檔案重整完畢"_s});
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY(Snapshots(app.db().dataDir()).list().isEmpty());
    QVERIFY(JobLog(app.db().dataDir()).entries().isEmpty());
    shell.exit();
}

QTEST_MAIN(TestPack)
#include "tst_pack.moc"
