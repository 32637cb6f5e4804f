// The copies kept before bulk steps, the job log, and putting a copy back.

#include "common/snapshots.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "registration/studata_jobs.h"
#include "registration/txtin1_job.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

#include <csignal>

#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;

namespace {

// Candidate i gets regno 00100 plus i in two digits and p_id A1234567 plus the same two digits, so
// i = 1 yields 0010001 and A123456701. Other tests lean on these values: the import in
// tidyUpsLogNoIdOrName finds an existing person by that id, and the punctuation in p_tel gives the
// telephone tidy-up something to change in every row.
void addPeople(Database &db, int n)
{
    auto stu = db.open(u"studata1"_s);
    for (int i = 1; i <= n; ++i) {
        addCandidate(*stu, {{u"regno"_s, u"00100%1"_s.arg(i, 2, 10, QChar(u'0'))},
                            {u"p_name"_s, u"王小明"_s},
                            {u"p_id"_s, u"A1234567%1"_s.arg(i, 2, 10, QChar(u'0'))},
                            {u"p_tel"_s, u"(02)2345-678%1"_s.arg(i % 10)},
                            {u"p_kindno"_s, u"01"_s}});
    }
}

// A log that cannot be opened reads as no lines, so a test may ask for an empty log before the
// first step has been written.
QStringList logLines(const QString &dataDir)
{
    QFile f(JobLog(dataDir).path());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // The newline that closes the last entry would otherwise yield an extra empty string and upset
    // the counts of lines.
    return QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts);
}

// Replaces whatever the file held, since WriteOnly truncates. QVERIFY returns from this helper
// alone: the test is marked failed, yet its caller runs on.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Files bigger than this cannot be written by the process for as long as it lives, as on a
// disk that is full.
class FileSizeLimit
{
public:
    // Lowers the soft limit and leaves the hard one as it was, because a process may raise its
    // soft limit again up to the hard one. That is what lets the destructor undo this.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &m_old);
        // By default SIGXFSZ ends the process at the first write past the limit. Ignored, the
        // write fails with an error instead, which the code under test can report.
        m_handler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lower = m_old;
        lower.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lower);
    }
    // The old limit returns before the old handler, so there is no moment when the low limit is in
    // force and the signal could end the process.
    ~FileSizeLimit()
    {
        setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_handler);
    }

private:
    // Keeps both the soft and the hard limit as they stood before construction, to be written back
    // unchanged.
    rlimit m_old{};
    void (*m_handler)(int) = nullptr;
};

} // namespace

// Qt Test runs these slots in the order they are declared and calls a slot once for each row of
// its _data partner. Every test makes a TestApp of its own, and the exact counts of log lines and
// copies depend on starting from a folder without either.
class TestSnapshots : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void stepKeepsCopiesAndLogsOneLine();
    void cleanLeavesOutIdsAndNames_data();
    void cleanLeavesOutIdsAndNames();
    void tidyUpsLogNoIdOrName();
    void stepLeftByAnExceptionIsLoggedFailed();
    void stepWithoutLineIsCutOff();
    void beyondThirtyTheOldestGo();
    void snapshotThatCannotBeWrittenStopsTheImport();
    void restoreGivesBackTheFiles();
    void damagedSnapshotChangesNothing_data();
    void damagedSnapshotChangesNothing();
};

