// The safety net on a demo folder of 100,000 certified candidates: the snapshot a bulk step
// takes of the candidates and the code tables, putting it back, and reorganising every table.
//
//   build/bin/bench_snapshots [--benchmark_filter=...]

#include "bench/support/demofolder.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/error.h"
#include "data/schema.h"
#include "data/table.h"
#include "tools/demodata.h"
#include "utilities/pack.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

constexpr int kCandidates = 100000;

const QStringList &stepTables()
{
    static const QStringList tables = {u"studata1"_s, u"schno"_s, u"kind"_s, u"deptno"_s, u"zip"_s};
    return tables;
}

// The demo folder, made once: gendemo --stage certified --candidates 100000.
QString demoData()
{
    static QString made;
    if (!made.isEmpty())
        return made;
    const QString dir = workDir().filePath(u"demo/data"_s);
    makeDemo(dir, demoOptions(kCandidates, demo::Stage::Certified));
    made = dir;
    return made;
}

// A private copy of the demo folder that a run may change.
QString scratch()
{
    const QString dir = workDir().filePath(u"scratch/data"_s);
    QDir(workDir().filePath(u"scratch"_s)).removeRecursively();
    QDir().mkpath(dir);
    const QDir from(demoData());
    for (const QString &f : from.entryList({u"*.dbf"_s}, QDir::Files))
        QFile::copy(from.filePath(f), QDir(dir).filePath(f));
    return dir;
}

qint64 bytesOf(const QString &dir, const QStringList &tables)
{
    qint64 n = 0;
    for (const QString &t : tables)
        n += QFileInfo(QDir(dir).filePath(t + u".dbf"_s)).size();
    return n;
}

void BM_SnapshotBeforeAStep(benchmark::State &state)
{
    const QString dir = scratch();
    Snapshots store(dir);
    for (auto _ : state) {
        const Snapshot s = store.take(u"匯入資料"_s, stepTables());
        state.PauseTiming();
        QDir(s.path).removeRecursively();
        state.ResumeTiming();
    }
    state.counters["MB"] = double(bytesOf(dir, stepTables())) / (1024.0 * 1024.0);
}
BENCHMARK(BM_SnapshotBeforeAStep)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// The whole restore: checking the copies, the snapshot of the present state, the files put back
// and the tables opened again.
void BM_Restore(benchmark::State &state)
{
    const QString dir = scratch();
    Database db(dir);
    const Snapshot s = Snapshots(dir).take(u"匯入資料"_s, stepTables());
    for (auto _ : state) {
        db.closeAll();
        const Snapshot before = restoreSnapshot(db, s);
        state.PauseTiming();
        QDir(before.path).removeRecursively();
        state.ResumeTiming();
    }
    if (db.open(u"studata1"_s)->count() != kCandidates)
        state.SkipWithError("wrong count after the restore");
}
BENCHMARK(BM_Restore)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Its parts: reading and checking the copies, and opening the candidates with every tag.
void BM_RestoreCheckOnly(benchmark::State &state)
{
    const QString dir = scratch();
    const Snapshot s = Snapshots(dir).take(u"匯入資料"_s, stepTables());
    for (auto _ : state)
        benchmark::DoNotOptimize(Snapshots(dir).readVerified(s));
}
BENCHMARK(BM_RestoreCheckOnly)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

void BM_OpenCandidates(benchmark::State &state)
{
    const QString path = QDir(demoData()).filePath(u"studata1.dbf"_s);
    for (auto _ : state) {
        auto t = Table::open(path, findTableDef(u"studata1"_s));
        benchmark::DoNotOptimize(t.get());
    }
}
BENCHMARK(BM_OpenCandidates)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// Every table of the folder, with a snapshot of them all first; one candidate in a hundred
// marked deleted.
void BM_PackCertifiedFolder(benchmark::State &state)
{
    int files = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const QString dir = scratch();
        {
            auto stu = Table::open(QDir(dir).filePath(u"studata1.dbf"_s));
            stu->deleteWhere([](const Row &r) { return r.recno() % 100 == 0; });
        }
        auto db = std::make_unique<Database>(dir);
        state.ResumeTiming();
        files = utilities::packFolder(*db, dir).files;
        state.PauseTiming();
        db.reset();
        state.ResumeTiming();
    }
    state.counters["files"] = files;
    state.counters["MB"] = double(bytesOf(demoData(), {u"studata1"_s})) / (1024.0 * 1024.0);
}
BENCHMARK(BM_PackCertifiedFolder)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Core);
}
