// The backup "資料打包視窗": the archiver's exact arguments (a stand-in arj on the search path),
// a failing run, a missing archiver, and one real run of Debian's arj.

#include "app/dorvane.h"
#include "app/mainwindow.h"
#include "app/screens.h"
#include "app/shell.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/studata.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"
#include "tests/utilities/modal.h"
#include "utilities/package.h"

#include <QDir>
#include <QDirIterator>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::utilities::package;

namespace {

ScreenRegistry allScreens()
{
    ScreenRegistry t;
    registerAllScreens(t);
    return t;
}

// What the stand-in records: its working folder, each argument, and whether its standard
// input was at its end. Asked to fail, it writes half an archive and ends with code 3.
const char fakeArj[] = "#!/bin/sh\n"
                       "{\n"
                       "  pwd\n"
                       "  for a in \"$@\"; do printf '%s\\n' \"$a\"; done\n"
                       "  if read line; then echo stdin-open; else echo stdin-at-end; fi\n"
                       "} > \"$FAKE_ARJ_LOG\"\n"
                       "echo \"ARJ32 v 3.10, stand-in\"\n"
                       "if [ \"$FAKE_ARJ_FAIL\" = 1 ]; then\n"
                       "  printf 'half' > \"$3\"\n"
                       "  echo \"Adding    data/studata1.dbf\"\n"
                       "  echo \"Error (2): No space left on device\"\n"
                       "  echo \"Can't write file\"\n"
                       "  exit 3\n"
                       "fi\n"
                       "echo \"Adding    data/studata1.dbf\"\n"
                       "printf 'archive' > \"$3\"\n"
                       "echo \"     2 file(s)\"\n"
                       "exit 0\n";

// The search path of the test, and so of the archiver it starts, for as long as it lives.
class SearchPath
{
public:
    // Replaces the whole search path instead of adding to it, so an arj installed on the machine
    // cannot be picked up by mistake. The fake script still runs, as it names /bin/sh by its full
    // path and otherwise uses commands built into the shell.
    explicit SearchPath(const QString &path) : m_old(qgetenv("PATH"))
    {
        qputenv("PATH", path.toLocal8Bit());
    }
    // Puts the old path back even when a failed check returns early from the test, so later tests
    // see the real one.
    ~SearchPath() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

// Returns the path of the script, or an empty string when it cannot be written, which the callers
// check. The file must be called arj, since that is the name looked up on the search path.
QString writeFakeArj(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(u"arj"_s);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(fakeArj);
    // The content has to be on disk, and the file no longer open for writing, before the system
    // will run it as a program.
    f.close();
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// Reads back one entry per line: the working folder, then the arguments, then the state of
// standard input. The empty piece after the last newline is dropped. An unreadable log gives an
// empty list, which fails the count of 9 in the caller.
QStringList recorded(const QString &log)
{
    QFile f(log);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromLocal8Bit(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Temporary archives still lying in the folder; a run must leave none behind, whether it succeeds
// or fails.
QStringList leftovers(const QString &dir)
{
    return QDir(dir).entryList({u"*.tmp"_s}, QDir::Files);
}

// Runs the backup screen from the menu with the boxes as given (unchanged when null); returns
// whether the screen was still open after "開始打包".
bool runBackup(Shell &shell, const QString &output = {}, const QString &sources = {})
{
    bool stayed = false;
    auto ran = whenUp<package>([&](package *p) {
        // Tests for null and not for empty, so a caller could still pass an empty string to clear
        // the box.
        if (!output.isNull())
            p->outputEdit()->setText(output);
        if (!sources.isNull())
            p->sourcesEdit()->setText(sources);
        QTest::mouseClick(p->startButton(), Qt::LeftButton);
        // The click comes back when the backup is over, so visibility now tells success from
        // failure: the screen closes itself after a good run.
        stayed = p->isVisible();
        // A screen that stayed has to be closed here, or the menu call below would not return.
        if (stayed)
            p->reject();
    });
    shell.menu()->open(40);
    // A warning and not QVERIFY, because that macro returns without a value and this function
    // returns a bool. The result is then false, as after a good run, so callers also check the
    // messages.
    if (!*ran)
        qWarning("the backup screen did not open");
    return stayed;
}

} // namespace

// The tests that run an archiver choose it through the search path: SearchPath points to a folder
// with the fake script, or to an empty one, and the last test leaves the real path alone. The fake
// script reports through a log file named in the environment and is told there whether to fail.
class TestPackage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void screenAsItOpens();
    void archiverGetsItsArguments_data();
    void archiverGetsItsArguments();
    void failedRunKeepsTheOldBackup();
    void missingArchiverIsTold();
    void candidateScreenOpensItAndCloses();
    void realArchiveUnpacksWhole();
};

// Checks the texts and default values of the screen and closes it without starting a backup, so no
// archiver is needed.
void TestPackage::screenAsItOpens()
{
    TestApp app;
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    auto ran = whenUp<package>([&](package *p) {
        QCOMPARE(p->windowTitle(), u"資料打包視窗"_s);
        QCOMPARE(p->outputEdit()->accessibleName(), u"[輸出檔名]"_s);
        QCOMPARE(p->outputEdit()->text(), native(app.appDir + u"/data/pack.exe"_s));
        QCOMPARE(p->sourcesEdit()->accessibleName(), u"[來源目錄與檔案]"_s);
        QCOMPARE(p->sourcesEdit()->text(), native(app.appDir + u"/data/*.*"_s));
        QCOMPARE(p->startButton()->text(), u"開始打包(&G)"_s);
        QList<QLabel *> help;
        // Looks for the help text by its accessible name among all labels; exactly one may carry
        // it.
        for (QLabel *l : p->findChildren<QLabel *>()) {
            if (l->accessibleName() == u"[說明]"_s)
                help << l;
        }
        QCOMPARE(help.size(), 1);
        QCOMPARE(
            help.first()->text(),
            u"「打包功能」會將目前資料庫中所有的資料檔全部壓縮成為一個指定的檔名(預設為pack.exe)，"
            u"這壓縮的檔案可以寄給系統維護公司作定期檢查，另外還有備份的安全概念"_s);
        p->reject();
    });
    shell.menu()->open(40);
    QVERIFY(*ran);
    shell.exit();
}

void TestPackage::archiverGetsItsArguments_data()
{
    QTest::addColumn<QString>("output"); // the box as typed; null: as the screen sets it
    QTest::addColumn<QString>("sources");
    QTest::addColumn<QString>("archive");  // where the backup lands, in the application folder
    QTest::addColumn<QString>("relative"); // the output as the archiver sees it
    QTest::newRow("as it opens") << QString() << QString() << u"data/pack.exe"_s
                                 << u"data/pack.exe"_s;
    // Surrounding blanks must go, and relative paths count from the application folder. The
    // Chinese file name also has to reach the archiver intact.
    QTest::newRow("trimmed, relative") << u"  backup/我的備份.exe  "_s << u"  data/*.*  "_s
                                       << u"backup/我的備份.exe"_s << u"backup/我的備份.exe"_s;
    QTest::newRow("a folder alone")
        << QString() << u"data"_s << u"data/pack.exe"_s << u"data/pack.exe"_s;
}

// Runs the backup against the fake script and compares everything the script saw with the expected
// command line, then checks that its output ended up under the final name.
void TestPackage::archiverGetsItsArguments()
{
    QFETCH(QString, output);
    QFETCH(QString, sources);
    QFETCH(QString, archive);
    QFETCH(QString, relative);
    TestApp app;
    QVERIFY(QDir().mkpath(app.path(u"backup"_s)));
    QTemporaryDir bin;
    QVERIFY(!writeFakeArj(bin).isEmpty());
    const QString log = bin.filePath(u"arj.log"_s);
    // The script is a child process and inherits these variables, so they must be set before the
    // backup starts.
    qputenv("FAKE_ARJ_LOG", log.toLocal8Bit());
    qputenv("FAKE_ARJ_FAIL", "0");
    const SearchPath path(bin.path());
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();

    // Twice: the second run meets the archive of the first and makes a new one all the same.
    for (int run = 0; run < 2; ++run) {
        // Without this the second round would still see the message of the first.
        app.desktop.clearRecords();
        QVERIFY(!runBackup(shell, output, sources));
        VERIFY_DESKTOP(app.desktop);
        // The 2 comes from the line "2 file(s)" that the script prints, not from counting files in
        // the folder.
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{u"已完成備份："_s + native(app.path(archive)) + u"（2 個檔案）"_s});
        const QStringList got = recorded(log);
        // One line for the folder, seven arguments and one for standard input.
        QCOMPARE(got.size(), 9);
        QCOMPARE(got.at(0), app.appDir); // entries are data/<file>
        const QString temporary = got.at(3);
        // The archive is first written beside its target under a name with a changing hexadecimal
        // part, such as pack.exe.3fa2.tmp, so it can be matched only by pattern. The path is
        // escaped because its dots would otherwise match any character.
        QVERIFY2(QRegularExpression(u"^"_s + QRegularExpression::escape(app.path(archive)) +
                                    u"\\.[0-9a-f]+\\.tmp$"_s)
                     .match(temporary)
                     .hasMatch(),
                 qPrintable(temporary));
        QCOMPARE(got.mid(1),
                 (QStringList{u"a"_s, u"-je"_s, temporary, u"data/*.*"_s, u"-x"_s + relative,
                              u"-x"_s + QDir(app.appDir).relativeFilePath(temporary),
                              u"-xdata/snapshots/"_s, u"stdin-at-end"_s}));
        // The script wrote this text to the temporary name it was given; finding it here shows
        // that the file was moved into place.
        QCOMPARE(fileBytes(app.path(archive)), QByteArray("archive"));
        QVERIFY(leftovers(QFileInfo(app.path(archive)).path()).isEmpty());
    }
    shell.exit();
}

// The script writes half an archive and ends with code 3. The earlier backup has to survive,
// because the new one goes to a temporary file and takes its place only after success.
void TestPackage::failedRunKeepsTheOldBackup()
{
    TestApp app;
    QTemporaryDir bin;
    QVERIFY(!writeFakeArj(bin).isEmpty());
    qputenv("FAKE_ARJ_LOG", bin.filePath(u"arj.log"_s).toLocal8Bit());
    qputenv("FAKE_ARJ_FAIL", "1");
    const SearchPath path(bin.path());
    const QString old = app.path(u"data/pack.exe"_s);
    {
        // The inner block closes the file, so the old content is on disk before the backup runs.
        QFile f(old);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("last week's backup");
    }
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    QVERIFY(runBackup(shell)); // the screen stays: nothing was backed up
    VERIFY_DESKTOP(app.desktop);
    // The message holds the exit code, then the archiver's output with runs of blanks reduced to
    // one ("Adding    data" becomes "Adding data"), and last the note that the old backup is
    // unchanged.
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"備份失敗：壓縮程式 arj 的結束代碼為 3。\n"
                                                     u"ARJ32 v 3.10, stand-in\n"
                                                     u"Adding data/studata1.dbf\n"
                                                     u"Error (2): No space left on device\n"
                                                     u"Can't write file\n"
                                                     u"原有的備份 "_s +
                                                     native(old) + u" 沒有變更。"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QCOMPARE(fileBytes(old), QByteArray("last week's backup"));
    // The half-written temporary file must be gone as well.
    QVERIFY(leftovers(app.path(u"data"_s)).isEmpty());
    shell.exit();
}

void TestPackage::missingArchiverIsTold()
{
    TestApp app;
    QTemporaryDir empty;
    // An empty folder as the whole search path means no arj can be found, even where one is
    // installed.
    const SearchPath path(empty.path());
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    QVERIFY(runBackup(shell));
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"找不到壓縮程式 arj，請先安裝。"_s});
    // The run ends before anything is written, so no archive may appear.
    QVERIFY(!QFileInfo::exists(app.path(u"data/pack.exe"_s)));
    shell.exit();
}

