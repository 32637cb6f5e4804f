// Admission numbers from the fee file on a demo folder of 100,000 registered candidates
// (gendemo --stage registered, with its paid.dbf): the numbering into reglab, the two count
// sheets of the numbers, the fee counts (all together and by school), the ranges the candidates
// hold (by school and by trade), each up to the workbook written into output/, and the label
// lay-out of 10,000 numbers (20,000 labels).
//
//   build-release/bin/bench_autonum [--benchmark_filter=...]

#include "bench/support/demofolder.h"
#include "common/context.h"
#include "common/installation.h"
#include "common/output/report.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "registration/autonum.h"
#include "statistics/paid.h"
#include "statistics/reg_sch.h"
#include "tools/demodata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

constexpr int kCandidates = 100000;
constexpr int kLabelNumbers = 10000;

// The application folder, made once, with the build's templates and layouts.
QString appDir()
{
    // Set only after every step has finished, so a step that throws leaves it empty and the next
    // call starts again.
    static QString made;
    if (!made.isEmpty())
        return made;
    const QString app = workDir().filePath(u"demo"_s);
    makeDemo(QDir(app).filePath(u"data"_s), demoOptions(kCandidates, demo::Stage::Registered));
    copyTemplates(app);
    copyForms(app);
    QDir(app).mkpath(u"output"_s);
    made = app;
    return made;
}

// Members are constructed in the order declared, not in the order of the initialiser list, so ctx,
// which is built from db, desktop and settings, must stay after them.
struct Folder
{
    Folder()
        : db(QDir(appDir()).filePath(u"data"_s)),
          settings(QDir(appDir()).filePath(u"dorvane"_s)), ctx{db,       desktop, settings,
                                                               appDir(), nullptr, {}}
    {
        // loadSettings is not called here, so the year and area are set by hand, to the same 115
        // and 1 that the reports below are asked for.
        settings.gvaryear = 115;
        settings.gvararea = 1;
    }
    Database db;
    QuietDesktop desktop;
    Settings settings;
    AppContext ctx;
};

// The numbering has run once, so the count sheets and labels have numbers to read.
Folder &numbered()
{
    // Function-local statics are initialised on the first call only, so the benchmarks share one
    // folder and one numbering. Callers fetch it before their timed loop, which keeps that cost
    // out of the measurement.
    static Folder f;
    static const int once = registration::autonumber(f.db);
    (void)once;
    return f;
}

// Uses its own Folder object on the same files. Nothing is reset between passes, so each later
// pass numbers candidates that an earlier one has already numbered.
void BM_Autonumber(benchmark::State &state)
{
    Folder f;
    int numbers = 0;
    for (auto _ : state)
        numbers = registration::autonumber(f.db);
    state.counters["numbers"] = numbers;
}
// Real time is reported rather than processor time, so waiting for the disk counts.
BENCHMARK(BM_Autonumber)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Argument 1 gives the sheets by school and 2 those by trade, as registered below.
void BM_RegnoSheet(benchmark::State &state)
{
    Folder &f = numbered();
    const bool bySchool = state.range(0) == 1;
    int sheets = 0;
    for (auto _ : state) {
        const std::optional<Workbook> wb =
            bySchool ? registration::regnoBySchool(f.ctx, {115, u"台北市"_s})
                     : registration::regnoByTrade(f.ctx, {115, u"台北市"_s});
        sheets = int(wb->sheetNames().size());
        // Writing the workbook belongs to the timed work. Removing it on each pass keeps output/
        // from filling up, and the removal is timed too.
        QFile::remove(wb->saveToOutput(appDir()));
    }
    state.counters["sheets"] = sheets;
    state.SetLabel(bySchool ? "by school" : "by trade");
}
BENCHMARK(BM_RegnoSheet)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// Argument 1 counts all candidates together and 2 splits them by school. The sheet counter comes
// from the last pass.
void BM_PaidReport(benchmark::State &state)
{
    Folder &f = numbered();
    const auto by = state.range(0) == 1 ? statistics::PaidBy::All : statistics::PaidBy::School;
    int sheets = 0;
    for (auto _ : state) {
        const Workbook wb = statistics::paidReport(f.db, appDir(), {115, 1, u"台北市"_s, 3}, by);
        sheets = int(wb.sheetNames().size());
        QFile::remove(wb.saveToOutput(appDir()));
    }
    state.counters["sheets"] = sheets;
    state.SetLabel(state.range(0) == 1 ? "全部" : "學校區別");
}
BENCHMARK(BM_PaidReport)
    ->Arg(1)
    ->Arg(2)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

