// The candidate import and the HOMEPAGE export at the size of a large exam area and of ten:
// 100,000 and 1,000,000 candidates, and a school file as large of which half are already
// registered. Each runs beside the same logical job on an in-memory SQLite table of the same
// rows with an index for each tag, in the same iteration, and reports the ratio of the times:
// the import beside INSERT ... ON CONFLICT DO UPDATE from a table of the file's rows, the
// HOMEPAGE export beside CREATE TABLE AS SELECT with the code tables joined. The import's peak
// memory is measured in a fresh process, against the candidate file it leaves.
//
//   build-release/bin/bench_import [--benchmark_filter=...]

#include "bench/support/demofolder.h"
#include "bench/support/nativetable.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table.h"
#include "registration/output.h"
#include "registration/txtin1_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

QString g_self;

const QString kSurnames = u"王陳林李張黃吳劉蔡楊許鄭謝郭洪曾邱廖賴周"_s;
const QString kGiven = u"小明美玲志豪淑芬家豪雅婷俊傑怡君建宏佳穎"_s;

// Candidate number i: a stable ID and trade, and the fields a school's file carries.
void fillCandidate(Table &t, int i, bool fromSchoolFile)
{
    const int kind = 1 + i % 20;
    const QString kindNo = QString::number(kind).rightJustified(2, u'0');
    t.setStr(u"p_id", u"A"_s + QString::number(100000000 + i / 2));
    t.setStr(u"p_kindno", kindNo);
    t.setStr(u"regno",
             QString::number(i % 3) + kindNo + QString::number(i % 10000).rightJustified(4, u'0'));
    t.setStr(u"p_name", kSurnames.mid(i % 20, 1) + kGiven.mid((i / 20) % 20, 2));
    t.setDate(u"p_bdate", QDate(2003 + i % 5, 1 + i % 12, 1 + i % 28));
    t.setStr(u"p_add", u"臺北市中正區重慶南路一段"_s + QString::number(1 + i % 300) + u"號"_s);
    t.setStr(u"p_zip", u"100"_s);
    t.setStr(u"p_tel", u"02"_s + QString::number(23000000 + i));
    t.setStr(u"p_schno", QString::number(1 + i % 40).rightJustified(2, u'0'));
    t.setStr(u"p_deptno", QString::number(301 + i % 30));
    t.setStr(u"p_deptname", fromSchoolFile && i % 3 ? QString() : u"資訊科"_s);
    t.setNum(u"p_grade", 1 + i % 3);
    t.setStr(u"p_class", QString(QChar(u'A' + i % 6)));
    if (fromSchoolFile)
        t.setNum(u"p_cor", 1 + i % 5); // older school files carry the division as a number
    else
        t.setStr(u"p_cor", QString(QChar(u'A' + i % 5)));
    t.setNum(u"senior", i % 2);
    t.setNum(u"spc", i % 6);
    t.setNum(u"p_012", 1);
    t.setStr(u"no", QString::number(i % 10000).rightJustified(4, u'0'));
    t.setStr(u"mark", QString());
    if (!fromSchoolFile) {
        t.setNum(u"p_sco1", (i % 201) / 2.0 - (i % 97 == 0 ? 1 : 0));
        t.setNum(u"p_sco2", i % 4);
        t.setNum(u"p_sco", i % 4);
        t.setStr(u"clano", u"01"_s + QString::number(i % 90 + 10));
        t.setNum(u"setno", 1 + i % 50);
    }
}

void fillCodes(Database &db)
{
    auto sch = db.open(u"schno"_s);
    auto dept = db.open(u"deptno"_s);
    auto kind = db.open(u"kind"_s);
    for (int i = 1; i <= 40; ++i) {
        sch->appendBlank();
        sch->setStr(u"no", QString::number(i).rightJustified(2, u'0'));
        sch->setStr(u"name", u"市立第"_s + QString::number(i) + u"高級工業職業學校"_s);
    }
    for (int i = 0; i < 30; ++i) {
        dept->appendBlank();
        dept->setStr(u"dp_no", QString::number(301 + i));
        dept->setStr(u"dp_name", u"資料處理科"_s);
    }
    for (int i = 1; i <= 20; ++i) {
        kind->appendBlank();
        kind->setStr(u"k_no", QString::number(i).rightJustified(2, u'0'));
        kind->setStr(u"k_name", u"電腦軟體應用"_s);
    }
}

