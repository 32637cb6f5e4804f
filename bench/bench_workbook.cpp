// A workbook of 100,000 rows by 18 columns, half texts (Chinese and digits), half numbers:
// filled in memory, then written as .xlsx.
#include "common/output/workbook.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace dorvane;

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

void BM_WorkbookFill(benchmark::State &state)
{
    for (auto _ : state) {
        Workbook wb = filled();
        benchmark::DoNotOptimize(wb);
    }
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

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