// Only the comparison is timed; the number of differences is reported so that a change in the
// result shows beside a change in speed.
void BM_PaidCheck(benchmark::State &state)
{
    Folder &f = numbered();
    qsizetype differences = 0;
    for (auto _ : state)
        differences = statistics::paidDifferences(f.db).size();
    state.counters["differences"] = double(differences);
}
BENCHMARK(BM_PaidCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Shares the numbered folder; argument 1 divides the ranges by school and 2 by trade, and the
// timed pass includes writing the workbook.
void BM_RegSch(benchmark::State &state)
{
    Folder &f = numbered();
    const bool bySchool = state.range(0) == 1;
    int sheets = 0;
    for (auto _ : state) {
        const std::optional<Workbook> wb =
            statistics::regSchReport(f.db, f.desktop, appDir(), {115, 1, u"台北市"_s, 3}, bySchool);
        sheets = int(wb->sheetNames().size());
        QFile::remove(wb->saveToOutput(appDir()));
    }
    state.counters["sheets"] = sheets;
    state.SetLabel(bySchool ? "區分學校" : "區分種類");
}
BENCHMARK(BM_RegSch)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The three kinds of finding are added into one total, so the counter does not tell which kind has
// changed.
void BM_NumberCheck(benchmark::State &state)
{
    Folder &f = numbered();
    qsizetype found = 0;
    for (auto _ : state) {
        const registration::NumberCheck check = registration::checkNumbers(f.db);
        found = check.unused.size() + check.unnumbered.size() + check.elsewhere.size();
    }
    state.counters["found"] = double(found);
}
BENCHMARK(BM_NumberCheck)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The labels of the first 10,000 numbers by school and number, laid out (not rendered).
void BM_LabelLayout(benchmark::State &state)
{
    Folder &f = numbered();
    std::shared_ptr<Table> reglab = f.db.openExclusive(u"reglab"_s);
    // The tag is added only when absent, because this setup can meet a table that already has it.
    if (!reglab->tags().contains(u"bench"_s))
        reglab->addTag({u"bench"_s, {u"schno"_s, u"no"_s}});
    reglab->setOrder(u"bench"_s);
    const QList<int> rows = reglab->select();
    QSet<int> first;
    // Each number has two labels, so 10,000 numbers take the first 2 * 10,000 = 20,000 rows in
    // school and number order; a smaller table gives all its rows.
    for (qsizetype i = 0; i < std::min<qsizetype>(rows.size(), 2 * kLabelNumbers); ++i)
        first.insert(rows[i]);
    // The record numbers are captured by value, so the filter holds its own set and does not
    // depend on this function's local variable.
    reglab->setFilter([first](const Row &r) { return first.contains(r.recno()); });
    const NamedValues values = registration::regLabelValues(f.db, {115, u"台北市"_s});
    qsizetype pages = 0;
    // Order, filter and heading values are prepared above, so the loop times the lay-out alone.
    for (auto _ : state)
        pages = layoutReport(appDir(), f.settings, u"reglab"_s, *reglab, values)->pages.size();
    // Removes the 20,000-row limit, so that it does not outlast this benchmark on the table.
    reglab->clearFilter();
    state.counters["labels"] = double(first.size());
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_LabelLayout)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Widgets);
}
