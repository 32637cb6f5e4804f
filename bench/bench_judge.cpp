// The pass judgement and the score screen's prints on a large exam area: a judged folder of
// 100,000 generated candidates. The judgement of every candidate (the browse and the questions
// answered at once), the score list of all candidates laid out, the score sheets of the largest
// school laid out, and that school's score workbook written.
//
//   build-release/bin/bench_judge [--benchmark_filter=...]
#include "app/startup.h"
#include "bench/support/demofolder.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/judge.h"
#include "scores/sco_jobs.h"
#include "tools/demodata.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;
using namespace dorvane::scores;

namespace {

const int kCandidates = 100000;

// Answers No (an empty written score stays not judged), keeps the pages it is handed.
class QuietDesktop : public bench::QuietDesktop
{
public:
    QuietDesktop() : bench::QuietDesktop(false) {}
    std::shared_ptr<const PageModel> pages;
    int workbooks = 0;
    void showWorkbook(const QString &path) override
    {
        ++workbooks;
        QFile::remove(path);
    }
    void showReport(const QString &, std::shared_ptr<const PageModel> p, ReportDest,
                    const QString &) override
    {
        pages = std::move(p);
    }
};

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    QuietDesktop desktop;
    QString largestSchool;
    int largestCount = 0;

    Fixture()
    {
        session = startSession(dir.path());
        fillDemo(*session->db, demoOptions(kCandidates, demo::Stage::Judged));
        Table &stu = *session->db->open(u"studata1"_s);
        QHash<QString, int> perSchool;
        for (int r : stu.select())
            ++perSchool[stu.rowAt(r).str(u"p_schno")];
        for (auto it = perSchool.cbegin(); it != perSchool.cend(); ++it) {
            if (it.value() > largestCount) {
                largestCount = it.value();
                largestSchool = it.key();
            }
        }
    }

    Database &db() { return *session->db; }

    void print(const ScoOptions &o)
    {
        printScores(db(), desktop, dir.path(), session->settings, o);
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

ScoOptions options(int format)
{
    ScoOptions o;
    o.year = 115;
    o.area = 3;
    o.format = format;
    return o;
}

// "開始判定" with "僅判定未判定者" not ticked: every candidate judged again.
void BM_JudgeEveryCandidate(benchmark::State &state)
{
    Fixture &f = fixture();
    JudgeResult r;
    for (auto _ : state)
        r = judgeCandidates(f.db(), f.desktop, {false, Everybody});
    state.counters["candidates"] = r.visited;
}
BENCHMARK(BM_JudgeEveryCandidate)->Unit(benchmark::kMillisecond)->UseRealTime();

// "開始判定" as after the results came in: every p_sco cleared first (not timed), so each run
// writes every candidate it judges.
void BM_JudgeFromScratch(benchmark::State &state)
{
    Fixture &f = fixture();
    Table &stu = *f.db().open(u"studata1"_s);
    const int sco = stu.fieldIndex(u"p_sco");
    JudgeResult r;
    for (auto _ : state) {
        state.PauseTiming();
        {
            WriteBatch batch(stu);
            for (int recno : stu.select())
                stu.setValueAt(recno, sco, QVariant());
        }
        state.ResumeTiming();
        r = judgeCandidates(f.db(), f.desktop, {true, Everybody});
    }
    state.counters["candidates"] = r.visited;
    state.counters["written"] = r.changed;
}
BENCHMARK(BM_JudgeFromScratch)->Unit(benchmark::kMillisecond)->UseRealTime();

// "成績總表" of the judgement over every candidate, laid out into pages.
void BM_ScoreListOfAll(benchmark::State &state)
{
    Fixture &f = fixture();
    ScoOptions o = options(ScoreList);
    o.score = Judgement;
    for (auto _ : state)
        f.print(o);
    state.counters["pages"] = double(f.desktop.pages->pages.size());
}
BENCHMARK(BM_ScoreListOfAll)->Unit(benchmark::kMillisecond)->UseRealTime();

// "成績單" of the largest school, three to a sheet.
void BM_ScoreSheetsOfASchool(benchmark::State &state)
{
    Fixture &f = fixture();
    ScoOptions o = options(ScoreSheets);
    o.school = f.largestSchool;
    for (auto _ : state)
        f.print(o);
    state.counters["candidates"] = f.largestCount;
    state.counters["pages"] = double(f.desktop.pages->pages.size());
}
BENCHMARK(BM_ScoreSheetsOfASchool)->Unit(benchmark::kMillisecond)->UseRealTime();

// "成績總表(EXCEL)" of the largest school: a sheet per trade, saved into output/.
void BM_WorkbookOfASchool(benchmark::State &state)
{
    Fixture &f = fixture();
    ScoOptions o = options(ScoreWorkbook);
    o.school = f.largestSchool;
    for (auto _ : state)
        f.print(o);
    state.counters["candidates"] = f.largestCount;
    state.counters["workbooks"] = f.desktop.workbooks;
}
BENCHMARK(BM_WorkbookOfASchool)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Widgets);
}