// Follows one step from begin() to finish(): first the copy and its manifest, while the log is
// still empty, then the single log line that marks the step as done.
void TestSnapshots::stepKeepsCopiesAndLogsOneLine()
{
    TestApp app;
    addPeople(app.db(), 3);
    const QString data = app.db().dataDir();
    // A code-page file beside kind.dbf belongs to that table, so the copy has to take both files.
    writeBytes(data + u"/kind.cpg"_s, "950");
    auto stu = app.db().open(u"studata1"_s);
    stu->go(2);
    stu->deleteRow();
    // Read after the deletion, so the copy must match a file that still contains the deleted
    // record, although the row count below leaves it out.
    const QByteArray before = fileBytes(stu->path());

    BulkStep step(app.db());
    // Kind is written with a capital on purpose: the snapshot lists the table as kind. The table
    // paid has no file here and must be recorded as absent, not refused.
    step.begin(u"電話整理"_s, {u"studata1"_s, u"Kind"_s, u"paid"_s});
    const Snapshot &s = step.snapshot();
    QVERIFY2(QRegularExpression(u"^\\d{8}-\\d{6}-電話整理$"_s).match(s.name).hasMatch(),
             qPrintable(s.name));
    QCOMPARE(s.path, data + u"/snapshots/"_s + s.name);
    QCOMPARE(s.tableNames(), (QStringList{u"studata1"_s, u"kind"_s, u"paid"_s}));
    QCOMPARE(s.tables.at(0).files, QStringList{u"studata1.dbf"_s});
    QCOMPARE(s.tables.at(0).rows, 2); // the deleted row does not count
    QCOMPARE(s.tables.at(1).files, (QStringList{u"kind.dbf"_s, u"kind.cpg"_s}));
    QVERIFY(s.tables.at(2).absent); // no fee file in this folder
    QCOMPARE(fileBytes(s.path + u"/studata1.dbf"_s), before);
    QCOMPARE(fileBytes(s.path + u"/kind.cpg"_s), QByteArray("950"));
    // The manifest is read back as written, and the step is under way.
    const auto listed = Snapshots(data).find(s.name);
    QVERIFY(listed);
    QCOMPARE(listed->job, u"電話整理"_s);
    QCOMPARE(listed->time, s.time);
    // A copy without a log line is what marks a step as interrupted, so a step that is merely
    // still running is listed as well.
    QCOMPARE(interruptedSteps(data).size(), 1);
    QVERIFY(logLines(data).isEmpty());

    step.finish(2);
    const QStringList lines = logLines(data);
    QCOMPARE(lines.size(), 1);
    const QStringList fields = lines.first().split(u'\t');
    // The six tab-separated fields are the time, one field this test leaves unchecked, the job,
    // the tables, the result and the name of the snapshot.
    QCOMPARE(fields.size(), 6);
    // The year has three digits and begins with 1, so a time written with a four-digit year such
    // as 2024 would not match.
    QVERIFY2(QRegularExpression(u"^1\\d\\d/\\d\\d/\\d\\d \\d\\d:\\d\\d:\\d\\d$"_s)
                 .match(fields.at(0))
                 .hasMatch(),
             qPrintable(fields.at(0)));
    QCOMPARE(fields.mid(2),
             (QStringList{u"電話整理"_s, u"studata1,kind,paid"_s, u"完成，變更 2 筆"_s, s.name}));
    QVERIFY(interruptedSteps(data).isEmpty());
}

// Each row pairs a message given to fail() with the text expected in the log after the prefix 失敗：.
void TestSnapshots::cleanLeavesOutIdsAndNames_data()
{
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("logged");
    // Whatever stands between 「 and 」 is replaced, both times it occurs, while the brackets and
    // the field name p_name stay to show where the trouble was.
    QTest::newRow("quoted value") << u"第 3 筆的 p_name 欄位「王小明」有 Big5 無法表示的字「𠀋」"_s
                                  << u"第 3 筆的 p_name 欄位「…」有 Big5 無法表示的字「…」"_s;
    // One letter and nine digits count as an id, in capitals or lower case.
    QTest::newRow("national id") << u"A123456789 與 b223456789 重複"_s << u"… 與 … 重複"_s;
    // Two letters and eight digits are masked as well.
    QTest::newRow("resident number") << u"居留證 AB12345678"_s << u"居留證 …"_s;
    // Ten digits without a letter in front are a plain number, and a seven-digit regno may be
    // logged, so neither is masked.
    QTest::newRow("other digits stay")
        << u"共 1234567890 筆，准考證 0010001"_s << u"共 1234567890 筆，准考證 0010001"_s;
    // Tabs separate the fields and newlines the entries, so either one inside a message would
    // break the line apart. Both become blanks.
    QTest::newRow("one line") << u"無法寫入\t檔案\n磁碟已滿"_s << u"無法寫入 檔案 磁碟已滿"_s;
}

// Goes through BulkStep::fail() and reads the log file back, so it checks what really lands on
// disk.
void TestSnapshots::cleanLeavesOutIdsAndNames()
{
    QFETCH(QString, message);
    QFETCH(QString, logged);
    TestApp app;
    BulkStep step(app.db());
    step.begin(u"匯入資料"_s, {u"studata1"_s});
    step.fail(message);
    const QStringList lines = logLines(app.db().dataDir());
    QCOMPARE(lines.size(), 1);
    QCOMPARE(lines.first().split(u'\t').at(4), u"失敗："_s + logged);
}