// Unlike the reorganisation, the backup leaves the candidate screen open behind it, and that
// screen closes only once the backup has returned.
void TestPackage::candidateScreenOpensItAndCloses()
{
    TestApp app;
    QTemporaryDir bin;
    QVERIFY(!writeFakeArj(bin).isEmpty());
    qputenv("FAKE_ARJ_LOG", bin.filePath(u"arj.log"_s).toLocal8Bit());
    qputenv("FAKE_ARJ_FAIL", "0");
    const SearchPath path(bin.path());
    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    shell.menu()->open(7);
    QPointer<registration::studata> candidates =
        shell.window().findChild<registration::studata *>();
    QVERIFY(candidates);
    QCOMPARE(candidates->backupButton->toolTip(), u"將資料檔壓縮備份(放在\\mirva\\data)"_s);
    // Noted inside the callback and checked after it, when the click has returned.
    bool openMeanwhile = false;
    auto ran = whenUp<package>([&](package *p) {
        // The candidate screen waits behind the backup and closes when it returns.
        openMeanwhile = !candidates.isNull() && candidates->isVisible();
        p->startButton()->click();
    });
    candidates->backupButton->click();
    QVERIFY(*ran);
    QVERIFY(openMeanwhile);
    QCOMPARE(
        app.desktop.messageTexts(),
        QStringList{u"已完成備份："_s + native(app.path(u"data/pack.exe"_s)) + u"（2 個檔案）"_s});
    // The screen may be destroyed a little later by the event loop, so this waits for the pointer
    // to turn null.
    QTRY_VERIFY(!candidates);
    QCOMPARE(shell.window().area()->subWindowList().size(), 1);
    shell.exit();
}

