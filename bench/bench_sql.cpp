// SQL over the tables of a demo data folder of 100,000 certified candidates, each statement
// twice: on the DBF tables themselves (argument 0) and on native SQLite tables holding the
// same rows in the same in-memory connection (argument 1), with indexes where the DBF tables
// have the tags the statements seek in.
//
//   build/bin/bench_sql [--benchmark_filter=...]

#include "bench/support/demofolder.h"
#include "data/database.h"
#include "data/error.h"
#include "data/sqltables.h"
#include "data/table.h"
#include "tools/demodata.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::bench;

namespace {

constexpr int Candidates = 100000;

// The demo folder is made in a child process, so the generator's memory is not this one's.
QString makeData()
{
    const QString dir = workDir().filePath(u"demo/data"_s);
    makeDemoApart(dir, demoOptions(Candidates, demo::Stage::Certified));
    return dir;
}

struct Fixture
{
    Database db{makeData()};
    SqlSession sql{db};
    QStringList regnos; // a thousand admission numbers spread over the table

    Fixture()
    {
        for (const QString &t : {u"studata1"_s, u"schno"_s, u"kind"_s})
            sql.run(u"CREATE TABLE native_"_s + t + u" AS SELECT * FROM "_s + t);
        sql.run(u"CREATE INDEX native_regno ON native_studata1(regno)"_s);
        sql.run(u"CREATE INDEX native_schno_no ON native_schno(no)"_s);
        sql.run(u"CREATE INDEX native_kind_no ON native_kind(k_no)"_s);
        const SqlResult r = sql.run(u"SELECT regno FROM studata1 WHERE rowid % 100 = 7"_s);
        for (const QVariantList &row : r.rows)
            regnos << row.first().toString();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

QString table(const benchmark::State &state, const QString &name)
{
    return state.range(0) == 0 ? name : u"native_"_s + name;
}

void both(benchmark::internal::Benchmark *b)
{
    b->ArgName("native")->Arg(0)->Arg(1);
}

void BM_CountWrittenPassed(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString statement =
        u"SELECT COUNT(*) FROM "_s + table(state, u"studata1"_s) + u" WHERE p_sco1 >= 60"_s;
    qlonglong n = 0;
    for (auto _ : state)
        n = f.sql.run(statement).rows.first().first().toLongLong();
    state.counters["rows"] = double(n);
}
BENCHMARK(BM_CountWrittenPassed)->Apply(both)->Unit(benchmark::kMillisecond);

void BM_LookupAdmissionNumber(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString head = u"SELECT * FROM "_s + table(state, u"studata1"_s) + u" WHERE regno = '"_s;
    qsizetype i = 0;
    qsizetype found = 0;
    for (auto _ : state) {
        found += f.sql.run(head + f.regnos.at(i % f.regnos.size()) + u'\'').rows.size();
        ++i;
    }
    state.counters["found_per_lookup"] = double(found) / double(std::max<qsizetype>(i, 1));
}
BENCHMARK(BM_LookupAdmissionNumber)->Apply(both)->Unit(benchmark::kMicrosecond);

void BM_UpdateEveryJudgement(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString head = u"UPDATE "_s + table(state, u"studata1"_s) + u" SET p_sco = "_s;
    int value = 0;
    qint64 changed = 0;
    for (auto _ : state) {
        // Alternating, so that every row really changes each time.
        changed = f.sql.run(head + QString::number(value)).changed;
        value = 1 - value;
    }
    state.counters["rows"] = double(changed);
}
BENCHMARK(BM_UpdateEveryJudgement)->Apply(both)->Unit(benchmark::kMillisecond);

void BM_JoinBySchoolAndTrade(benchmark::State &state)
{
    Fixture &f = fixture();
    const QString statement = u"SELECT s.name, k.k_name, COUNT(*), SUM(p.p_sco1 >= 60) FROM "_s +
                              table(state, u"studata1"_s) + u" p JOIN "_s +
                              table(state, u"schno"_s) + u" s ON s.no = p.p_schno JOIN "_s +
                              table(state, u"kind"_s) +
                              u" k ON k.k_no = p.p_kindno GROUP BY p.p_schno, p.p_kindno"_s;
    qsizetype groups = 0;
    for (auto _ : state)
        groups = f.sql.run(statement).rows.size();
    state.counters["groups"] = double(groups);
}
BENCHMARK(BM_JoinBySchoolAndTrade)->Apply(both)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
