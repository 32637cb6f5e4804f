// The upload files on a demo folder of 100,000 certified candidates: the check before writing,
// and both files filled and written as tables and as text. Each run also reports the program's
// memory before it and at its peak, beside the size of the candidate file.
//
//   build-release/bin/bench_upload [--benchmark_filter=...]

#include "bench/support/demofolder.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "tools/demodata.h"
#include "upload/upload_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

constexpr int kCandidates = 100000;

// The demo folder, made once (gendemo --stage certified --candidates 100000) in a child
// process, so that the memory the generator took is not counted here; then opened as the
// program opens it, the candidates in memory.
Database &demoFolder()
{
    static std::unique_ptr<Database> db;
    if (db)
        return *db;
    const QString dir = workDir().filePath(u"demo/data"_s);
    makeDemoApart(dir, demoOptions(kCandidates, demo::Stage::Certified));
    db = openDemo(dir);
    return *db;
}

upload::UploadOptions options(upload::UploadFormat format)
{
    upload::UploadOptions o;
    o.opcd = u"0105"_s;
    o.writtenDate = u"115/09/01"_s;
    o.practicalDate = u"115/09/15"_s;
    o.effectiveDate = u"115/10/01"_s;
    o.exemptEffectiveDate = u"115/10/15"_s;
    o.year = 115;
    o.registration = o.results = true;
    o.format = format;
    return o;
}

// The program's memory before the run (its libraries and the candidates in memory), its peak
// during the run, what the run added, and the candidate file's size.
void reportMemory(benchmark::State &state, qint64 before, qint64 peak)
{
    const double candidates = double(QFileInfo(demoFolder().pathOf(u"studata1"_s)).size());
    state.counters["before_MB"] = double(before) / 1e6;
    state.counters["peak_MB"] = double(peak) / 1e6;
    state.counters["added_MB"] = double(peak - before) / 1e6;
    state.counters["studata1_MB"] = candidates / 1e6;
}

void BM_Check(benchmark::State &state)
{
    Database &db = demoFolder();
    const auto o = options(upload::UploadFormat::Dbase);
    int problems = 0;
    resetPeak();
    const qint64 before = statusBytes("VmRSS:");
    for (auto _ : state) {
        const upload::UploadCheck check = upload::checkUpload(db, o);
        problems = int(check.problems.size());
        benchmark::DoNotOptimize(problems);
    }
    reportMemory(state, before, statusBytes("VmHWM:"));
    state.counters["problems"] = problems;
}
BENCHMARK(BM_Check)->Unit(benchmark::kMillisecond);

void generate(benchmark::State &state, upload::UploadFormat format)
{
    Database &db = demoFolder();
    QuietDesktop desktop;
    const auto o = options(format);
    resetPeak();
    const qint64 before = statusBytes("VmRSS:");
    for (auto _ : state)
        upload::generateUpload(db, desktop, o);
    reportMemory(state, before, statusBytes("VmHWM:"));
    const QString ext = format == upload::UploadFormat::Text ? u".txt"_s : u".dbf"_s;
    const QDir data(db.dataDir());
    state.counters["up01_MB"] = double(QFileInfo(data.filePath(u"up01"_s + ext)).size()) / 1e6;
    state.counters["up02_MB"] = double(QFileInfo(data.filePath(u"up02"_s + ext)).size()) / 1e6;
}

void BM_GenerateDbf(benchmark::State &state)
{
    generate(state, upload::UploadFormat::Dbase);
}
BENCHMARK(BM_GenerateDbf)->Unit(benchmark::kMillisecond);

void BM_GenerateText(benchmark::State &state)
{
    generate(state, upload::UploadFormat::Text);
}
BENCHMARK(BM_GenerateText)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Core, [] { demoFolder(); });
}
