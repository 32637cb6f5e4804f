// The table layer on demo data of 1,000 to 1,000,000 candidates: opening with every tag,
// scans, seeks, appends, packing, and the peak memory against the file size. The count under a
// condition runs beside the same count in an in-memory SQLite table of the same rows with an
// index for each tag, and reports the ratio of the two times.
//
//   build/bin/bench_table [--benchmark_filter=...]
//
// The data folders are made once per size, in a child process so that the generator's memory
// does not count against the tables; peak memory is measured in a fresh process per case.

#include "bench/support/demofolder.h"
#include "bench/support/nativetable.h"
#include "data/database.h"
#include "data/error.h"
#include "data/rowmatch.h"
#include "data/schema.h"
#include "data/table.h"
#include "tools/demodata.h"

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

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

QString g_self;

// dataDir of a demo folder with n candidates, certified (every field filled).
QString dataFor(int n)
{
    static std::map<int, QString> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    const QString dir = workDir().filePath(u"demo"_s + QString::number(n) + u"/data"_s);
    makeDemoApart(dir, demoOptions(n, demo::Stage::Certified));
    made[n] = dir;
    return dir;
}

QString candidates(int n)
{
    return dataFor(n) + u"/studata1.dbf"_s;
}

const TableDef &candidateDef()
{
    return *findTableDef(u"studata1"_s);
}

double fileMb(const QString &path)
{
    return QFileInfo(path).size() / (1024.0 * 1024.0);
}

// A private copy of the candidate file that an operation may change.
QString scratchCopy(int n)
{
    const QString path = workDir().filePath(u"scratch.dbf"_s);
    QFile::remove(path);
    QFile::copy(candidates(n), path);
    return path;
}

void sizes(benchmark::internal::Benchmark *b)
{
    b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

void BM_OpenWithAllTags(benchmark::State &state)
{
    const QString path = candidates(int(state.range(0)));
    for (auto _ : state) {
        std::unique_ptr<Table> t = Table::open(path, &candidateDef());
        benchmark::DoNotOptimize(t.get());
    }
    state.counters["file_MB"] = fileMb(path);
    state.counters["tags"] = double(candidateDef().tags.size());
}
BENCHMARK(BM_OpenWithAllTags)->Apply(sizes);

void BM_ScanFilterCount(benchmark::State &state)
{
    std::unique_ptr<Table> t = Table::open(candidates(int(state.range(0))), &candidateDef());
    int found = 0;
    for (auto _ : state) {
        // A statistics screen's kind of question: the qualified of one trade.
        found = t->count(
            [](const Row &r) { return r.integer(u"p_sco") == 1 && r.str(u"p_kindno") == u"08"_s; });
        benchmark::DoNotOptimize(found);
    }
    state.counters["found"] = found;
}
BENCHMARK(BM_ScanFilterCount)->Apply(sizes);

// The candidate table as a native SQLite table in memory: the same rows and columns (text
// without its padding, numbers as INTEGER or REAL, NULL when blank, dates as 'YYYY-MM-DD'),
// and an index for each tag on the same fields.
class NativeCopy
{
public:
    explicit NativeCopy(const Table &t)
    {
        sqlite3_open(":memory:", &m_db);
        bench::copyIntoSqlite(m_db, t, u"studata1"_s);
        for (const TagDef &tag : candidateDef().tags) {
            exec(u"CREATE INDEX tag_"_s + tag.name + u" ON studata1 ("_s +
                 tag.fields.join(u", "_s) + u")"_s);
        }
        exec(u"ANALYZE"_s);
    }
    ~NativeCopy()
    {
        sqlite3_finalize(m_query);
        sqlite3_close(m_db);
    }

    // A SELECT that gives one number, compiled once and run by scalar().
    void prepare(const QString &statement)
    {
        const QByteArray sql = statement.toUtf8();
        sqlite3_prepare_v2(m_db, sql.constData(), -1, &m_query, nullptr);
    }
    qint64 scalar()
    {
        qint64 v = -1;
        if (sqlite3_step(m_query) == SQLITE_ROW)
            v = sqlite3_column_int64(m_query, 0);
        sqlite3_reset(m_query);
        return v;
    }

private:
    void exec(const QString &statement) { bench::execOrExit(m_db, statement); }

    sqlite3 *m_db = nullptr;
    sqlite3_stmt *m_query = nullptr;
};

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The qualified of one trade, counted by a condition over field handles and by SQLite's
// COUNT(*) on the same rows, one after the other in every iteration.
void BM_FilterCountVsSqlite(benchmark::State &state)
{
    std::unique_ptr<Table> t = Table::open(candidates(int(state.range(0))), &candidateDef());
    NativeCopy native(*t);
    const FieldRef sco = t->ref(u"p_sco");
    const FieldRef kind = t->ref(u"p_kindno");
    native.prepare(u"SELECT COUNT(*) FROM studata1 WHERE p_sco = 1 AND p_kindno = '08'"_s);
    int found = 0;
    qint64 sqliteFound = 0;
    double ours = 0, theirs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        found = t->count(RowMatch(*t).equals(sco, 1).equals(kind, u"08"));
        const double mine = secondsSince(start);
        const auto then = std::chrono::steady_clock::now();
        sqliteFound = native.scalar();
        theirs += secondsSince(then);
        ours += mine;
        state.SetIterationTime(mine);
    }
    if (sqliteFound != found)
        state.SkipWithError("the two counts differ");
    state.counters["found"] = found;
    state.counters["sqlite_ms"] = theirs * 1000 / double(state.iterations());
    state.counters["x_sqlite"] = ours / theirs;
}
BENCHMARK(BM_FilterCountVsSqlite)->Apply(sizes)->UseManualTime();

