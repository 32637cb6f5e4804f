// Workbooks: one of 100,000 rows by 18 columns, half texts (Chinese and digits), half numbers,
// filled in memory, auto-fitted and written as .xlsx; and the two candidate spreadsheets on demo
// data of 100,000 and 1,000,000 candidates, each in a fresh process so that its time and peak
// memory (VmHWM) are its own, against the size of the candidate table file:
//
//   - the MS-EXCEL export of the export screen: every candidate, all 31 fields;
//   - the same rows written by libxlsxwriter alone in its constant-memory mode, read through
//     field handles: what the file costs without the workbook (the ratio is reported);
//   - the candidate screen's sheet: the 18 columns of template mirva1, auto-fitted.
//
//   build-release/bin/bench_workbook [--benchmark_filter=...]
//
// The demo folders are made once per size, in a child process so that the generator's memory
// does not count against the exports.

#include "bench/support/demofolder.h"
#include "common/installation.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "data/table.h"
#include "registration/output.h"
#include "registration/studata_jobs.h"
#include "tools/demodata.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <xlsxwriter.h>

#include <cstdio>
#include <map>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

const int kRows = 100000;
const int kCols = 18;

Workbook filled()
{
    Workbook wb;
    const QStringList names = {u"王小明"_s, u"歐陽娜娜"_s, u"台北市立松山高級工農職業學校"_s,
                               u"電腦軟體應用"_s};
    for (int c = 1; c <= kCols; ++c)
        wb.setText(1, c, u"欄位"_s + QString::number(c));
    for (int r = 2; r <= kRows + 1; ++r) {
        for (int c = 1; c <= kCols; ++c) {
            if (c % 2)
                wb.setText(r, c, c == 1 ? QString::number(10100000 + r) : names.at((r + c) % 4));
            else
                wb.setNumber(r, c, r * 0.5 + c);
        }
    }
    return wb;
}

// What the process holds now (VmRSS), in MiB.
double residentMb()
{
    return double(statusBytes("VmRSS:")) / (1024.0 * 1024.0);
}

void BM_WorkbookFill(benchmark::State &state)
{
    double held = 0;
    for (auto _ : state) {
        const double before = residentMb();
        Workbook wb = filled();
        // The first run shows it; later ones reuse what the first gave back.
        held = std::max(held, residentMb() - before); // 1.8 million cells, held
        benchmark::DoNotOptimize(wb);
    }
    state.counters["held_MB"] = held;
}
BENCHMARK(BM_WorkbookFill)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WorkbookSave(benchmark::State &state)
{
    QTemporaryDir dir;
    const Workbook wb = filled();
    const QString path = dir.filePath(u"big.xlsx"_s);
    for (auto _ : state)
        wb.save(path);
    state.counters["MB"] = double(QFileInfo(path).size()) / 1e6;
}
BENCHMARK(BM_WorkbookSave)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_WorkbookFillAutoFitSave(benchmark::State &state)
{
    QTemporaryDir dir;
    for (auto _ : state) {
        Workbook wb = filled();
        wb.autoFit(1, kCols);
        wb.save(dir.filePath(u"big.xlsx"_s));
    }
}
BENCHMARK(BM_WorkbookFillAutoFitSave)->Unit(benchmark::kMillisecond)->Iterations(2);

// ---------------------------------------------------------------------------------------------
// The candidate spreadsheets, each measured in a process of its own

QString g_self;

// An application folder of n candidates, certified (every field filled), with the program's
// spreadsheet templates.
QString appFor(int n)
{
    static std::map<int, QString> made;
    auto it = made.find(n);
    if (it != made.end())
        return it->second;
    const QString app = workDir().filePath(u"demo"_s + QString::number(n));
    makeDemoApart(app + u"/data"_s, demoOptions(n, demo::Stage::Certified));
    copyFiles(QDir(programTemplatesDir()), QDir(app), u"mirva1.xlt.json"_s);
    made[n] = app;
    return app;
}

// Answers No and keeps the workbook it is handed.
class SheetDesktop : public QuietDesktop
{
public:
    SheetDesktop() : QuietDesktop(false) {}
    void showWorkbook(const QString &path) override { shown = path; }
    QString shown;
};

struct Measured
{
    long peakKiB = 0;
    double seconds = 0;
    double outputMb = 0;
};

Measured measureInChild(const QString &what, const QString &app)
{
    QProcess p;
    p.start(g_self, {u"--measure"_s, what, app});
    p.waitForFinished(-1);
    const QStringList parts = QString::fromLatin1(p.readAllStandardOutput()).trimmed().split(u' ');
    if (p.exitCode() != 0 || parts.size() != 3) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(what),
                     p.readAllStandardError().constData());
        std::exit(1);
    }
    return {parts.at(0).toLong(), parts.at(1).toDouble(), parts.at(2).toDouble()};
}

double fileMb(const QString &path)
{
    return QFileInfo(path).size() / (1024.0 * 1024.0);
}