// A data folder of n candidates (0 .. n-1) with the code tables, and beside it a school file
// of n rows bringing candidates n/2 .. 3n/2-1; made once per size.
struct Sample
{
    QString dataDir;
    QString source;
};

const Sample &sampleOf(int n)
{
    static std::map<int, Sample> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    const QString base = bench::workDir().filePath(u"sample"_s + QString::number(n));
    Sample s{base + u"/data"_s, base + u"/school.dbf"_s};
    {
        Database db(s.dataDir);
        fillCodes(db);
        auto stu = db.open(u"studata1"_s);
        WriteBatch batch(*stu);
        for (int i = 0; i < n; ++i) {
            stu->appendBlank();
            fillCandidate(*stu, i, false);
        }
    }
    TableDef def = *findTableDef(u"studata1"_s);
    def.name = u"regtemp"_s;
    def.tags.clear();
    def.inDatabase = false;
    for (FieldDef &f : def.fields)
        if (f.name == u"p_cor"_s)
            f = FieldDef{u"p_cor"_s, 'N', 2, 0};
    {
        auto src = Table::create(s.source, def);
        WriteBatch batch(*src);
        for (int i = n / 2; i < n / 2 + n; ++i) {
            src->appendBlank();
            fillCandidate(*src, i, true);
        }
    }
    return made.emplace(n, s).first->second;
}

// A fresh copy of the sample's data folder, for a job that changes it.
QString copyOfData(const Sample &s, const QString &into)
{
    const QString dir = QDir(into).filePath(u"data"_s);
    QDir().mkpath(dir);
    for (const QFileInfo &f : QDir(s.dataDir).entryInfoList(QDir::Files))
        QFile::copy(f.absoluteFilePath(), QDir(dir).filePath(f.fileName()));
    return dir;
}

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Tables as native SQLite tables in one in-memory database: the same rows and columns (text
// without its padding, numbers as INTEGER or REAL, NULL when blank, dates as 'YYYY-MM-DD').
class Native
{
public:
    Native() { sqlite3_open(":memory:", &m_db); }
    ~Native() { sqlite3_close(m_db); }

    void load(const Table &t, const QString &name) { bench::copyIntoSqlite(m_db, t, name); }

    // An index for each tag of the table's definition on the same fields; the one of `unique`
    // unique, as an upsert needs its conflict target to be.
    void indexTags(const QString &table, const QString &unique = {})
    {
        for (const TagDef &tag : findTableDef(table)->tags) {
            exec((tag.name == unique ? u"CREATE UNIQUE INDEX tag_"_s : u"CREATE INDEX tag_"_s) +
                 table + u"_"_s + tag.name + u" ON "_s + table + u" ("_s +
                 tag.fields.join(u", "_s) + u")"_s);
        }
    }

    void exec(const QString &statement) { bench::execOrExit(m_db, statement); }

    qint64 scalar(const QString &statement)
    {
        sqlite3_stmt *q = nullptr;
        sqlite3_prepare_v2(m_db, statement.toUtf8().constData(), -1, &q, nullptr);
        qint64 v = -1;
        if (sqlite3_step(q) == SQLITE_ROW)
            v = sqlite3_column_int64(q, 0);
        sqlite3_finalize(q);
        return v;
    }

private:
    sqlite3 *m_db = nullptr;
};

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime();
}

// The columns an import with the default options writes, division and all.
const QStringList &importedColumns()
{
    static const QStringList list = {
        u"regno"_s,    u"p_name"_s,  u"p_bdate"_s,    u"p_add"_s, u"p_zip"_s, u"p_tel"_s,
        u"p_deptno"_s, u"p_grade"_s, u"p_class"_s,    u"p_cor"_s, u"p_012"_s, u"no"_s,
        u"p_schno"_s,  u"senior"_s,  u"p_deptname"_s, u"spc"_s,   u"mark"_s};
    return list;
}

QString upsert()
{
    QStringList select, set;
    for (const QString &c : importedColumns()) {
        select << (c == u"p_cor"_s ? u"char(p_cor + 64)"_s : c);
        set << c + u" = excluded."_s + c;
    }
    return u"INSERT INTO studata1 (p_id, p_kindno, "_s + importedColumns().join(u", "_s) +
           u") SELECT upper(p_id), p_kindno, "_s + select.join(u", "_s) +
           u" FROM regtemp WHERE true ON CONFLICT (p_id, p_kindno) DO UPDATE SET "_s +
           set.join(u", "_s);
}

