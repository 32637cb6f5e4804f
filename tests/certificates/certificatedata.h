#pragma once

// Code tables and candidates for the certificate tests: a handful of trades (one whose item
// code is too short for a national number), two schools, two departments.

#include "data/database.h"
#include "data/table.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane::testing {

inline void addCertificateCodes(Database &db)
{
    using namespace Qt::StringLiterals;
    auto kind = db.open(u"kind"_s);
    struct Trade
    {
        QString no, name, k5;
        int uni;
    };
    for (const Trade &t : {Trade{u"08"_s, u"烘焙食品(麵包)"_s, u"12000"_s, 0},
                           Trade{u"05"_s, u"美容"_s, u"13500"_s, 0},
                           Trade{u"11"_s, u"電腦軟體應用"_s, u"11800"_s, 1},
                           Trade{u"09"_s, u"短碼職類"_s, u"12"_s, 0}}) {
        kind->appendBlank();
        kind->setStr(u"k_no", t.no);
        kind->setStr(u"k_name", t.name);
        kind->setStr(u"k_5", t.k5);
        kind->setNum(u"uni", t.uni);
    }
    auto sch = db.open(u"schno"_s);
    for (const auto &[no, name] : {std::pair{u"02"_s, u"私立開南商工"_s},
                                   std::pair{u"01"_s, u"市立大安高級工業職業學校"_s}}) {
        sch->appendBlank();
        sch->setStr(u"no", no);
        sch->setStr(u"name", name);
    }
    auto dept = db.open(u"deptno"_s);
    for (const auto &[no, name] :
         {std::pair{u"301"_s, u"資訊科"_s}, std::pair{u"302"_s, u"餐飲管理科技整合科"_s}}) {
        dept->appendBlank();
        dept->setStr(u"dp_no", no);
        dept->setStr(u"dp_name", name);
    }
}

struct Candidate
{
    QString regno = {};
    QString kind = {};
    int p012 = 1;
    int sco = 1;
    QString mark = {};
    QString licno = {};
    QString areano = {};
    QString school = QStringLiteral("01");
    int senior = 1;
    QString name = QStringLiteral("王小明");
    QString id = QStringLiteral("A123456789");
    QDate birth = QDate(2008, 5, 17);
    QString dept = QStringLiteral("301");
    QString deptName = {};
    QString memo = {};
};

inline void addCandidates(Table &t, const QList<Candidate> &cands)
{
    using namespace Qt::StringLiterals;
    for (const Candidate &c : cands) {
        t.appendBlank();
        t.setStr(u"regno", c.regno);
        t.setStr(u"p_kindno", c.kind);
        t.setNum(u"p_012", c.p012);
        t.setNum(u"p_sco", c.sco);
        t.setStr(u"mark", c.mark);
        t.setStr(u"p_licno", c.licno);
        t.setStr(u"p_areano", c.areano);
        t.setStr(u"p_schno", c.school);
        t.setNum(u"senior", c.senior);
        t.setStr(u"p_name", c.name);
        t.setStr(u"p_id", c.id);
        t.setDate(u"p_bdate", c.birth);
        t.setStr(u"p_deptno", c.dept);
        t.setStr(u"p_deptname", c.deptName);
        t.setStr(u"memo", c.memo);
    }
}

// The national ID the numbered candidates below carry: one of its own for each.
inline QString idOf(const QString &regno)
{
    using namespace Qt::StringLiterals;
    return u"A1"_s + regno + u"0"_s;
}

// Qualified candidates of two schools and two trades, of every test type and grade, one
// marked; one not qualified and one not judged yet. All hold certificate numbers.
inline QList<Candidate> numberedCandidates()
{
    using namespace Qt::StringLiterals;
    QList<Candidate> out = {
        {u"0080001"_s, u"08"_s, 1, 1, {}, {}, {}, u"02"_s, 1},
        {u"0080002"_s, u"08"_s, 1, 1, u"A"_s, {}, {}, u"01"_s, 0},
        {u"1080001"_s, u"08"_s, 2, 1, {}, {}, {}, u"01"_s, 1},
        {u"2080001"_s, u"08"_s, 3, 1, {}, {}, {}, u"02"_s, 2},
        {u"3080001"_s, u"08"_s, 4, 1, {}, {}, {}, u"01"_s, 1},
        {u"0080003"_s, u"08"_s, 1, 2, {}, {}, {}, u"01"_s, 1},
        {u"0050001"_s, u"05"_s, 1, 1, {}, {}, {}, u"01"_s, 1},
        {u"0050002"_s, u"05"_s, 1, 0, {}, {}, {}, u"02"_s, 1},
    };
    for (Candidate &c : out) {
        c.id = idOf(c.regno);
        c.licno = (c.kind == u"08" ? u"120"_s : u"135"_s) + u"00"_s + c.regno.right(4);
        c.areano = u"1200"_s + c.regno.right(4);
    }
    return out;
}

// Every candidate as "regno licno areano", in admission-number order, whatever the table's
// order and filter.
inline QStringList certificateState(Table &t)
{
    using namespace Qt::StringLiterals;
    QList<std::pair<QString, QString>> rows;
    for (int r = 1; r <= t.recordCount(); ++r) {
        if (t.isDeleted(r))
            continue;
        const Row row = t.rowAt(r);
        rows.append({row.str(u"regno"),
                     row.str(u"regno") + u' ' + row.str(u"p_licno") + u' ' + row.str(u"p_areano")});
    }
    std::sort(rows.begin(), rows.end());
    QStringList out;
    for (const auto &r : rows)
        out << r.second.trimmed();
    return out;
}

} // namespace dorvane::testing