void candidateSheet(benchmark::State &state, const QString &what)
{
    const QString app = appFor(int(state.range(0)));
    Measured opened, job;
    for (auto _ : state) {
        opened = measureInChild(u"open"_s, app);
        job = measureInChild(what, app);
        state.SetIterationTime(job.seconds);
    }
    const double file = fileMb(app + u"/data/studata1.dbf"_s);
    state.counters["table_MB"] = file;
    state.counters["xlsx_MB"] = job.outputMb;
    state.counters["peak_MB"] = job.peakKiB / 1024.0;
    state.counters["peak_x_table"] = job.peakKiB / 1024.0 / file;
    // What the export adds to a process that has only opened the table.
    state.counters["added_MB"] = (job.peakKiB - opened.peakKiB) / 1024.0;
}

void BM_CandidateExportExcel(benchmark::State &state)
{
    candidateSheet(state, u"export"_s);
}
BENCHMARK(BM_CandidateExportExcel)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The export's rows straight into libxlsxwriter, the reference the workbook is measured by.
void BM_CandidateExportLibxlsxwriterAlone(benchmark::State &state)
{
    const QString app = appFor(int(state.range(0)));
    Measured opened, job, alone;
    for (auto _ : state) {
        opened = measureInChild(u"open"_s, app);
        job = measureInChild(u"export"_s, app);
        alone = measureInChild(u"lxw"_s, app);
        state.SetIterationTime(alone.seconds);
    }
    const double file = fileMb(app + u"/data/studata1.dbf"_s);
    state.counters["table_MB"] = file;
    state.counters["peak_MB"] = alone.peakKiB / 1024.0;
    state.counters["added_MB"] = (alone.peakKiB - opened.peakKiB) / 1024.0;
    state.counters["export_time_x"] = job.seconds / alone.seconds;
    state.counters["export_added_MB"] = (job.peakKiB - opened.peakKiB) / 1024.0;
}
BENCHMARK(BM_CandidateExportLibxlsxwriterAlone)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

void BM_CandidateScreenSheet(benchmark::State &state)
{
    candidateSheet(state, u"sheet"_s);
}
BENCHMARK(BM_CandidateScreenSheet)
    ->Arg(100000)
    ->Arg(1000000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// Every candidate in regno order, field by field as the export writes them, with nothing but
// libxlsxwriter between the record and the file.
void writeAlone(Table &stu, const QString &path)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray tmp = QFile::encodeName(QFileInfo(path).absolutePath());
    options.tmpdir = const_cast<char *>(tmp.constData());
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(book, nullptr);
    const QList<FieldDef> &fields = stu.fields();
    std::vector<FieldRef> refs;
    for (int f = 0; f < fields.size(); ++f) {
        refs.push_back(stu.ref(f));
        worksheet_write_string(ws, 0, lxw_col_t(f), fields.at(f).name.toUtf8().constData(),
                               nullptr);
    }
    stu.setOrder(u"regno"_s);
    lxw_row_t row = 0;
    QByteArray utf8;
    for (int recno : stu.select()) {
        ++row;
        const Row r = stu.rowAt(recno);
        for (int f = 0; f < fields.size(); ++f) {
            const FieldRef &ref = refs[size_t(f)];
            const char type = fields.at(f).type;
            if (type == 'N') {
                if (!r.isBlank(ref))
                    worksheet_write_number(ws, row, lxw_col_t(f), r.num(ref), nullptr);
                continue;
            }
            const QString text = type == 'D' ? RocDate::format(r.date(ref)) : r.str(ref);
            if (text.isEmpty())
                continue;
            utf8 = text.toUtf8();
            worksheet_write_string(ws, row, lxw_col_t(f), utf8.constData(), nullptr);
        }
    }
    workbook_close(book);
}

int measure(const QString &what, const QString &app)
{
    try {
        Database db(app + u"/data"_s);
        // The export screen holds the candidates exclusively, the candidate screen shares them.
        std::shared_ptr<Table> stu =
            what == u"export"_s ? db.openExclusive(u"studata1"_s) : db.open(u"studata1"_s);
        SheetDesktop desktop;
        QElapsedTimer timer;
        timer.start();
        if (what == u"export"_s) {
            registration::OutputOptions options;
            options.name = app + u"/DATA1"_s;
            options.format = registration::OutputFormat::Excel;
            registration::exportCandidateFile(db, desktop, *stu, options);
        } else if (what == u"lxw"_s) {
            desktop.shown = app + u"/DATA1-alone.xlsx"_s;
            writeAlone(*stu, desktop.shown);
        } else if (what == u"sheet"_s) {
            registration::CandidateSheetOptions options;
            registration::exportCandidateSheet(db, desktop, app, options);
        }
        const double seconds = timer.nsecsElapsed() / 1e9;
        const double out = desktop.shown.isEmpty() ? 0 : fileMb(desktop.shown);
        if (!desktop.shown.isEmpty())
            QFile::remove(desktop.shown);
        std::printf("%ld %.6f %.3f\n", peakKiB(), seconds, out);
    } catch (const Error &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc == 4 && std::string(argv[1]) == "--measure")
        return measure(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    g_self = QFileInfo(QString::fromLocal8Bit(argv[0])).absoluteFilePath();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
