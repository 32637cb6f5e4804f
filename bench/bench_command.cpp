// The command window's run on a demo data folder of 100,000 certified candidates: the copy of
// the tables a list changes taken first, the statements, and the grids open on them told once
// at the end. Beside it, a list of queries alone, which takes no copy.
//
//   build/bin/bench_command [--benchmark_filter=...]

#include "bench/support/demofolder.h"
#include "common/forms/tablemodel.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "tools/demodata.h"
#include "utilities/command.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

constexpr int Candidates = 100000;

// The demo folder is made in a child process, so the generator's memory is not this one's.
QString makeData()
{
    const QString dir = workDir().filePath(u"demo/data"_s);
    makeDemoApart(dir, demoOptions(Candidates, demo::Stage::Certified));
    return dir;
}

struct Fixture
{
    Database db{makeData()};
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    // A grid on the candidates, as the candidate screen's browse window would have it open.
    TableModel grid{*stu};
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void dropSnapshots(const Database &db)
{
    QDir(Snapshots(db.dataDir()).folder()).removeRecursively();
}

void BM_RunChangingEveryCandidate(benchmark::State &state)
{
    Fixture &f = fixture();
    int value = 0;
    qint64 changed = 0;
    for (auto _ : state) {
        utilities::CommandOptions o;
        // Alternating, so that every row really changes each time.
        o.lines = {u"UPDATE studata1 SET p_sco = "_s + QString::number(value),
                   u"SELECT p_schno, count(*) FROM studata1 GROUP BY p_schno"_s};
        value = 1 - value;
        const utilities::CommandResult r = utilities::runCommands(f.db, o);
        if (!r.failure.isEmpty()) {
            state.SkipWithError(r.failure.toUtf8().constData());
            break;
        }
        changed = r.changed;
        state.PauseTiming();
        dropSnapshots(f.db);
        state.ResumeTiming();
    }
    state.counters["rows"] = double(changed);
}
BENCHMARK(BM_RunChangingEveryCandidate)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_RunQueriesOnly(benchmark::State &state)
{
    Fixture &f = fixture();
    qint64 rows = 0;
    for (auto _ : state) {
        utilities::CommandOptions o;
        o.lines = {u"SELECT count(*) FROM studata1 WHERE p_zip = ''"_s,
                   u"SELECT regno, p_name, p_sco1 FROM studata1 WHERE p_sco1 >= 60"_s};
        rows = utilities::runCommands(f.db, o).rowCount;
    }
    state.counters["rows"] = double(rows);
}
BENCHMARK(BM_RunQueriesOnly)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Core);
}
