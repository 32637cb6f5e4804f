// The room jobs on a demo folder of 100,000 seated candidates (gendemo --stage seated: about
// 2,000 rooms in 3,400 room rows): arranging every row, clearing every seat, the automatic
// arrangement of a school of 4,400, the range's candidates the room screen lists, the room list
// and the allocation sheet, a room plan file of 3,400 lines; the seat tables of every written
// room (filled and renumbered, laid out, written as PDF), the seat labels of every candidate
// with their QR codes, and the practical candidates written per school and trade.
//
//   build-release/bin/bench_rooms [--benchmark_filter=...]

#include "bench/support/demofolder.h"
#include "common/installation.h"
#include "common/output/report.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "rooms/claord1_jobs.h"
#include "rooms/claord_jobs.h"
#include "rooms/clastu.h"
#include "rooms/labels_jobs.h"
#include "rooms/roomlist.h"
#include "rooms/roomplan.h"
#include "rooms/sit_jobs.h"
#include "tools/demodata.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

constexpr int kCandidates = 100000;

// The application folder, made once, with the build's templates.
QString appDir()
{
    static QString made;
    if (!made.isEmpty())
        return made;
    const QString app = workDir().filePath(u"demo"_s);
    makeDemo(QDir(app).filePath(u"data"_s), demoOptions(kCandidates, demo::Stage::Seated));
    copyTemplates(app);
    copyForms(app);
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

// Every written room's seat table: sit filled, every seat number written back (they are all
// cleared before each run, so each run renumbers every seated candidate).
void BM_SeatTablesFill(benchmark::State &state)
{
    Database db(QDir(appDir()).filePath(u"data"_s));
    QuietDesktop desktop;
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const FieldRef seat = stu->ref(u"setno");
    rooms::SeatTableResult result;
    for (auto _ : state) {
        state.PauseTiming();
        {
            WriteBatch batch(*stu);
            for (int r : stu->select())
                stu->setValueAt(r, seat.index(), 0.0);
        }
        state.ResumeTiming();
        result = rooms::fillSeatTable(db, desktop, {});
    }
    state.counters["rooms"] = result.rooms;
    state.counters["seated"] = result.seated;
    state.counters["renumbered"] = result.renumbered;
}
BENCHMARK(BM_SeatTablesFill)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

std::shared_ptr<PageModel> seatPages(Database &db, const Settings &settings)
{
    std::shared_ptr<Table> sit = db.openExclusive(u"sit"_s);
    rooms::SeatTableOptions o;
    o.year = 115;
    return layoutReport(appDir(), settings, u"sit"_s, *sit, rooms::seatValues(o));
}

void BM_SeatTablesPages(benchmark::State &state)
{
    Database db(QDir(appDir()).filePath(u"data"_s));
    QuietDesktop desktop;
    Settings settings(QDir(appDir()).filePath(u"dorvane"_s));
    rooms::fillSeatTable(db, desktop, {});
    std::shared_ptr<PageModel> pages;
    for (auto _ : state)
        pages = seatPages(db, settings);
    state.counters["pages"] = pages->pages.size();
}
BENCHMARK(BM_SeatTablesPages)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_SeatTablesPdf(benchmark::State &state)
{
    Database db(QDir(appDir()).filePath(u"data"_s));
    QuietDesktop desktop;
    Settings settings(QDir(appDir()).filePath(u"dorvane"_s));
    rooms::fillSeatTable(db, desktop, {});
    const std::shared_ptr<PageModel> pages = seatPages(db, settings);
    const QString pdf = workDir().filePath(u"sit.pdf"_s);
    for (auto _ : state)
        writePdf(pdf, *pages);
    state.counters["pages"] = pages->pages.size();
    state.counters["MB"] = double(QFileInfo(pdf).size()) / 1e6;
}
BENCHMARK(BM_SeatTablesPdf)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// Seat labels of every seated candidate (every room marked alike: all rooms are unmarked in
// the demo), collected into sitlab and laid out with a QR code on each.
void BM_SeatLabelsWithQr(benchmark::State &state)
{
    Database db(QDir(appDir()).filePath(u"data"_s));
    Settings settings(QDir(appDir()).filePath(u"dorvane"_s));
    rooms::SeatLabelOptions o;
    o.year = 115;
    int labels = 0;
    qsizetype pages = 0;
    for (auto _ : state) {
        labels = rooms::fillSeatLabels(db, o);
        std::shared_ptr<Table> sitlab = db.openExclusive(u"sitlab"_s);
        sitlab->setOrder(u"clanosetno"_s);
        pages =
            layoutReport(appDir(), settings, u"sitlab"_s, *sitlab, rooms::seatLabelValues(db, o))
                ->pages.size();
    }
    state.counters["labels"] = labels;
    state.counters["pages"] = double(pages);
}
BENCHMARK(BM_SeatLabelsWithQr)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The same, and every label's QR code made into its modules as the renderer makes them.
void BM_SeatLabelsWithQrEncoded(benchmark::State &state)
{
    Database db(QDir(appDir()).filePath(u"data"_s));
    Settings settings(QDir(appDir()).filePath(u"dorvane"_s));
    rooms::SeatLabelOptions o;
    o.year = 115;
    qsizetype codes = 0;
    for (auto _ : state) {
        rooms::fillSeatLabels(db, o);
        std::shared_ptr<Table> sitlab = db.openExclusive(u"sitlab"_s);
        sitlab->setOrder(u"clanosetno"_s);
        const auto model =
            layoutReport(appDir(), settings, u"sitlab"_s, *sitlab, rooms::seatLabelValues(db, o));
        codes = 0;
        for (const Page &page : model->pages) {
            for (const PageItem &item : page.items) {
                if (item.kind != PageItem::Qr)
                    continue;
                int side = 0;
                benchmark::DoNotOptimize(qrModules(item.text, &side));
                ++codes;
            }
        }
    }
    state.counters["codes"] = double(codes);
}
BENCHMARK(BM_SeatLabelsWithQrEncoded)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// The QR codes of one sheet of 24 seat labels drawn (what a printer or the PDF gets per page).
void BM_QrCodes(benchmark::State &state)
{
    for (auto _ : state) {
        for (int i = 0; i < 24; ++i) {
            int side = 0;
            benchmark::DoNotOptimize(qrModules(QString::number(10000 + i), &side));
        }
    }
}
BENCHMARK(BM_QrCodes)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_ExportByClass(benchmark::State &state)
{
    Database db(QDir(appDir()).filePath(u"data"_s));
    const QString folder = workDir().filePath(u"claord1"_s);
    rooms::ClassExportResult result;
    for (auto _ : state)
        result = rooms::exportByClass(db, folder);
    state.counters["files"] = result.files.size();
}
BENCHMARK(BM_ExportByClass)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    // Fonts for the PDF need a GUI application; the offscreen platform serves without a display.
    return runBenchmarks(argc, argv, App::Offscreen);
}