void BM_ImportVsSqlite(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Sample &s = sampleOf(n);
    Native native;
    {
        Database db(s.dataDir);
        native.load(*db.open(u"studata1"_s), u"studata1"_s);
        native.load(*Database::openFile(s.source), u"regtemp"_s);
        native.indexTags(u"studata1"_s, u"p_idkd"_s);
    }
    const QString statement = upsert();
    double ours = 0, theirs = 0, opened = 0, checking = 0, snapshot = 0;
    qint64 sqliteRows = 0;
    registration::ImportResult result;
    for (auto _ : state) {
        QTemporaryDir tmp;
        auto db = std::make_unique<Database>(copyOfData(s, tmp.path()));
        auto source = Database::openFile(s.source);
        // Open, as SQLite's table is loaded and indexed before its clock starts; the time to
        // open it is told apart.
        const auto opening = std::chrono::steady_clock::now();
        db->open(u"studata1"_s);
        opened += secondsSince(opening);
        const auto start = std::chrono::steady_clock::now();
        // The phases from the progress the job reports: checking every row, the snapshot
        // (from the last row checked to the first written), writing.
        double lastCheck = 0, firstWrite = -1;
        result =
            registration::importCandidates(*db, *source, {}, [&](int, int, const QString &status) {
                if (status.startsWith(u"檢查"_s))
                    lastCheck = secondsSince(start);
                else if (firstWrite < 0 && status.startsWith(u"轉入"_s))
                    firstWrite = secondsSince(start);
            });
        const double mine = secondsSince(start);
        checking += lastCheck;
        snapshot += firstWrite - lastCheck;
        source.reset();
        db.reset();

        native.exec(u"BEGIN"_s);
        const auto then = std::chrono::steady_clock::now();
        native.exec(statement);
        theirs += secondsSince(then);
        sqliteRows = native.scalar(u"SELECT COUNT(*) FROM studata1"_s);
        native.exec(u"ROLLBACK"_s);
        ours += mine;
        state.SetIterationTime(mine);
    }
    if (result.rows != n || result.added != n / 2 || sqliteRows != n + n / 2)
        state.SkipWithError("wrong counts");
    state.counters["open_ms"] = opened * 1000 / double(state.iterations());
    state.counters["check_ms"] = checking * 1000 / double(state.iterations());
    state.counters["snapshot_ms"] = snapshot * 1000 / double(state.iterations());
    state.counters["sqlite_ms"] = theirs * 1000 / double(state.iterations());
    state.counters["x_sqlite"] = ours / theirs;
}
BENCHMARK(BM_ImportVsSqlite)->Apply(sizes)->Iterations(2);

QString homepageSelect()
{
    return uR"(CREATE TABLE homepage AS SELECT s.regno, s.p_name, s.p_id,
  CAST(substr(s.p_bdate, 1, 4) AS INTEGER) - 1911 AS p_yy, substr(s.p_bdate, 6, 2) AS p_mm,
  substr(s.p_bdate, 9, 2) AS p_dd,
  coalesce(sc.name, '') ||
    coalesce(CASE WHEN trim(coalesce(s.p_deptno, '')) = '' THEN s.p_deptname ELSE d.dp_name END, '') ||
    CASE s.p_grade WHEN 1 THEN '一' WHEN 2 THEN '二' WHEN 3 THEN '三' ELSE '' END ||
    coalesce(s.p_class, '') AS p_schname,
  k.k_name AS p_kindname,
  CASE WHEN substr(s.regno, 1, 1) = '2' THEN '免學科' WHEN s.p_sco1 < 0 THEN '缺考'
       WHEN s.p_sco1 <> round(s.p_sco1) THEN printf('%4.1f', s.p_sco1)
       ELSE printf('%3d', CAST(s.p_sco1 AS INTEGER)) END AS p_sco1,
  CASE WHEN substr(s.regno, 1, 1) = '1' THEN '免術科' WHEN s.p_sco2 = 1 THEN '及格'
       WHEN s.p_sco2 = 2 THEN '不及格' WHEN s.p_sco2 = 3 THEN '缺考' ELSE '尚未測驗' END AS p_sco2,
  CASE s.p_sco WHEN 1 THEN '合格' WHEN 2 THEN '不合格' WHEN 3 THEN '缺考' ELSE '尚未評定' END AS p_sco,
  s.clano, s.setno
FROM studata1 s LEFT JOIN schno sc ON sc.no = s.p_schno LEFT JOIN deptno d ON d.dp_no = s.p_deptno
  LEFT JOIN kind k ON k.k_no = s.p_kindno ORDER BY s.regno)"_s;
}

