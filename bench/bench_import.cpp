// The candidate import and the HOMEPAGE export at the size of a large exam area: 100,000
// candidates, and a file of 100,000 rows of which half are already registered.

#include "bench/support/demofolder.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/schema.h"
#include "data/table.h"
#include "registration/output.h"
#include "registration/txtin1_job.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <memory>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

constexpr int kCandidates = 100000;

const QString kSurnames = u"王陳林李張黃吳劉蔡楊許鄭謝郭洪曾邱廖賴周"_s;
const QString kGiven = u"小明美玲志豪淑芬家豪雅婷俊傑怡君建宏佳穎"_s;

// Candidate number i: a stable ID and trade, and the fields a school's file carries.
void fillCandidate(Table &t, int i, bool fromSchoolFile)
{
    const int kind = 1 + i % 20;
    const QString kindNo = QString::number(kind).rightJustified(2, u'0');
    t.setStr(u"p_id", u"A"_s + QString::number(100000000 + i / 2));
    t.setStr(u"p_kindno", kindNo);
    t.setStr(u"regno", u"0"_s + kindNo + QString::number(i % 10000).rightJustified(4, u'0'));
    t.setStr(u"p_name", kSurnames.mid(i % 20, 1) + kGiven.mid((i / 20) % 20, 2));
    t.setDate(u"p_bdate", QDate(2003 + i % 5, 1 + i % 12, 1 + i % 28));
    t.setStr(u"p_add", u"臺北市中正區重慶南路一段"_s + QString::number(1 + i % 300) + u"號"_s);
    t.setStr(u"p_zip", u"100"_s);
    t.setStr(u"p_tel", u"02"_s + QString::number(23000000 + i));
    t.setStr(u"p_schno", QString::number(1 + i % 40).rightJustified(2, u'0'));
    t.setStr(u"p_deptno", QString::number(301 + i % 30));
    t.setStr(u"p_deptname", fromSchoolFile && i % 3 ? QString() : u"資訊科"_s);
    t.setNum(u"p_grade", 1 + i % 3);
    t.setStr(u"p_class", QString(QChar(u'A' + i % 6)));
    if (fromSchoolFile)
        t.setNum(u"p_cor", 1 + i % 5); // older school files carry the division as a number
    else
        t.setStr(u"p_cor", QString(QChar(u'A' + i % 5)));
    t.setNum(u"senior", i % 2);
    t.setNum(u"spc", i % 6);
    t.setNum(u"p_012", 1);
    t.setStr(u"no", QString::number(i % 10000).rightJustified(4, u'0'));
    t.setStr(u"mark", QString());
    if (!fromSchoolFile) {
        t.setNum(u"p_sco1", (i % 201) / 2.0);
        t.setNum(u"p_sco2", i % 4);
        t.setNum(u"p_sco", i % 3);
        t.setStr(u"clano", u"01"_s + QString::number(i % 90 + 10));
        t.setNum(u"setno", 1 + i % 50);
    }
}

void fillCandidates(Table &t, int count, int first = 0)
{
    WriteBatch batch(t);
    for (int i = first; i < first + count; ++i) {
        t.appendBlank();
        fillCandidate(t, i, false);
    }
}

void fillCodes(Database &db)
{
    auto sch = db.open(u"schno"_s);
    auto dept = db.open(u"deptno"_s);
    auto kind = db.open(u"kind"_s);
    for (int i = 1; i <= 40; ++i) {
        sch->appendBlank();
        sch->setStr(u"no", QString::number(i).rightJustified(2, u'0'));
        sch->setStr(u"name", u"市立第"_s + QString::number(i) + u"高級工業職業學校"_s);
    }
    for (int i = 0; i < 30; ++i) {
        dept->appendBlank();
        dept->setStr(u"dp_no", QString::number(301 + i));
        dept->setStr(u"dp_name", u"資料處理科"_s);
    }
    for (int i = 1; i <= 20; ++i) {
        kind->appendBlank();
        kind->setStr(u"k_no", QString::number(i).rightJustified(2, u'0'));
        kind->setStr(u"k_name", u"電腦軟體應用"_s);
    }
}

void BM_Import(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir tmp;
        auto db = std::make_unique<Database>(QDir(tmp.path()).filePath(u"data"_s));
        fillCodes(*db);
        // The installation holds candidates 0 .. 99,999; the file brings 50,000 .. 149,999.
        fillCandidates(*db->open(u"studata1"_s), kCandidates);
        TableDef def = *findTableDef(u"studata1"_s);
        def.name = u"regtemp"_s;
        def.tags.clear();
        def.inDatabase = false;
        for (FieldDef &f : def.fields)
            if (f.name == u"p_cor")
                f = FieldDef{u"p_cor"_s, 'N', 2, 0};
        const QString srcPath = QDir(tmp.path()).filePath(u"school.dbf"_s);
        {
            auto src = Table::create(srcPath, def);
            WriteBatch batch(*src);
            for (int i = kCandidates / 2; i < kCandidates / 2 + kCandidates; ++i) {
                src->appendBlank();
                fillCandidate(*src, i, true);
            }
        }
        auto source = Database::openFile(srcPath);
        int reports = 0;
        QElapsedTimer clock;
        qint64 checked = 0;
        state.ResumeTiming();
        clock.start();

        const auto result =
            registration::importCandidates(*db, *source, {}, [&](int, int, const QString &status) {
                if (!checked && status.startsWith(u"轉入"))
                    checked = clock.elapsed();
                ++reports;
            });

        state.PauseTiming();
        if (result.rows != kCandidates || result.added != kCandidates / 2)
            state.SkipWithError("wrong counts");
        state.counters["progress_reports"] = reports;
        state.counters["check_ms"] = double(checked); // converting every row before writing
        source.reset();
        db.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Import)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_HomepageExport(benchmark::State &state)
{
    QTemporaryDir tmp;
    Database db(QDir(tmp.path()).filePath(u"data"_s));
    fillCodes(db);
    fillCandidates(*db.open(u"studata1"_s), kCandidates);
    QuietDesktop desktop{false};
    auto stu = db.openExclusive(u"studata1"_s);
    registration::OutputOptions options;
    options.name = QDir(tmp.path()).filePath(u"HOME"_s);
    options.format = registration::OutputFormat::Homepage;
    for (auto _ : state)
        registration::exportCandidateFile(db, desktop, *stu, options);
}
BENCHMARK(BM_HomepageExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_DbfExport(benchmark::State &state)
{
    QTemporaryDir tmp;
    Database db(QDir(tmp.path()).filePath(u"data"_s));
    fillCandidates(*db.open(u"studata1"_s), kCandidates);
    QuietDesktop desktop{false};
    auto stu = db.openExclusive(u"studata1"_s);
    registration::OutputOptions options;
    options.name = QDir(tmp.path()).filePath(u"DATA1"_s);
    for (auto _ : state)
        registration::exportCandidateFile(db, desktop, *stu, options);
}
BENCHMARK(BM_DbfExport)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return runBenchmarks(argc, argv, App::Core);
}