// Makes a backup with the installed arj, then lists and unpacks it with the same program and
// compares the files byte by byte with the data folder. The test is skipped where arj is not
// installed.
void TestPackage::realArchiveUnpacksWhole()
{
    const QString arj = QStandardPaths::findExecutable(u"arj"_s);
    if (arj.isEmpty())
        QSKIP("Debian's arj is not installed (scripts/setup installs it)");
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    // The number is padded to eight digits, so i = 7 gives A100000007 and all fifty identifiers
    // differ.
    for (int i = 0; i < 50; ++i)
        addCandidate(*stu, {{u"p_id"_s, u"A1%1"_s.arg(i, 8, 10, QChar(u'0'))},
                            {u"p_name"_s, u"考生"_s},
                            {u"p_kindno"_s, u"01"_s}});
    // Releases the table before the snapshot and the backup read its file.
    stu.reset();
    // A snapshot and the log are there too; the snapshots stay out of the backup.
    BulkStep step(app.db());
    step.begin(u"電話整理"_s, {u"studata1"_s});
    step.finish(0);
    const QString data = app.path(u"data"_s);

    Shell shell(app.session(), allScreens(), &app.desktop);
    shell.start();
    for (int run = 0; run < 2; ++run) {
        app.desktop.clearRecords();
        QVERIFY(!runBackup(shell));
        VERIFY_DESKTOP(app.desktop);
    }
    // Lists plain files and not folders, so the snapshots folder does not appear. With pack.exe
    // removed as well, the list is what the archive must hold, and its length is the count in the
    // message.
    const QStringList files = QDir(data).entryList(QDir::Files, QDir::Name);
    QStringList expected = files;
    expected.removeAll(u"pack.exe"_s);
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"已完成備份："_s + native(data + u"/pack.exe"_s) + u"（"_s +
                         QString::number(expected.size()) + u" 個檔案）"_s});
    QVERIFY(leftovers(data).isEmpty());

    QProcess list;
    // With the null device as input the program meets the end of input at once and cannot hang on
    // a question.
    list.setStandardInputFile(QProcess::nullDevice());
    list.start(arj, {u"l"_s, data + u"/pack.exe"_s});
    QVERIFY(list.waitForFinished(60000));
    QCOMPARE(list.exitCode(), 0);
    const QString listing = QString::fromLocal8Bit(list.readAllStandardOutput());
    QStringList listed;
    // Picks the file lines out of the listing: a name, two whole numbers and a ratio with three
    // decimals, such as "kind.dbf 500 120 0.240 ". The multiline option lets ^ match at the start
    // of each line, not just at the start of the text.
    static const QRegularExpression line(u"^(\\S+)\\s+\\d+\\s+\\d+\\s+\\d\\.\\d{3} "_s,
                                         QRegularExpression::MultilineOption);
    for (auto it = line.globalMatch(listing); it.hasNext();)
        listed << it.next().captured(1);
    // The archive need not hold its files in name order, so the names are sorted before the
    // comparison.
    listed.sort();
    QCOMPARE(listed, expected);

    QTemporaryDir unpacked;
    QProcess extract;
    extract.setStandardInputFile(QProcess::nullDevice());
    // The slash at the end marks the argument as the folder to unpack into, and -y answers the
    // program's questions with yes.
    extract.start(arj, {u"x"_s, data + u"/pack.exe"_s, unpacked.path() + u'/', u"-y"_s});
    QVERIFY(extract.waitForFinished(60000));
    QCOMPARE(extract.exitCode(), 0);
    QStringList got;
    for (QDirIterator it(unpacked.path(), QDir::Files, QDirIterator::Subdirectories); it.hasNext();)
        got << QDir(unpacked.path()).relativeFilePath(it.next());
    got.sort();
    QStringList wanted;
    for (const QString &f : expected)
        wanted << u"data/"_s + f;
    QCOMPARE(got, wanted);
    for (const QString &f : expected)
        QVERIFY2(fileBytes(unpacked.filePath(u"data/"_s + f)) == fileBytes(data + u'/' + f),
                 qPrintable(f));
    shell.exit();
}

QTEST_MAIN(TestPackage)
#include "tst_package.moc"