void BM_HomepageVsSqlite(benchmark::State &state)
{
    const int n = int(state.range(0));
    const Sample &s = sampleOf(n);
    Database db(s.dataDir);
    Native native;
    for (const QString &t : {u"studata1"_s, u"schno"_s, u"deptno"_s, u"kind"_s}) {
        native.load(*db.open(t), t);
        native.indexTags(t);
    }
    QTemporaryDir tmp;
    bench::QuietDesktop desktop{false};
    auto stu = db.openExclusive(u"studata1"_s);
    registration::OutputOptions options;
    options.name = QDir(tmp.path()).filePath(u"HOME"_s);
    options.format = registration::OutputFormat::Homepage;
    const QString statement = homepageSelect();
    double ours = 0, theirs = 0;
    qint64 sqliteRows = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        registration::exportCandidateFile(db, desktop, *stu, options);
        const double mine = secondsSince(start);
        const auto then = std::chrono::steady_clock::now();
        native.exec(statement);
        theirs += secondsSince(then);
        sqliteRows = native.scalar(u"SELECT COUNT(*) FROM homepage"_s);
        native.exec(u"DROP TABLE homepage"_s);
        ours += mine;
        state.SetIterationTime(mine);
    }
    if (sqliteRows != n || Table::open(options.name + u".dbf"_s)->recordCount() != n)
        state.SkipWithError("wrong counts");
    state.counters["sqlite_ms"] = theirs * 1000 / double(state.iterations());
    state.counters["x_sqlite"] = ours / theirs;
}
BENCHMARK(BM_HomepageVsSqlite)->Apply(sizes)->Iterations(3);

void BM_DbfExport(benchmark::State &state)
{
    const Sample &s = sampleOf(int(state.range(0)));
    Database db(s.dataDir);
    QTemporaryDir tmp;
    bench::QuietDesktop desktop{false};
    auto stu = db.openExclusive(u"studata1"_s);
    registration::OutputOptions options;
    options.name = QDir(tmp.path()).filePath(u"DATA1"_s);
    for (auto _ : state)
        registration::exportCandidateFile(db, desktop, *stu, options);
}
BENCHMARK(BM_DbfExport)->Arg(100000)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Peak memory of a fresh process: only the libraries, or one import of the sample.
long measureInChild(const QStringList &args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(g_self, QStringList{u"--measure"_s} + args);
    p.waitForFinished(-1);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLong();
}

void BM_ImportPeakMemory(benchmark::State &state)
{
    const Sample &s = sampleOf(int(state.range(0)));
    long baseline = 0, import = 0;
    double file = 0;
    for (auto _ : state) {
        QTemporaryDir tmp;
        const QString data = copyOfData(s, tmp.path());
        baseline = measureInChild({u"nothing"_s});
        import = measureInChild({data, s.source});
        file = QFileInfo(data + u"/studata1.dbf"_s).size() / (1024.0 * 1024.0);
    }
    state.counters["file_MB"] = file;
    state.counters["source_MB"] = QFileInfo(s.source).size() / (1024.0 * 1024.0);
    state.counters["base_MB"] = baseline / 1024.0;
    state.counters["import_MB"] = (import - baseline) / 1024.0;
    state.counters["import_x_file"] = (import - baseline) / 1024.0 / file;
}
BENCHMARK(BM_ImportPeakMemory)->Arg(100000)->Arg(1000000)->Iterations(1);

int measure(const QStringList &args)
{
    if (args.size() == 2) {
        Database db(args.at(0));
        auto source = Database::openFile(args.at(1));
        registration::importCandidates(db, *source, {});
    } else {
        benchmark::DoNotOptimize(findTableDef(u"studata1"_s));
    }
    // The peak of this process image (VmHWM starts afresh with it, unlike ru_maxrss).
    QFile status(u"/proc/self/status"_s);
    long peak = -1;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = line.mid(6).trimmed().split(' ').first().toLong();
    }
    std::printf("%ld\n", peak); // KiB
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc >= 3 && std::string(argv[1]) == "--measure") {
        QStringList args;
        for (int i = 2; i < argc; ++i)
            args << QString::fromLocal8Bit(argv[i]);
        return measure(args);
    }
    g_self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