void BM_FilterThenWalkInOrder(benchmark::State &state)
{
    std::unique_ptr<Table> t = Table::open(candidates(int(state.range(0))), &candidateDef());
    t->setOrder(u"excelprn"_s);
    int rows = 0;
    for (auto _ : state) {
        t->setFilter([](const Row &r) { return r.integer(u"senior") == 1; });
        rows = 0;
        for (bool ok = t->top(); ok; ok = t->next())
            ++rows;
        t->clearFilter();
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_FilterThenWalkInOrder)->Apply(sizes);

void BM_Seek(benchmark::State &state)
{
    std::unique_ptr<Table> t = Table::open(candidates(int(state.range(0))), &candidateDef());
    QStringList keys, names;
    const int step = std::max(1, t->recordCount() / 1000);
    for (int rec = 1; rec <= t->recordCount(); rec += step) {
        keys << t->rowAt(rec).str(u"regno");
        names << t->rowAt(rec).str(u"p_name");
    }
    qsizetype i = 0;
    for (auto _ : state) {
        t->setOrder(u"regno"_s);
        bool a = t->seek(keys.at(i % keys.size()));
        t->setOrder(u"p_name"_s);
        bool b = t->seek(names.at(i % names.size()));
        benchmark::DoNotOptimize(a && b);
        ++i;
    }
    state.SetItemsProcessed(state.iterations() * 2);
}
BENCHMARK(BM_Seek)->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMicrosecond);

void appendRows(Table &t, int rows)
{
    WriteBatch batch(t);
    for (int i = 0; i < rows; ++i) {
        t.appendBlank();
        t.setStr(u"regno", u"3"_s + QString::number(i % 1000000).rightJustified(6, u'0'));
        t.setStr(u"p_name", u"測試考生"_s);
        t.setStr(u"p_id", u"A1"_s + QString::number(i).rightJustified(8, u'0'));
        t.setStr(u"p_kindno", u"08"_s);
        t.setStr(u"p_schno", u"01"_s);
        t.setNum(u"p_012", 4);
    }
}

