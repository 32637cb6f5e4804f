// The written-test room jobs on a demo folder of 100,000 seated candidates (gendemo --stage
// seated: about 2,000 rooms in 3,400 room rows): arranging every row, clearing every seat, the
// automatic arrangement of a school of 4,400, the range's candidates the room screen lists, the
// room list and the allocation sheet, and a room plan file of 3,400 lines.
//
//   build-release/bin/bench_rooms [--benchmark_filter=...]

#include "common/installation.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "rooms/claord_jobs.h"
#include "rooms/clastu.h"
#include "rooms/roomlist.h"
#include "rooms/roomplan.h"
#include "tools/demodata.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

constexpr int kCandidates = 100000;

// Answers Yes, shows nothing.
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

// The application folder, made once, with the build's templates.
QString appDir()
{
    static QString made;
    if (!made.isEmpty())
        return made;
    const QString app = workDir().filePath(u"demo"_s);
    try {
        Database db(QDir(app).filePath(u"data"_s));
        demo::Options o;
        o.candidates = kCandidates;
        o.stage = demo::Stage::Seated;
        demo::fill(db, demo::loadZipCsv(QStringLiteral(DORVANE_ZIP_CSV)), o);
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        std::exit(1);
    }
    const QDir templates(programTemplatesDir());
    for (const QString &f : templates.entryList({u"*.xlt.json"_s}, QDir::Files))
        QFile::copy(templates.filePath(f), QDir(app).filePath(f));
    made = app;
    return made;
}

struct Folder
{
    Folder() : db(QDir(appDir()).filePath(u"data"_s))
    {
        claord = db.openExclusive(u"claord"_s);
        claord->setOrder(u"schnoclano"_s);
    }
    Database db;
    std::shared_ptr<Table> claord;
    QuietDesktop desktop;
};

void BM_ArrangeEveryRow(benchmark::State &state)
{
    Folder f;
    int seated = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rooms::clearSeats(f.db);
        state.ResumeTiming();
        seated = rooms::arrangeRooms(f.db, f.desktop, *f.claord, {false});
    }
    state.counters["rows"] = f.claord->count();
    state.counters["seated"] = seated;
}
BENCHMARK(BM_ArrangeEveryRow)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ClearEverySeat(benchmark::State &state)
{
    Folder f;
    int cleared = 0;
    for (auto _ : state) {
        state.PauseTiming();
        rooms::arrangeRooms(f.db, f.desktop, *f.claord, {false});
        state.ResumeTiming();
        cleared = rooms::clearSeats(f.db);
    }
    state.counters["cleared"] = cleared;
}
BENCHMARK(BM_ClearEverySeat)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One run seats at most 99 rooms of 45 from one starting letter, 4,455 candidates: a school of
// nearly that many who sit the written test, made of the demo's schools on a copy of the folder,
// merged into the first of them (each keeps its own blocks of numbers, so the arrangement meets
// other schools' numbers between them).
constexpr int kMostInOneRun = 99 * 45;

QString largeSchool(Database &db, int *count)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    QHash<QString, int> perSchool;
    for (int r : stu->select()) {
        const Row row = stu->rowAt(r);
        const int type = row.integer(u"p_012");
        if (type == 1 || type == 2)
            ++perSchool[row.str(u"p_schno")];
    }
    QStringList schools = perSchool.keys();
    std::sort(schools.begin(), schools.end(), [&](const QString &a, const QString &b) {
        return perSchool.value(a) > perSchool.value(b);
    });
    QStringList merged;
    *count = 0;
    for (const QString &s : schools) {
        if (*count + perSchool.value(s) > kMostInOneRun)
            continue;
        merged << s;
        *count += perSchool.value(s);
    }
    const int field = stu->fieldIndex(u"p_schno");
    for (int r : stu->select()) {
        if (merged.contains(stu->rowAt(r).str(u"p_schno")))
            stu->setValueAt(r, field, merged.first());
    }
    return merged.first();
}

// A copy of the demo folder that a run may change for good.
QString scratchCopy()
{
    const QString dir = workDir().filePath(u"scratch/data"_s);
    QDir(workDir().filePath(u"scratch"_s)).removeRecursively();
    QDir().mkpath(dir);
    const QDir from(QDir(appDir()).filePath(u"data"_s));
    for (const QString &f : from.entryList({u"*.dbf"_s}, QDir::Files))
        QFile::copy(from.filePath(f), QDir(dir).filePath(f));
    return dir;
}

void BM_AutoArrangeLargeSchool(benchmark::State &state)
{
    Database db(scratchCopy());
    std::shared_ptr<Table> claord = db.openExclusive(u"claord"_s);
    QuietDesktop desktop;
    int count = 0;
    const QString school = largeSchool(db, &count);
    const rooms::AutoOptions options{school, rooms::examNoOf(db, school), u"Z01"_s};
    rooms::AutoResult result;
    for (auto _ : state)
        result = rooms::autoArrange(db, desktop, *claord, options);
    if (!result.ran)
        state.SkipWithError("the arrangement stopped");
    state.counters["candidates"] = count;
    state.counters["seated"] = result.seated;
    state.counters["rows"] = result.rows.size();
}
BENCHMARK(BM_AutoArrangeLargeSchool)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_ClastuRefresh(benchmark::State &state)
{
    Folder f;
    std::shared_ptr<Table> stu = f.db.open(u"studata1"_s);
    rooms::clastu view(*stu);
    const QList<int> rows = f.claord->select();
    const int st = f.claord->fieldIndex(u"st_no");
    const int ed = f.claord->fieldIndex(u"ed_no");
    qsizetype i = 0;
    for (auto _ : state) {
        // A refresh: the view run again and the rows a list shows read.
        const int r = rows.at(i++ % rows.size());
        view.query(f.claord->rawField(r, st), f.claord->rawField(r, ed));
        for (int k = 0; k < view.rowCount() && k < 20; ++k)
            for (int c = 0; c < 3; ++c)
                benchmark::DoNotOptimize(view.index(k, c).data());
    }
}
BENCHMARK(BM_ClastuRefresh)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RoomList(benchmark::State &state)
{
    Folder f;
    for (auto _ : state) {
        const QString path = rooms::exportRoomList(f.db, f.desktop, appDir(), *f.claord);
        state.PauseTiming();
        QFile::remove(path);
        state.ResumeTiming();
    }
    state.counters["rows"] = f.claord->count();
}
BENCHMARK(BM_RoomList)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

void BM_AllocationSheet(benchmark::State &state)
{
    Folder f;
    for (auto _ : state) {
        const QString path = rooms::allocationSheet(f.db, f.desktop, appDir(), *f.claord, 115, 1);
        state.PauseTiming();
        QFile::remove(path);
        f.claord->setOrder(u"schnoclano"_s);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AllocationSheet)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The demo rooms written as a fixed-width room plan, then read, checked and taken in again.
void BM_TextRoomPlan(benchmark::State &state)
{
    Folder f;
    const QString path = workDir().filePath(u"plan.txt"_s);
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        for (int r : f.claord->select()) {
            const Row row = f.claord->rowAt(r);
            out.write((row.padded(u"mark") + row.padded(u"schno") + row.padded(u"clano") +
                       row.padded(u"st_no") + row.padded(u"ed_no") + u"\r\n"_s)
                          .toLatin1());
        }
    }
    int lines = 0;
    for (auto _ : state)
        lines = rooms::importRooms(*f.claord, rooms::readRoomText(path), true);
    state.counters["lines"] = lines;
}
BENCHMARK(BM_TextRoomPlan)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