// Runs three real jobs over the same people, then searches the whole log for pieces of their names
// and ids.
void TestSnapshots::tidyUpsLogNoIdOrName()
{
    TestApp app;
    addPeople(app.db(), 5);
    auto stu = app.db().open(u"studata1"_s);
    registration::tidyTelephones(app.desktop, *stu);
    stu->top();
    // The other four names contain no blank, so removing blanks changes one row, the count
    // expected in the second log line.
    stu->setStr(u"p_name", u"王 小明"_s);
    registration::removeNameBlanks(app.desktop, *stu);
    // An import of the same candidates, changed.
    auto src = makeSource(app.path(u"data1.dbf"_s), candidateColumns(),
                          {{{u"p_id"_s, u"A123456701"_s},
                            {u"p_kindno"_s, u"01"_s},
                            {u"p_name"_s, u"陳大文"_s},
                            {u"p_cor"_s, u"A"_s}}});
    registration::importCandidates(app.db(), *src, {});

    const QStringList lines = logLines(app.db().dataDir());
    QCOMPARE(lines.size(), 3);
    QStringList results;
    // Takes the job, the tables and the result, leaving out the time and the snapshot name, which
    // differ from run to run.
    for (const QString &line : lines)
        results << line.split(u'\t').mid(2, 3).join(u'|');
    QCOMPARE(results, (QStringList{u"電話整理|studata1|完成，變更 5 筆"_s,
                                   u"消除姓名空白|studata1|完成，變更 1 筆"_s,
                                   u"匯入資料|studata1|完成，變更 1 筆"_s}));
    const QString text = lines.join(u'\n');
    // A1234567 is the part shared by the ids of all five people, so one search covers every one of
    // them.
    for (const QString &secret : {u"王"_s, u"小明"_s, u"陳大文"_s, u"A1234567"_s})
        QVERIFY2(!text.contains(secret), qPrintable(secret));
    QVERIFY(interruptedSteps(app.db().dataDir()).isEmpty());
}

// The step is declared inside the try block, so its destructor has run before the log is read.
// Neither finish() nor fail() was called, which leaves the destructor to write the line.
void TestSnapshots::stepLeftByAnExceptionIsLoggedFailed()
{
    TestApp app;
    try {
        BulkStep step(app.db());
        step.begin(u"消除記號"_s, {u"studata1"_s});
        throw Error(Error::WriteFailed, u"磁碟已滿"_s);
    } catch (const Error &) {
    }
    const QStringList lines = logLines(app.db().dataDir());
    QCOMPARE(lines.size(), 1);
    // The wording is fixed: the text of the exception, 磁碟已滿, does not reach the log, since a
    // destructor is not handed the exception.
    QCOMPARE(lines.first().split(u'\t').at(4), u"失敗：作業中途發生錯誤而停止"_s);
    QVERIFY(interruptedSteps(app.db().dataDir()).isEmpty());
}

// Sets three cases side by side: a finished step, a copy with no log line, and a folder with no
// manifest. Only the second may be reported as interrupted.
void TestSnapshots::stepWithoutLineIsCutOff()
{
    TestApp app;
    const QString data = app.db().dataDir();
    BulkStep finished(app.db());
    finished.begin(u"消除記號"_s, {u"studata1"_s});
    finished.finish(0);
    // A step whose program died after its copy: the copy is there, its line never came.
    const Snapshot cut = Snapshots(data).take(u"匯入資料"_s, {u"studata1"_s});
    // A copy cut off itself has no manifest and counts for nothing.
    QVERIFY(QDir(Snapshots(data).folder()).mkdir(u"20200101-000000-匯入資料"_s));

    QList<Snapshot> found = interruptedSteps(data);
    QCOMPARE(found.size(), 1);
    QCOMPARE(found.first().name, cut.name);
    // With false the present data stays as it is. Settling writes the missing log line, and that
    // line is what takes the copy off the interrupted list.
    settleInterrupted(data, cut, false);
    QVERIFY(interruptedSteps(data).isEmpty());
    QCOMPARE(logLines(data).last().split(u'\t').mid(2),
             (QStringList{u"匯入資料"_s, u"studata1"_s, u"沒有完成，保留目前的資料"_s, cut.name}));
    // The next copy clears the folder that has no manifest away.
    Snapshots(data).take(u"電話整理"_s, {u"studata1"_s});
    QVERIFY(!QDir(Snapshots(data).folder()).exists(u"20200101-000000-匯入資料"_s));
}

