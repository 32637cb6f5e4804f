// The candidate screen on a large exam area: 100,000 generated candidates. Opening the screen,
// stepping, applying a filter and the spreadsheet export of every candidate.
#include "app/startup.h"
#include "bench/support/demofolder.h"
#include "common/context.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/filter.h"
#include "registration/studata.h"
#include "registration/studata_jobs.h"
#include "tools/demodata.h"

#include <QApplication>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;
using namespace dorvane::registration;

namespace {

const int kCandidates = 100000;

// Answers every question No and shows nothing.
class QuietDesktop : public bench::QuietDesktop
{
public:
    QuietDesktop() : bench::QuietDesktop(false) {}
    // The exported workbook is deleted as soon as it is handed over, so repeated runs leave no
    // files behind.
    void showWorkbook(const QString &path) override { QFile::remove(path); }
};

// Member order matters: destruction runs backwards, so ctx goes before the desktop and session it
// was built from, and the temporary folder is removed last.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    QuietDesktop desktop;
    std::unique_ptr<AppContext> ctx;

    Fixture()
    {
        session = startSession(dir.path());
        fillDemo(*session->db, demoOptions(kCandidates, demo::Stage::Certified));
        ctx = std::make_unique<AppContext>(
            AppContext{*session->db, desktop, session->settings, dir.path(), nullptr, {}});
    }
};

// Built on the first call and then shared, so the candidates are generated once even though the
// benchmark library may call a function several times to settle its iteration count.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_OpenStudata(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        auto form = std::make_unique<studata>(*f.ctx);
        form->setupDone();
        benchmark::DoNotOptimize(form.get());
        // Only opening is measured; the form is destroyed while the clock is stopped.
        state.PauseTiming();
        form.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_OpenStudata)->Unit(benchmark::kMillisecond);

void BM_StepStudata(benchmark::State &state)
{
    Fixture &f = fixture();
    auto form = std::make_unique<studata>(*f.ctx);
    form->setupDone();
    form->Recordbtn1->first();
    bool forward = true;
    for (auto _ : state) {
        // One press of "下一筆>" (or "前一筆>" on the way back), with the screen's refresh.
        if (forward)
            form->Recordbtn1->nxtcmd->click();
        else
            form->Recordbtn1->precmd->click();
        // Reaching either end turns the direction round, so a run with more iterations than rows
        // goes on stepping through records.
        if (form->Recordbtn1->isbottom || form->Recordbtn1->istop)
            forward = !forward;
    }
}
BENCHMARK(BM_StepStudata)->Unit(benchmark::kMicrosecond);

void BM_FilterStudata(benchmark::State &state)
{
    Fixture &f = fixture();
    auto form = std::make_unique<studata>(*f.ctx);
    form->setupDone();
    FilterCriteria criteria;
    if (state.range(0) == 0) {
        criteria.testType = 1;
        criteria.kinds = {u"01"_s, u"03"_s, u"05"_s};
        criteria.judgement = 1;
    } else {
        // Nobody passes: the first row is looked for through the whole table.
        criteria.above = u"100"_s;
    }
    // Translated from the criteria once, outside the loop, so the timing covers applying the
    // condition and not building it.
    const FilterCondition condition = filterCondition(criteria);
    for (auto _ : state) {
        // What "篩選" does after the filter screen closes: order, filter, first row, refresh.
        form->table().setOrder(u"regno"_s);
        condition.applyTo(form->table());
        form->Recordbtn1->first();
        state.PauseTiming();
        // Every iteration has to start from the unfiltered table; undoing the filter is not part
        // of the measured time.
        form->table().clearFilter();
        state.ResumeTiming();
    }
    // The loop has cleared the filter by now, so the condition is counted afresh, outside the
    // timing.
    state.counters["shown"] = double(form->table().count(condition.predicate()));
}
BENCHMARK(BM_FilterStudata)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_ExportStudata(benchmark::State &state)
{
    Fixture &f = fixture();
    int statusTexts = 0;
    CandidateSheetOptions options;
    // Handling pending events here is part of the measured export time; user input stays queued.
    options.progress = [&statusTexts](int, int, const QString &) {
        ++statusTexts;
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    for (auto _ : state) {
        // Reset per run, so the counter shows the last export's calls and not the sum of both.
        statusTexts = 0;
        exportCandidateSheet(f.session->db.operator*(), f.desktop, f.dir.path(), options);
    }
    // Counted from the table, not from the written sheet.
    state.counters["rows"] = double(f.session->db->open(u"studata1"_s)->count());
    state.counters["statusTexts"] = double(statusTexts);
}
BENCHMARK(BM_ExportStudata)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Widgets);
}
