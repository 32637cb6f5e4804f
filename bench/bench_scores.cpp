// The score screens on a large exam area: a seated folder of 100,000 generated candidates with
// the card reader's file (about 88,000 rows) and the examiners' sco2.dbf. The card file read,
// checked and transferred, the card check's workbook, the sco2 transfer, and the practical
// entry's list and page turn.
#include "app/startup.h"
#include "bench/support/demofolder.h"
#include "common/context.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/sco2in1.h"
#include "scores/sco2in1_job.h"
#include "scores/scopost_job.h"
#include "tools/demodata.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;
using namespace dorvane::scores;

namespace {

const int kCandidates = 100000;

// Answers every question Yes and shows nothing.
class QuietDesktop : public bench::QuietDesktop
{
public:
    int errors = 0;
    void message(const QString &, MsgIcon icon, const QString &) override
    {
        errors += icon == MsgIcon::Critical;
    }
    void showWorkbook(const QString &path) override { QFile::remove(path); }
};

struct Fixture
{
    QTemporaryDir dir;
    std::unique_ptr<Session> session;
    QuietDesktop desktop;
    std::unique_ptr<AppContext> ctx;
    QString card;

    Fixture()
    {
        session = startSession(dir.path());
        fillDemo(*session->db, demoOptions(kCandidates, demo::Stage::Seated));
        ctx = std::make_unique<AppContext>(
            AppContext{*session->db, desktop, session->settings, dir.path(), nullptr, {}});
        card = session->db->pathOf(u"card115"_s);
    }

    CardFile readCard() const
    {
        std::unique_ptr<Table> t = Database::openFile(card);
        return readCardFile(*t, u"未轉入任何成績"_s);
    }

    // Every candidate back to no result, so that each run writes every score anew.
    void clear(const QString &field)
    {
        Table &t = *session->db->open(u"studata1"_s);
        WriteBatch batch(t);
        const int fi = t.fieldIndex(field);
        for (int r : t.select())
            t.setValueAt(r, fi, QVariant());
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void BM_ReadCardFile(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        const CardFile card = f.readCard();
        benchmark::DoNotOptimize(card.rows.size());
    }
    state.counters["rows"] = double(f.readCard().rows.size());
}
BENCHMARK(BM_ReadCardFile)->Unit(benchmark::kMillisecond)->UseRealTime();

// "開始轉入": the file read and checked whole, a copy of the candidates, every score written.
void BM_TransferCardFile(benchmark::State &state)
{
    Fixture &f = fixture();
    int transferred = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.clear(u"p_sco1"_s);
        state.ResumeTiming();
        const CardFile card = f.readCard();
        transferred = transferCardScores(*f.session->db, f.desktop, card).transferred;
    }
    state.counters["transferred"] = transferred;
    state.counters["notFound"] = f.desktop.errors;
}
BENCHMARK(BM_TransferCardFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// "核對讀卡檔": the file read, set against every candidate, the workbook written.
void BM_CheckCardFile(benchmark::State &state)
{
    Fixture &f = fixture();
    int missing = 0;
    for (auto _ : state) {
        const CardFile card = f.readCard();
        const CardCheck check = checkCardFile(*f.session->db, card);
        writeCardCheck(check, card, f.dir.path(), 115);
        missing = check.withoutCard;
    }
    state.counters["withoutCard"] = missing;
}
BENCHMARK(BM_CheckCardFile)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// "自動轉入" without the browse window and the question: sco2.dbf read and written.
void BM_TransferSco2(benchmark::State &state)
{
    Fixture &f = fixture();
    int written = 0;
    for (auto _ : state) {
        state.PauseTiming();
        f.clear(u"p_sco2"_s);
        state.ResumeTiming();
        written = transferSco2(*f.session->db, f.desktop);
    }
    state.counters["written"] = written;
}
BENCHMARK(BM_TransferSco2)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// The list of a start number: the largest trade's full-test candidates from its first number.
void BM_PracticalList(benchmark::State &state)
{
    Fixture &f = fixture();
    const Table &t = *f.session->db->open(u"studata1"_s);
    qsizetype n = 0;
    for (auto _ : state) {
        const QList<int> list = practicalList(t, u"0080001"_s);
        n = list.size();
        benchmark::DoNotOptimize(n);
    }
    state.counters["listed"] = double(n);
}
BENCHMARK(BM_PracticalList)->Unit(benchmark::kMillisecond)->UseRealTime();

// The screen's filter button: the page saved, the start number found, the list made, page 1
// filled.
void BM_FilterOnScreen(benchmark::State &state)
{
    Fixture &f = fixture();
    sco2in1 screen(*f.ctx);
    screen.startEdit()->setText(u"0080001"_s);
    for (auto _ : state)
        screen.filterList();
}
BENCHMARK(BM_FilterOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

// A page turn with "自動存檔": the 40 rows written, the next 40 shown.
void BM_PageTurnOnScreen(benchmark::State &state)
{
    Fixture &f = fixture();
    sco2in1 screen(*f.ctx);
    screen.startEdit()->setText(u"0080001"_s);
    screen.filterList();
    bool forward = true;
    for (auto _ : state) {
        if (forward)
            screen.nextPage();
        else
            screen.previousPage();
        forward = !forward;
    }
}
BENCHMARK(BM_PageTurnOnScreen)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Widgets);
}
