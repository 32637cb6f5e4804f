// Rosters of a certified exam area of 100,000 candidates: the counts per school and trade with
// their workbook of a sheet per school, the page model of the roster of every qualified
// candidate, and the training bureau's files (every trade as one text, each trade in a DBF of
// its own, the largest trade alone).
//
//   build-release/bin/bench_certrosters [--benchmark_filter=...]

#include "app/startup.h"
#include "bench/support/demofolder.h"
#include "certificates/liclst.h"
#include "certificates/liclst1.h"
#include "certificates/pass.h"
#include "common/context.h"
#include "common/output/report.h"
#include "common/output/spreadsheetreader.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "tools/demodata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;
using namespace dorvane::certificates;

namespace {

constexpr int kCandidates = 100000;

struct Folder
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    RecordingDesktop desktop;
    std::unique_ptr<AppContext> ctx;

    Folder()
    {
        session = startSession(dir.path());
        fillDemo(*session->db, demoOptions(kCandidates, demo::Stage::Certified));
        ctx = std::make_unique<AppContext>(
            AppContext{*session->db, desktop, session->settings, dir.path(), nullptr, {}});
    }
    Database &db() { return *session->db; }
};

Folder &certified()
{
    static Folder f;
    return f;
}

int qualifiedCount(Database &db, QString *largest = nullptr, int *inLargest = nullptr)
{
    auto stu = db.open(u"studata1"_s);
    const FieldRef kind = stu->ref(u"p_kindno"), sco = stu->ref(u"p_sco");
    QHash<QString, int> byTrade;
    int all = 0;
    for (int recno : stu->select()) {
        const Row r = stu->rowAt(recno);
        if (r.integer(sco) == 1) {
            ++byTrade[r.str(kind)];
            ++all;
        }
    }
    for (auto it = byTrade.cbegin(); it != byTrade.cend(); ++it) {
        if (inLargest && it.value() > *inLargest) {
            *inLargest = it.value();
            *largest = it.key();
        }
    }
    return all;
}

void BM_CountWorkList(benchmark::State &state)
{
    Folder &f = certified();
    QList<LiclstRow> rows;
    for (auto _ : state)
        rows = liclstWorkList(f.db(), {});
    QSet<QString> schools;
    for (const LiclstRow &r : rows)
        schools.insert(r.p_schno);
    state.counters["lines"] = double(rows.size());
    state.counters["schools"] = double(schools.size());
}
BENCHMARK(BM_CountWorkList)->Unit(benchmark::kMillisecond)->Iterations(10)->UseRealTime();

// "列印統計表" with "Excel": the work list, a sheet per school, the .xlsx written.
void BM_CountWorkbook(benchmark::State &state)
{
    Folder &f = certified();
    LiclstOptions o;
    o.excel = true;
    o.year = 115;
    for (auto _ : state) {
        if (!printLiclst(*f.ctx, o))
            state.SkipWithError(qPrintable(f.desktop.last));
    }
    state.counters["sheets"] = double(xlsxSheetNames(f.desktop.workbook).size());
}
BENCHMARK(BM_CountWorkbook)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// "開始列印" with no choice: the page model of the roster of every qualified candidate.
void BM_RosterOfTheQualified(benchmark::State &state)
{
    Folder &f = certified();
    Liclst1Options o;
    o.year = 115;
    for (auto _ : state) {
        f.desktop.pages.reset();
        if (!printLiclst1(*f.ctx, o))
            state.SkipWithError(qPrintable(f.desktop.last));
    }
    state.counters["qualified"] = qualifiedCount(f.db());
    state.counters["pages"] = f.desktop.pages ? double(f.desktop.pages->pages.size()) : 0.0;
}
BENCHMARK(BM_RosterOfTheQualified)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// Every trade in one fixed-width text file.
void BM_PassEveryTradeText(benchmark::State &state)
{
    Folder &f = certified();
    PassOptions o;
    o.output = u"output/all"_s;
    o.singleTrade = false;
    PassRun run;
    for (auto _ : state)
        run = writePassRoster(f.db(), f.desktop, f.dir.path(), o);
    if (!run.done)
        state.SkipWithError(qPrintable(f.desktop.last));
    state.counters["candidates"] = run.candidates;
}
BENCHMARK(BM_PassEveryTradeText)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// "各職種分檔": a DBF per trade, the candidates' own numbers written under one snapshot.
void BM_PassEachTradeFile(benchmark::State &state)
{
    Folder &f = certified();
    QDir(f.dir.path()).mkpath(u"output/trades"_s);
    PassOptions o;
    o.output = u"output/trades/DATA1"_s;
    PassRun run;
    for (auto _ : state)
        run = writePassRosterPerTrade(f.db(), f.desktop, f.dir.path(), o);
    if (!run.done)
        state.SkipWithError(qPrintable(f.desktop.last));
    state.counters["files"] = double(run.files.size());
    state.counters["candidates"] = run.candidates;
}
BENCHMARK(BM_PassEachTradeFile)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The trade with the most qualified candidates as one DBF.
void BM_PassLargestTrade(benchmark::State &state)
{
    Folder &f = certified();
    QString largest;
    int inLargest = 0;
    qualifiedCount(f.db(), &largest, &inLargest);
    PassOptions o;
    o.output = u"output/largest"_s;
    o.trade = largest;
    PassRun run;
    for (auto _ : state)
        run = writePassRoster(f.db(), f.desktop, f.dir.path(), o);
    if (!run.done)
        state.SkipWithError(qPrintable(f.desktop.last));
    state.counters["candidates"] = run.candidates;
}
BENCHMARK(BM_PassLargestTrade)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Offscreen);
}