// The same rows written through field handles looked up once.
void appendRowsByHandle(Table &t, int rows)
{
    const FieldRef regno = t.ref(u"regno"), name = t.ref(u"p_name"), id = t.ref(u"p_id"),
                   kind = t.ref(u"p_kindno"), school = t.ref(u"p_schno"), type = t.ref(u"p_012");
    WriteBatch batch(t);
    for (int i = 0; i < rows; ++i) {
        t.appendBlank();
        t.setStr(regno, u"3"_s + QString::number(i % 1000000).rightJustified(6, u'0'));
        t.setStr(name, u"測試考生"_s);
        t.setStr(id, u"A1"_s + QString::number(i).rightJustified(8, u'0'));
        t.setStr(kind, u"08"_s);
        t.setStr(school, u"01"_s);
        t.setNum(type, 4);
    }
}

void BM_Append100kByHandle(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Table> t = Table::open(scratchCopy(n), &candidateDef());
        state.ResumeTiming();
        appendRowsByHandle(*t, 100000);
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Append100kByHandle)->Apply(sizes)->Iterations(2);

void BM_Append100k(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Table> t = Table::open(scratchCopy(n), &candidateDef());
        state.ResumeTiming();
        appendRows(*t, 100000);
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Append100k)->Apply(sizes)->Iterations(2);

void BM_PackTenPercentDeleted(benchmark::State &state)
{
    const int n = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<Table> t = Table::open(scratchCopy(n), &candidateDef());
        t->deleteWhere([](const Row &r) { return r.recno() % 10 == 0; });
        state.ResumeTiming();
        t->pack();
        state.PauseTiming();
        t.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PackTenPercentDeleted)->Apply(sizes)->Iterations(2);

// Peak memory of a fresh process that does one thing, against the file's size.
long measureInChild(const QString &what, const QString &path)
{
    QProcess p;
    p.start(g_self, {u"--measure"_s, what, path});
    p.waitForFinished(-1);
    return QString::fromLatin1(p.readAllStandardOutput()).trimmed().toLong();
}

void BM_PeakMemory(benchmark::State &state)
{
    const int n = int(state.range(0));
    const QString path = candidates(n);
    long baseline = 0, open = 0, pack = 0, append = 0;
    for (auto _ : state) {
        baseline = measureInChild(u"nothing"_s, path);
        open = measureInChild(u"open"_s, path);
        pack = measureInChild(u"pack"_s, scratchCopy(n));
        append = measureInChild(u"append"_s, scratchCopy(n));
    }
    const double file = fileMb(path);
    state.counters["file_MB"] = file;
    state.counters["base_MB"] = baseline / 1024.0;
    state.counters["open_MB"] = (open - baseline) / 1024.0;
    state.counters["pack_MB"] = (pack - baseline) / 1024.0;
    state.counters["append_MB"] = (append - baseline) / 1024.0;
    state.counters["open_x_file"] = (open - baseline) / 1024.0 / file;
    state.counters["pack_x_file"] = (pack - baseline) / 1024.0 / file;
}
BENCHMARK(BM_PeakMemory)->Apply(sizes)->Iterations(1);

int measure(const QString &what, const QString &path)
{
    if (what == u"open"_s) {
        std::unique_ptr<Table> t = Table::open(path, &candidateDef());
        benchmark::DoNotOptimize(t.get());
    } else if (what == u"pack"_s) {
        std::unique_ptr<Table> t = Table::open(path, &candidateDef());
        t->deleteWhere([](const Row &r) { return r.recno() % 10 == 0; });
        t->pack();
    } else if (what == u"append"_s) {
        std::unique_ptr<Table> t = Table::open(path, &candidateDef());
        appendRows(*t, 100000);
    } else {
        // Only the libraries: what every process has before any table is read.
        benchmark::DoNotOptimize(findTableDef(u"studata1"_s));
    }
    std::printf("%ld\n", peakKiB()); // the peak of this process image
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 4 && std::string(argv[1]) == "--measure")
        return measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    g_self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
