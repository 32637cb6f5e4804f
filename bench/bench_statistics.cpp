// The statistics workbooks on a demo folder of 100,000 certified candidates (gendemo --stage
// certified --seed 7): each report counted, filled and written into output/, as far as the
// hand-over to the spreadsheet program, and all of them one after the other.
//
//   build-release/bin/bench_statistics [--benchmark_filter=...]

#include "bench/support/demofolder.h"
#include "common/installation.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "statistics/passat012.h"
#include "statistics/passat012s.h"
#include "statistics/passstat1.h"
#include "statistics/passstat2.h"
#include "statistics/passstat3.h"
#include "statistics/stat_a.h"
#include "statistics/stat_b.h"
#include "tools/demodata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <functional>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;
using namespace dorvane::statistics;

namespace {

constexpr int kCandidates = 100000;

QString appDir()
{
    return workDir().filePath(u"demo"_s);
}

// The demo folder, made once in a child process (the generator's memory is not this one's),
// with the program's templates beside it; then opened as the program opens it.
Database &demoFolder()
{
    static std::unique_ptr<Database> db;
    if (db)
        return *db;
    const QString dir = workDir().filePath(u"demo/data"_s);
    demo::Options o = demoOptions(kCandidates, demo::Stage::Certified);
    o.seed = 7;
    makeDemoApart(dir, o);
    copyTemplates(appDir());
    db = openDemo(dir);
    return *db;
}

StatOptions common()
{
    StatOptions o;
    o.year = 115;
    o.area = 1;
    o.areaName = u"台北市"_s;
    return o;
}

// One hand-over: the workbook written into output/ (and removed again, so that output/ does
// not fill up across the iterations).
void handOver(const Workbook &wb)
{
    const QString path = wb.saveToOutput(appDir());
    QFile::remove(path);
}

using Report = std::function<Workbook(Database &)>;

Workbook passstat1Registered(Database &db)
{
    Passstat1Options o;
    static_cast<StatOptions &>(o) = common();
    o.count = Registered;
    return passstat1Report(db, appDir(), o);
}

Workbook passat012All(Database &db)
{
    return passat012Report(db, appDir(), common());
}

Workbook passat012sFirstTrade(Database &db)
{
    QuietDesktop desktop;
    Passat012sOptions o;
    static_cast<StatOptions &>(o) = common();
    auto kind = db.open(u"kind"_s);
    kind->setOrder(u"no"_s);
    kind->top();
    o.trade = kind->str(u"k_no") + kind->str(u"k_name");
    return *passat012sReport(db, desktop, appDir(), o);
}

Workbook passstat2WithList(Database &db)
{
    QuietDesktop desktop;
    Passstat2Options o;
    static_cast<StatOptions &>(o) = common();
    o.withList = true;
    return *passstat2Report(db, desktop, appDir(), o);
}

Workbook passstat3WithList(Database &db)
{
    Passstat3Options o;
    static_cast<StatOptions &>(o) = common();
    o.withList = true;
    return passstat3Report(db, appDir(), o);
}

Workbook stat_aWritten(Database &db)
{
    StatAOptions o;
    static_cast<StatOptions &>(o) = common();
    return stat_aReport(db, appDir(), o);
}

Workbook stat_bAll(Database &db)
{
    StatBOptions o;
    static_cast<StatOptions &>(o) = common();
    o.allTrades = true;
    return stat_bReport(db, appDir(), o);
}

void run(benchmark::State &state, const Report &report)
{
    Database &db = demoFolder();
    int rows = 0;
    for (auto _ : state) {
        const Workbook wb = report(db);
        rows = wb.lastRow();
        handOver(wb);
    }
    state.counters["rows"] = rows;
}

// The rows of the list of absent candidates, besides the report's own.
void runWithList(benchmark::State &state, const Report &report)
{
    Database &db = demoFolder();
    int listed = 0;
    for (auto _ : state) {
        Workbook wb = report(db);
        handOver(wb);
        wb.selectSheet(u"名單"_s);
        listed = wb.lastRow() - 1;
    }
    state.counters["listed"] = listed;
}

void BM_passstat1(benchmark::State &state)
{
    run(state, passstat1Registered);
}
BENCHMARK(BM_passstat1)->Unit(benchmark::kMillisecond);

void BM_passat012(benchmark::State &state)
{
    run(state, passat012All);
}
BENCHMARK(BM_passat012)->Unit(benchmark::kMillisecond);

void BM_passat012s(benchmark::State &state)
{
    run(state, passat012sFirstTrade);
}
BENCHMARK(BM_passat012s)->Unit(benchmark::kMillisecond);

void BM_passstat2WithList(benchmark::State &state)
{
    runWithList(state, passstat2WithList);
}
BENCHMARK(BM_passstat2WithList)->Unit(benchmark::kMillisecond);

void BM_passstat3WithList(benchmark::State &state)
{
    runWithList(state, passstat3WithList);
}
BENCHMARK(BM_passstat3WithList)->Unit(benchmark::kMillisecond);

void BM_stat_a(benchmark::State &state)
{
    run(state, stat_aWritten);
}
BENCHMARK(BM_stat_a)->Unit(benchmark::kMillisecond);

void BM_stat_b(benchmark::State &state)
{
    run(state, stat_bAll);
}
BENCHMARK(BM_stat_b)->Unit(benchmark::kMillisecond);

// Every report once, as a unit asks for all of them at the end of a session.
void BM_EveryReport(benchmark::State &state)
{
    Database &db = demoFolder();
    const Report reports[] = {passstat1Registered,
                              passat012All,
                              passat012sFirstTrade,
                              passstat2WithList,
                              passstat3WithList,
                              stat_aWritten,
                              stat_bAll};
    for (auto _ : state) {
        for (const Report &r : reports)
            handOver(r(db));
    }
}
BENCHMARK(BM_EveryReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Core, [] { demoFolder(); });
}
