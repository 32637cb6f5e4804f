// A grid over a large ordered table: building the model, and what one edit of the key costs
// while the grid follows the table (a fresh selection and a layout change per change).

#include "bench/support/demofolder.h"
#include "common/forms/tablemodel.h"
#include "data/schema.h"
#include "data/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>

#include <benchmark/benchmark.h>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Table> table;

    explicit Fixture(int rows)
    {
        TableDef def;
        def.name = u"grid"_s;
        def.fields = {{u"name"_s, 'C', 10, 0}, {u"score"_s, 'N', 5, 1}};
        def.tags = {{u"name"_s, {u"name"_s}, false}};
        def.inDatabase = false;
        table = Table::create(QDir(dir.path()).filePath(u"grid.dbf"_s), def);
        {
            WriteBatch batch(*table);
            for (int i = 0; i < rows; ++i) {
                table->appendBlank();
                table->setStr(u"name"_s, u"n%1"_s.arg((i * 7919) % rows, 8, 10, QLatin1Char('0')));
                table->setNum(u"score"_s, i % 100);
            }
        }
        table->setOrder(u"name"_s);
    }
};

void BM_BuildModel(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    for (auto _ : state) {
        TableModel model(*f.table);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_BuildModel)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EditKeyUnderOrder(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    TableModel model(*f.table);
    int i = 0;
    for (auto _ : state) {
        // Alternates the first row's key between both ends of the order, so the row moves;
        // the grid follows when the event loop turns, as it does after a typed edit.
        model.setData(model.index(0, 0), (i++ % 2) ? u"a"_s : u"z"_s);
        QCoreApplication::processEvents();
    }
}
BENCHMARK(BM_EditKeyUnderOrder)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_EditPlainFieldUnderOrder(benchmark::State &state)
{
    Fixture f(int(state.range(0)));
    TableModel model(*f.table);
    int i = 0;
    for (auto _ : state)
        model.setData(model.index(0, 1), QString::number(i++ % 100));
}
BENCHMARK(BM_EditPlainFieldUnderOrder)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

// A job that renumbers every row while a grid is open: the grid follows once, at the end.
void BM_BulkKeyChangesWithGridOpen(benchmark::State &state)
{
    const int rows = int(state.range(0));
    Fixture f(rows);
    std::unique_ptr<TableModel> model;
    if (state.range(1))
        model = std::make_unique<TableModel>(*f.table);
    int round = 0;
    for (auto _ : state) {
        {
            WriteBatch batch(*f.table);
            const QList<int> recnos = f.table->select();
            for (int recno : recnos)
                f.table->setValueAt(
                    recno, 0, u"m%1"_s.arg((recno * 31 + round) % rows, 8, 10, QLatin1Char('0')));
        }
        ++round;
        QCoreApplication::processEvents();
    }
}
// Second argument 0: the same job with no grid open, for comparison.
BENCHMARK(BM_BulkKeyChangesWithGridOpen)
    ->Args({100000, 1})
    ->Args({100000, 0})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Core);
}
