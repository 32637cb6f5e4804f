// The upload files on a demo folder of 100,000 certified candidates: the check before writing,
// and both files filled and written as tables and as text. Each run also reports the program's
// memory before it and at its peak, beside the size of the candidate file.
//
//   build-release/bin/bench_upload [--benchmark_filter=...]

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

#include <sys/wait.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

constexpr int kCandidates = 100000;

class QuietDesktop : public Desktop
{
public:
    void message(const QString &, MsgIcon, const QString &) override {}
    bool ask(const QString &, MsgIcon, const QString &) override { return true; }
    void browse(Table &, const QString &) override {}
    QString openFile(const QString &, const QString &, const QString &, const QString &) override
    {
        return {};
    }
    void showWorkbook(const QString &) override {}
    void showReport(const QString &, std::shared_ptr<const PageModel>, ReportDest,
                    const QString &) override
    {
    }
};

QTemporaryDir &workDir()
{
    static QTemporaryDir dir;
    return dir;
}

// The demo folder, made once (gendemo --stage certified --candidates 100000) in a child
// process, so that the memory the generator took is not counted here; then opened as the
// program opens it, the candidates in memory.
Database &demoFolder()
{
    static std::unique_ptr<Database> db;
    if (db)
        return *db;
    const QString dir = workDir().filePath(u"demo/data"_s);
    const pid_t child = ::fork();
    if (child == 0) {
        try {
            Database made(dir);
            demo::Options o;
            o.candidates = kCandidates;
            o.stage = demo::Stage::Certified;
            demo::fill(made, demo::loadZipCsv(QStringLiteral(DORVANE_ZIP_CSV)), o);
        } catch (const Error &e) {
            std::fprintf(stderr, "%s\n", e.what());
            ::_exit(1);
        }
        ::_exit(0);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0)
        std::exit(1);
    try {
        db = std::make_unique<Database>(dir);
        db->open(u"studata1"_s);
        db->open(u"kind"_s);
        db->open(u"schno"_s);
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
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

// Resident memory in bytes: now, and the peak since the last reset.
qint64 statusBytes(const char *field)
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(qstrlen(field))).trimmed().split(' ').value(0).toLongLong() *
                   1024;
    }
    return 0;
}

void resetPeak()
{
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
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
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    demoFolder();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
