// A seat-table-like run: 100,000 candidates, 45 to a page (one room a page), laid out from a
// table and rendered to PDF.
#include "bench/support/demofolder.h"
#include "common/output/report.h"
#include "common/settings.h"

#include "data/table.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

const int kRows = 100000;

// Built once and shared by both benchmarks. Members are destroyed in reverse order, so the table
// goes before the QTemporaryDir that removes the folder holding its file.
struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Table> table;
    std::unique_ptr<Settings> settings;
    std::shared_ptr<PageModel> model;

    Fixture()
    {
        TableDef def;
        def.name = u"seat"_s;
        def.fields = {{u"clano"_s, 'C', 4, 0},
                      {u"setno"_s, 'N', 2, 0},
                      {u"regno"_s, 'C', 8, 0},
                      {u"p_name"_s, 'C', 12, 0},
                      {u"p_schno"_s, 'C', 2, 0}};
        table = Table::create(dir.filePath(u"seat.dbf"_s), def);
        {
            // The inner block ends the batch before the constructor goes on, so it is over before
            // a layout reads the table.
            WriteBatch batch(*table);
            const QStringList names = {u"王小明"_s, u"歐陽娜娜"_s, u"陳大文"_s, u"林美玲"_s};
            for (int i = 0; i < kRows; ++i) {
                table->appendBlank();
                // Rows 0 to 44 get "0001" and row 45 starts "0002"; the last row, 99999, falls in
                // "2223", a room of only 10. Rows are appended in room order, so each room is one
                // unbroken run for the group on clano.
                table->setStr(u"clano"_s, u"%1"_s.arg(i / 45 + 1, 4, 10, QLatin1Char('0')));
                table->setNum(u"setno"_s, i % 45 + 1);
                table->setStr(u"regno"_s, QString::number(10100001 + i));
                table->setStr(u"p_name"_s, names.at(i % names.size()));
                table->setStr(u"p_schno"_s, u"%1"_s.arg(i % 40 + 1, 2, 10, QLatin1Char('0')));
            }
        }
        // QFile does not create missing folders, so form/ must exist before the open.
        QDir(dir.path()).mkpath(u"form"_s);
        QFile f(dir.filePath(u"form/seat.json"_s));
        f.open(QIODevice::WriteOnly);
        // A full room fits one A4 page: the header of 20 and 45 rows of 5.5 make 267.5 mm, within
        // the 277 left by the top and bottom margins. A taller row or header can push a room onto
        // a second page.
        f.write(R"({ "kind": "report",
          "page": { "size": "A4", "margins": { "left": 15, "top": 10, "right": 15, "bottom": 10 } },
          "groups": [ { "field": "clano", "newPage": true,
            "header": { "height": 20, "elements": [
              { "type": "text", "text": "{area} 學科測試座位表", "x": 0, "y": 0, "w": 180, "h": 10, "font": { "size": 16, "bold": true }, "align": "center" },
              { "type": "text", "text": "試場 {clano}", "x": 0, "y": 11, "w": 60, "h": 7 },
              { "type": "text", "text": "第 {pageNo} 頁／共 {pageCount} 頁", "x": 120, "y": 11, "w": 60, "h": 7, "align": "right" },
              { "type": "line", "x1": 0, "y1": 19, "x2": 180, "y2": 19, "lineWidth": 0.4 } ] } } ],
          "bands": { "detail": { "height": 5.5, "elements": [
            { "type": "field", "name": "setno", "x": 0, "y": 0, "w": 12, "h": 5.5, "width": 2, "align": "right" },
            { "type": "field", "name": "regno", "x": 16, "y": 0, "w": 30, "h": 5.5 },
            { "type": "field", "name": "p_name", "x": 50, "y": 0, "w": 40, "h": 5.5 },
            { "type": "field", "name": "school", "x": 95, "y": 0, "w": 60, "h": 5.5 },
            { "type": "line", "x1": 0, "y1": 5.5, "x2": 180, "y2": 5.5, "lineWidth": 0.1 } ] } } })");
        f.close();
        settings = std::make_unique<Settings>(dir.filePath(u"dorvane"_s));
    }

    std::shared_ptr<PageModel> layout()
    {
        // Supplies the two names in the form that are not columns of the table; p_schno "07" gives
        // 台北市立第07高級職業學校. Any other name gets an invalid QVariant.
        const NamedValues values = [](const QString &name, const Row &row) -> QVariant {
            if (name == u"area")
                return u"台北市"_s;
            if (name == u"school")
                return QString(u"台北市立第"_s + row.str(u"p_schno"_s) + u"高級職業學校"_s);
            return {};
        };
        return layoutReport(dir.path(), *settings, u"seat"_s, *table, values);
    }
};

Fixture &fixture()
{
    // Built on the first call, inside a benchmark but ahead of its timed loop, so filling the
    // table is not measured.
    static Fixture f;
    return f;
}

void BM_SeatTablePageModel(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // Kept in the fixture for the PDF benchmark to reuse. From the second iteration the old
        // model lives until the new one is assigned.
        f.model = f.layout();
        benchmark::DoNotOptimize(f.model);
    }
    state.counters["pages"] = double(f.model->pages.size());
}
BENCHMARK(BM_SeatTablePageModel)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SeatTablePdf(benchmark::State &state)
{
    Fixture &f = fixture();
    // With a filter the PDF benchmark may run alone; the layout is then made here, untimed.
    if (!f.model)
        f.model = f.layout();
    const QString pdf = f.dir.filePath(u"seat.pdf"_s);
    for (auto _ : state)
        writePdf(pdf, *f.model, u"seat"_s);
    state.counters["pages"] = double(f.model->pages.size());
    state.counters["MB"] = double(QFileInfo(pdf).size()) / 1e6;
}
BENCHMARK(BM_SeatTablePdf)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char **argv)
{
    // The fixture is first built while the benchmarks run, not during static initialisation.
    return runBenchmarks(argc, argv, App::Offscreen);
}