// Takes two copies more than Snapshots::kept and expects the two oldest to be gone.
void TestSnapshots::beyondThirtyTheOldestGo()
{
    TestApp app;
    addPeople(app.db(), 2);
    const QString data = app.db().dataDir();
    QStringList names;
    for (int i = 0; i < Snapshots::kept + 2; ++i) {
        BulkStep step(app.db());
        step.begin(u"電話整理"_s, {u"studata1"_s});
        step.finish(i);
        names << step.snapshot().name;
    }
    // Several in one second are told apart, in the order they were taken.
    QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
    const QList<Snapshot> kept = Snapshots(data).list();
    QCOMPARE(kept.size(), Snapshots::kept);
    QStringList keptNames;
    for (const Snapshot &s : kept)
        keptNames << s.name;
    // mid(2) drops the two oldest names, and the rest are reversed because list() gives the newest
    // first.
    QStringList newestFirst = names.mid(2);
    std::reverse(newestFirst.begin(), newestFirst.end());
    QCOMPARE(keptNames, newestFirst);
    // Counts the folders on disk too, so a copy that was merely left out of list() would be
    // noticed.
    QCOMPARE(QDir(Snapshots(data).folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(),
             Snapshots::kept);
    // The log outlives the copies: it still has a line for the two steps whose snapshots were
    // removed.
    QCOMPARE(logLines(data).size(), Snapshots::kept + 2);
}

// The copy comes before any change, so when it cannot be written the import must stop with the
// table untouched.
void TestSnapshots::snapshotThatCannotBeWrittenStopsTheImport()
{
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    for (int i = 0; i < 800; ++i)
        addCandidate(*stu, {{u"p_id"_s, u"A1%1"_s.arg(i, 8, 10, QChar(u'0'))},
                            {u"p_kindno"_s, u"01"_s},
                            {u"p_add"_s, u"臺北市中正區重慶南路一段一號"_s}});
    // The file has to be well above the 100000 bytes allowed below, or the copy would fit and
    // nothing would fail.
    QVERIFY(QFileInfo(stu->path()).size() > 150000);
    // This id is that of row i = 1 above (A1 followed by 00000001) with another p_kindno, so an
    // import that went ahead would have an existing candidate to change.
    auto src = makeSource(app.path(u"data1.dbf"_s), candidateColumns(),
                          {{{u"p_id"_s, u"A100000001"_s}, {u"p_kindno"_s, u"02"_s}}});
    const QByteArray before = fileBytes(stu->path());

    QString message;
    {
        // Lives for this block alone, so the limit is lifted again before the checks. If nothing
        // is thrown, message stays empty and the first check fails.
        const FileSizeLimit full(100000);
        try {
            registration::importCandidates(app.db(), *src, {});
        } catch (const Error &e) {
            message = e.message();
        }
    }
    QVERIFY2(message.startsWith(u"無法在「匯入資料」之前保留資料的備份：無法寫入 "_s),
             qPrintable(message));
    QVERIFY2(message.endsWith(u"。這項作業沒有執行，資料沒有變更。"_s), qPrintable(message));
    // Compares the bytes as well as the row count, as a changed field would leave the count at
    // 800.
    QCOMPARE(fileBytes(stu->path()), before);
    QCOMPARE(stu->count(), 800);
    // Nothing is left of the copy, and no step was logged.
    QVERIFY(QDir(Snapshots(app.db().dataDir()).folder())
                .entryList(QDir::Dirs | QDir::NoDotAndDotDot)
                .isEmpty());
    QVERIFY(logLines(app.db().dataDir()).isEmpty());
}

// Changes a row, adds rows, and adds files that were not there, then expects the restore to undo
// all of it, and to keep a copy of the state it replaced.
void TestSnapshots::restoreGivesBackTheFiles()
{
    TestApp app;
    addPeople(app.db(), 4);
    const QString data = app.db().dataDir();
    const QByteArray stuBefore = fileBytes(data + u"/studata1.dbf"_s);
    const QByteArray kindBefore = fileBytes(data + u"/kind.dbf"_s);

    BulkStep step(app.db());
    // reglab has no file yet. Recording it as absent is what later tells the restore to delete the
    // file and not leave it behind.
    step.begin(u"匯入資料"_s, {u"studata1"_s, u"kind"_s, u"reglab"_s});
    {
        // Both handles are released at the end of this block. One still held would be in the way
        // of closeAll() and of the restore.
        auto stu = app.db().open(u"studata1"_s);
        stu->top();
        stu->setStr(u"p_name", u"改過"_s);
        stu->appendBlank();
        auto kind = app.db().open(u"kind"_s);
        kind->appendBlank();
        kind->setStr(u"k_no", u"09"_s);
    }
    // The step made a table and a code-page file that were not there.
    app.db().open(u"reglab"_s);
    writeBytes(data + u"/studata1.cpg"_s, "UTF-8");
    step.finish(2);
    QVERIFY(QFileInfo::exists(data + u"/reglab.dbf"_s));

    // An empty result is required here, since restoreSnapshot() refuses a table that is still in
    // use, as the end of this test shows.
    QVERIFY(app.db().closeAll().isEmpty());
    const Snapshot before = restoreSnapshot(app.db(), step.snapshot());
    QCOMPARE(fileBytes(data + u"/studata1.dbf"_s), stuBefore);
    QCOMPARE(fileBytes(data + u"/kind.dbf"_s), kindBefore);
    // Putting old files back is not enough: a leftover UTF-8 code-page file would have the
    // restored Big5 text read wrongly.
    QVERIFY(!QFileInfo::exists(data + u"/studata1.cpg"_s));
    QVERIFY(!QFileInfo::exists(data + u"/reglab.dbf"_s));
    QCOMPARE(app.db().open(u"studata1"_s)->count(), 4);
    QCOMPARE(app.db().open(u"studata1"_s)->str(u"p_name"), u"王小明"_s);

    // What was there before the restore is kept too, and the restore is a logged step.
    QCOMPARE(before.job, u"還原前"_s);
    // The four people and the blank row added by the step, so this copy was taken before the files
    // were replaced.
    QCOMPARE(before.tables.at(0).rows, 5);
    QCOMPARE(before.tables.at(0).files, (QStringList{u"studata1.dbf"_s, u"studata1.cpg"_s}));
    const QStringList fields = logLines(data).last().split(u'\t');
    // The result names the snapshot that was put back, and the last field names the copy taken
    // just before, so the restore can itself be undone.
    QCOMPARE(fields.mid(2),
             (QStringList{u"還原前"_s, u"studata1,kind,reglab"_s,
                          u"完成，變更 4 筆；還原 "_s + step.snapshot().name, before.name}));

    // A table somebody holds is not replaced under him.
    auto held = app.db().open(u"studata1"_s);
    try {
        restoreSnapshot(app.db(), before);
        QFAIL("a held table was replaced");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::InUse);
        QCOMPARE(e.message(), u"資料表 studata1 仍在使用中，無法還原；請先關閉使用它的畫面。"_s);
    }
}

