// A bulk step cut off by a killed program: the next start offers to go back to just before it.
//
// The import runs in a child process (this program started again with --import-and-die),
// which kills itself with SIGKILL when the import has written a given number of rows.

#include "app/screens.h"
#include "app/shell.h"
#include "app/startup.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/txtin1_job.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/scripteddesktop.h"

#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;

namespace {

// Checks what happens when an import is killed part way and the program is then started on the
// same folder. Each test fills a folder with prepare, lets killImport run the import in a second
// process of this same executable, and then calls startOnce with a desktop scripted to answer the
// recovery question. The processes share nothing but the folder on disk, so the results are judged
// by the bytes of studata1.dbf, the snapshot list and the job log. main decides whether a process
// is the importing child or the test run.
constexpr int sourceRows = 100000;
constexpr int presentRows = 20000;

// Pads to nine digits, so id(42) is A000000042. Both loops of prepare use it, which is what makes
// the first 20,000 source rows meet a candidate already present.
QString id(int n)
{
    return u"A"_s + QString::number(n).rightJustified(9, u'0');
}

// The candidates before the import, and a school's file of 100,000: the first 20,000 are those
// candidates with other names, the rest are new.
void prepare(const QString &appDir)
{
    StartOptions options;
    options.fillZip = false;
    auto session = startSession(appDir, options);
    {
        // The block ends the batch first and then the table, both before the session they depend
        // on goes away at the end of the function.
        auto stu = session->db->open(u"studata1"_s);
        WriteBatch batch(*stu);
        for (int i = 0; i < presentRows; ++i) {
            stu->appendBlank();
            stu->setStr(u"p_id", id(i));
            stu->setStr(u"p_kindno", u"01"_s);
            stu->setStr(u"p_name", u"舊名"_s);
            stu->setStr(u"p_cor", u"A"_s);
        }
    }
    TableDef def;
    def.name = u"school"_s;
    def.fields = candidateColumns();
    def.inDatabase = false;
    auto src = Table::create(QDir(appDir).filePath(u"school.dbf"_s), def);
    WriteBatch batch(*src);
    for (int i = 0; i < sourceRows; ++i) {
        src->appendBlank();
        src->setStr(u"p_id", id(i));
        src->setStr(u"p_kindno", u"01"_s);
        src->setStr(u"p_name", u"新名"_s);
        src->setStr(u"p_cor", u"B"_s);
        src->setNum(u"p_grade", 3);
    }
}

// Runs in the child only. SIGKILL cannot be caught, so no destructor runs and nothing is closed in
// good order. The return is reached only when no progress report met the condition, and killImport
// treats that normal exit as a failure.
int importAndDie(const QString &appDir, int killAt)
{
    StartOptions options;
    options.fillZip = false;
    auto session = startSession(appDir, options);
    auto source = Database::openFile(QDir(appDir).filePath(u"school.dbf"_s));
    registration::importCandidates(*session->db, *source, {},
                                   [killAt](int done, int, const QString &status) {
                                       // Reports with another status text are passed over, so
                                       // killAt 0 means the first report that begins with 轉入. The
                                       // comparison is >= because a count that moves in steps may
                                       // jump past killAt.
                                       if (status.startsWith(u"轉入") && done >= killAt)
                                           ::kill(::getpid(), SIGKILL);
                                   });
    return 0;
}

QByteArray candidates(const QString &appDir)
{
    return fileBytes(QDir(appDir).filePath(u"data/studata1.dbf"_s));
}

// A start of the program on the folder, with the desktop answering as scripted.
void startOnce(const QString &appDir, ScriptedDesktop &desktop)
{
    StartOptions options;
    options.fillZip = false;
    auto session = startSession(appDir, options);
    ScreenRegistry screens;
    registerAllScreens(screens);
    // The desktop belongs to the caller and outlives the shell, so its recorded questions and
    // messages can still be read after startOnce returns.
    Shell shell(*session, std::move(screens), &desktop);
    shell.start();
    shell.exit();
}

QString question(const Snapshot &s)
{
    // The time is taken from the snapshot found after the kill, so the test need not predict when
    // the child started its import.
    return u"上次的「匯入資料」（"_s + s.shownTime() +
           u" 開始）沒有完成，資料可能只處理了一部分。要還原到「匯入資料」之前的資料嗎?"_s;
}

} // namespace

class TestRecovery : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void killedImportIsGivenBack_data();
    void killedImportIsGivenBack();
    void keepingTheDataIsRecorded();

private:
    // Runs the import in a child that kills itself; returns the folder's snapshot of it.
    Snapshot killImport(const QString &appDir, int killAt);
};

