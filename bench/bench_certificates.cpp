// Certificate numbers and certificates on a large exam area: 100,000 judged candidates.
// Numbering the trade with the most qualified candidates (its snapshot and the check that no
// number is held twice included), clearing every number of a certified folder, and laying out
// that trade's certificates.
//
//   build-release/bin/bench_certificates [--benchmark_filter=...]

#include "app/startup.h"
#include "bench/support/demofolder.h"
#include "certificates/lic.h"
#include "certificates/licprn.h"
#include "common/context.h"
#include "common/output/report.h"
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

    explicit Folder(demo::Stage stage)
    {
        session = startSession(dir.path());
        fillDemo(*session->db, demoOptions(kCandidates, stage));
        ctx = std::make_unique<AppContext>(
            AppContext{*session->db, desktop, session->settings, dir.path(), nullptr, {}});
    }
};

Folder &judged()
{
    static Folder f(demo::Stage::Judged);
    return f;
}

// The trade with the most qualified candidates, and how many it has.
std::pair<QString, int> largestTrade(Database &db)
{
    auto stu = db.open(u"studata1"_s);
    const FieldRef kind = stu->ref(u"p_kindno"), sco = stu->ref(u"p_sco");
    QHash<QString, int> qualified;
    for (int recno : stu->select()) {
        const Row r = stu->rowAt(recno);
        if (r.integer(sco) == 1)
            ++qualified[r.str(kind)];
    }
    std::pair<QString, int> best;
    for (auto it = qualified.cbegin(); it != qualified.cend(); ++it) {
        if (it.value() > best.second)
            best = {it.key(), it.value()};
    }
    return best;
}

LicOptions numberingOf(const QString &trade)
{
    LicOptions o;
    o.trade = trade;
    o.national = u"1"_s;
    o.area = u"11000001"_s;
    return o;
}

void BM_NumberLargestTrade(benchmark::State &state)
{
    Folder &f = judged();
    const auto [trade, qualified] = largestTrade(*f.session->db);
    LicRun run;
    for (auto _ : state)
        run = numberCertificates(*f.session->db, f.desktop, numberingOf(trade));
    if (!run.done)
        state.SkipWithError(qPrintable(f.desktop.last));
    state.counters["numbered"] = run.count;
    state.counters["qualified"] = qualified;
}
BENCHMARK(BM_NumberLargestTrade)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// Every number of a certified folder cleared (no trade chosen), each time from a fresh copy.
void BM_ClearEveryNumber(benchmark::State &state)
{
    static Folder f(demo::Stage::Certified);
    Database &db = *f.session->db;
    const QString table = QDir(db.dataDir()).filePath(u"studata1.dbf"_s);
    const QString certified = f.dir.filePath(u"certified.dbf"_s);
    if (!QFile::exists(certified)) {
        db.closeAll();
        QFile::copy(table, certified);
    }
    LicRun run;
    for (auto _ : state) {
        state.PauseTiming();
        db.closeAll();
        QFile::remove(table);
        QFile::copy(certified, table);
        db.open(u"studata1"_s);
        state.ResumeTiming();
        run = clearCertificates(db, f.desktop, LicOptions{});
    }
    if (!run.done)
        state.SkipWithError("nothing cleared");
    state.counters["cleared"] = run.count;
}
BENCHMARK(BM_ClearEveryNumber)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The largest trade's certificates on the ROC-94 stock, one a page: the selection, the lookups
// and the page model.
void BM_LayoutLargestTradeCertificates(benchmark::State &state)
{
    Folder &f = judged();
    const QString trade = largestTrade(*f.session->db).first;
    numberCertificates(*f.session->db, f.desktop, numberingOf(trade));
    LicprnOptions o;
    o.trade = trade;
    o.date = u"115/06/01"_s;
    o.exemptDate = u"115/06/01"_s;
    o.byRegno = true;
    for (auto _ : state) {
        f.desktop.pages.reset();
        if (!printCertificates(*f.ctx, o))
            state.SkipWithError(qPrintable(f.desktop.last));
    }
    state.counters["pages"] = f.desktop.pages ? double(f.desktop.pages->pages.size()) : 0.0;
}
BENCHMARK(BM_LayoutLargestTradeCertificates)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Offscreen);
}