// The two rows need different checks: a changed byte leaves the file present at its full size,
// while a removed file is simply missing.
void TestSnapshots::damagedSnapshotChangesNothing_data()
{
    QTest::addColumn<bool>("remove");
    QTest::newRow("a byte changed") << false;
    QTest::newRow("a file gone") << true;
}

void TestSnapshots::damagedSnapshotChangesNothing()
{
    QFETCH(bool, remove);
    TestApp app;
    addPeople(app.db(), 3);
    const QString data = app.db().dataDir();
    // take() makes a copy without a step, so the log stays empty and any line found at the end
    // would come from the refused restore.
    const Snapshot s = Snapshots(data).take(u"電話整理"_s, {u"kind"_s, u"studata1"_s});
    // Makes the live table differ from the copy, so a restore that went ahead would show in the
    // comparison of bytes below.
    app.db().open(u"studata1"_s)->appendBlank();
    const QString copy = s.path + u"/studata1.dbf"_s;
    if (remove) {
        QVERIFY(QFile::remove(copy));
    } else {
        QByteArray bytes = fileBytes(copy);
        // Flips one bit in the middle of the file and keeps its length, so a check of the size
        // alone would not find it.
        bytes[bytes.size() / 2] = char(bytes.at(bytes.size() / 2) ^ 0x20);
        writeBytes(copy, bytes);
    }
    const QByteArray now = fileBytes(data + u"/studata1.dbf"_s);
    const int snapshots = int(Snapshots(data).list().size());

    app.db().closeAll();
    try {
        restoreSnapshot(app.db(), s);
        QFAIL("a damaged snapshot was restored");
    } catch (const Error &e) {
        QCOMPARE(e.message(),
                 remove ? u"備份資料 "_s + s.name +
                              u" 缺少檔案 studata1.dbf，無法還原；目前的資料沒有變更。"_s
                        : u"備份資料 "_s + s.name +
                              u" 的檔案 studata1.dbf 已損壞，無法還原；目前的資料沒有變更。"_s);
    }
    QCOMPARE(fileBytes(data + u"/studata1.dbf"_s), now);
    // The refusal comes before the usual copy of the present data, so the number of snapshots has
    // not grown either.
    QCOMPARE(Snapshots(data).list().size(), snapshots);
    QVERIFY(logLines(data).isEmpty());
}

QTEST_MAIN(TestSnapshots)
#include "tst_snapshots.moc"