Snapshot TestRecovery::killImport(const QString &appDir, int killAt)
{
    QProcess child;
    // The child's output appears among the test's own, which shows why an import ended early.
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {u"--import-and-die"_s, appDir, QString::number(killAt)});
    if (!child.waitForFinished(300000))
        qFatal("the importing child did not end");
    // A death by signal is reported as CrashExit. A normal exit would mean the import ran to its
    // end, and the checks that follow would prove nothing.
    if (child.exitStatus() != QProcess::CrashExit)
        qFatal("the importing child was not killed");
    const QList<Snapshot> snapshots = Snapshots(QDir(appDir).filePath(u"data"_s)).list();
    return snapshots.isEmpty() ? Snapshot{} : snapshots.first();
}

void TestRecovery::killedImportIsGivenBack_data()
{
    // Source rows from 20,000 on carry new ids. The counts therefore fall before any row, among
    // the candidates already present, and twice among the new ones.
    QTest::addColumn<int>("killAt");
    QTest::newRow("before the first row") << 0;
    QTest::newRow("among the known candidates") << 10000;
    QTest::newRow("half way") << 50000;
    QTest::newRow("near the end") << 98000;
}

void TestRecovery::killedImportIsGivenBack()
{
    QFETCH(int, killAt);
    QTemporaryDir tmp;
    const QString appDir = tmp.filePath(u"dorvane"_s);
    prepare(appDir);
    const QByteArray before = candidates(appDir);

    const Snapshot cut = killImport(appDir, killAt);
    QCOMPARE(cut.job, u"匯入資料"_s);
    QVERIFY(JobLog(QDir(appDir).filePath(u"data"_s)).entries().isEmpty()); // never finished
    // With killAt 0 the file may not have been touched yet, so a difference is demanded only for
    // the larger counts.
    if (killAt > 0)
        QVERIFY(candidates(appDir) != before); // killed with rows half written
    QCOMPARE(fileBytes(cut.path + u"/studata1.dbf"_s), before);

    ScriptedDesktop desktop;
    desktop.expectQuestion(question(cut), true);
    startOnce(appDir, desktop);
    VERIFY_DESKTOP(desktop);
    QCOMPARE(desktop.questions.first().title, u"訊息視窗"_s);
    QCOMPARE(desktop.messageTexts(),
             QStringList{u"已將 studata1（20000 筆）還原為「匯入資料」之前（"_s + cut.shownTime() +
                         u"）的資料。"_s});
    QCOMPARE(candidates(appDir), before);

    // Settled: the next start asks nothing (an unscripted question would fail the test).
    ScriptedDesktop again;
    startOnce(appDir, again);
    VERIFY_DESKTOP(again);
    QVERIFY(again.questions.isEmpty());
    const QList<LogEntry> log = JobLog(QDir(appDir).filePath(u"data"_s)).entries();
    // Going back adds two entries: one for the job 還原前, and after it one for the import, tied to
    // its snapshot by name.
    QCOMPARE(log.size(), 2);
    QCOMPARE(log.at(0).job, u"還原前"_s);
    QCOMPARE(log.at(1).snapshot, cut.name);
    QCOMPARE(log.at(1).result, u"沒有完成，已還原到之前的資料"_s);
}

void TestRecovery::keepingTheDataIsRecorded()
{
    QTemporaryDir tmp;
    const QString appDir = tmp.filePath(u"dorvane"_s);
    prepare(appDir);
    const Snapshot cut = killImport(appDir, 50000);
    // The half-imported file is the reference here, since answering no must leave exactly these
    // bytes.
    const QByteArray afterKill = candidates(appDir);

    ScriptedDesktop desktop;
    desktop.expectQuestion(question(cut), false);
    startOnce(appDir, desktop);
    VERIFY_DESKTOP(desktop);
    QVERIFY(desktop.messages.isEmpty());
    QCOMPARE(candidates(appDir), afterKill);
    const QList<LogEntry> log = JobLog(QDir(appDir).filePath(u"data"_s)).entries();
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().snapshot, cut.name);
    QCOMPARE(log.first().result, u"沒有完成，保留目前的資料"_s);
    // The log keeps whole seconds while the snapshot time has milliseconds, so these are taken off
    // first: 10:15:30.250 is compared as 10:15:30.000.
    QCOMPARE(log.first().start, cut.time.addMSecs(-cut.time.time().msec()));

    // Nothing is scripted for this start, so a no has to settle the matter just as a yes does.
    ScriptedDesktop again;
    startOnce(appDir, again);
    VERIFY_DESKTOP(again);
}

int main(int argc, char **argv)
{
    // Decided before any application object is made, because a process may hold only one. The
    // child needs no windows and gets a QCoreApplication.
    if (argc == 4 && qstrcmp(argv[1], "--import-and-die") == 0) {
        QCoreApplication app(argc, argv);
        return importAndDie(QString::fromLocal8Bit(argv[2]), QByteArray(argv[3]).toInt());
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    TestRecovery test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_recovery.moc"
