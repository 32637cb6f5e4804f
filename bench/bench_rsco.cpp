// The re-check sheets on a large exam area: a seated folder whose yearly card file holds more
// than 100,000 rows, and one written-test room of 45 candidates chosen by their mark and by
// their number range. Each run reads the card file and the key afresh, fills rsco and lays the
// sheets out, as the print button does before the preview opens.
#include "app/startup.h"
#include "bench/support/demofolder.h"
#include "common/output/report.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/rsco_job.h"
#include "tools/demodata.h"

#include <QApplication>
#include <QHash>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;
using namespace dorvane::scores;

namespace {

// About 88 of every 100 candidates sit the written test and have a card row.
const int kCandidates = 115000;
const QString kMark = u"R"_s;

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    int cardRows = 0;
    QString first, last; // the room's lowest and highest number
    int room = 0;        // its candidates

    Fixture()
    {
        session = startSession(dir.path());
        const demo::Report report =
            fillDemo(*session->db, demoOptions(kCandidates, demo::Stage::Seated));
        cardRows = report.cardRows;

        // The fullest room of the written test, its candidates marked.
        Table &stu = *session->db->open(u"studata1"_s);
        QHash<QString, QList<int>> rooms;
        for (int r : stu.select())
            if (!stu.rowAt(r).str(u"clano").isEmpty())
                rooms[stu.rowAt(r).str(u"clano")] << r;
        QList<int> chosen;
        for (const QList<int> &members : std::as_const(rooms))
            if (members.size() > chosen.size())
                chosen = members;
        WriteBatch batch(stu);
        for (int r : chosen) {
            stu.go(r);
            stu.setStr(u"mark", kMark);
            const QString regno = stu.str(u"regno");
            if (first.isEmpty() || regno < first)
                first = regno;
            if (regno > last)
                last = regno;
        }
        room = int(chosen.size());
    }

    RscoOptions options(bool byMark) const
    {
        RscoOptions o;
        o.academicYear = 115;
        o.year = 115;
        o.area = 1;
        if (byMark)
            o.mark = kMark;
        else
            o.first = first, o.last = last;
        return o;
    }

    std::shared_ptr<PageModel> run(const RscoOptions &o) const
    {
        const RscoPrint print = fillRsco(*session->db, o);
        return layoutReport(dir.path(), session->settings, u"rsco"_s, *print.rsco,
                            rscoValues(print, o));
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void sheets(benchmark::State &state, bool byMark)
{
    Fixture &f = fixture();
    const RscoOptions o = f.options(byMark);
    qsizetype pages = 0;
    for (auto _ : state)
        pages = f.run(o)->pages.size();
    state.counters["cardRows"] = f.cardRows;
    state.counters["candidates"] = double(fillRsco(*f.session->db, o).sheets.size());
    state.counters["found"] = double(fillRsco(*f.session->db, o).found);
    state.counters["pages"] = double(pages);
}

// "列印" with the room's mark: every candidate looked at for the mark.
void BM_RoomByMark(benchmark::State &state)
{
    sheets(state, true);
}
BENCHMARK(BM_RoomByMark)->Unit(benchmark::kMillisecond)->UseRealTime();

// "列印" with the room's first and last numbers: the candidates found through their tag. The
// range may hold a few candidates of other rooms.
void BM_RoomByRange(benchmark::State &state)
{
    sheets(state, false);
}
BENCHMARK(BM_RoomByRange)->Unit(benchmark::kMillisecond)->UseRealTime();

// The part of it that is the card file: read whole from the disk.
void BM_ReadCardFile(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString path = f.session->db->pathOf(yearlyCardName(115));
    for (auto _ : state)
        benchmark::DoNotOptimize(Database::openFile(path)->recordCount());
}
BENCHMARK(BM_ReadCardFile)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
