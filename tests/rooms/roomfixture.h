#pragma once

// Small school, trade, candidate and room tables for the room tests.

#include "data/database.h"
#include "data/table.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace dorvane::testing {

// Three schools with their exam-site codes, and two trades.
inline void addCodes(Database &db)
{
    auto sch = db.open(QStringLiteral("schno"));
    const QList<QStringList> schools = {
        {QStringLiteral("01"), QStringLiteral("市立大安高工"), QStringLiteral("10")},
        {QStringLiteral("02"), QStringLiteral("市立松山工農"), QStringLiteral("11")},
        {QStringLiteral("03"), QStringLiteral("私立開南商工"), QStringLiteral("12")}};
    for (const QStringList &s : schools) {
        sch->appendBlank();
        sch->setStr(u"no", s.at(0));
        sch->setStr(u"name", s.at(1));
        sch->setStr(u"exam_no", s.at(2));
    }
    auto kind = db.open(QStringLiteral("kind"));
    for (const auto &[no, name] : {std::pair{QStringLiteral("01"), QStringLiteral("電腦軟體應用")},
                                   std::pair{QStringLiteral("02"), QStringLiteral("會計事務")}}) {
        kind->appendBlank();
        kind->setStr(u"k_no", no);
        kind->setStr(u"k_name", name);
    }
}

// A candidate of a school; the trade and test type follow from the admission number unless the
// number is blank (then trade 01, the given type).
inline void addStudent(Table &stu, const QString &regno,
                       const QString &school = QStringLiteral("01"), int type = 0,
                       const QString &name = {})
{
    stu.appendBlank();
    stu.setStr(u"regno", regno);
    stu.setStr(u"p_schno", school);
    const QString trade = regno.size() >= 3 ? regno.mid(1, 2) : QStringLiteral("01");
    stu.setStr(u"p_kindno", trade);
    stu.setNum(u"p_012", type > 0 ? type : regno.left(1).toInt() + 1);
    stu.setStr(u"p_name", name.isEmpty() ? QStringLiteral("考生") + regno.right(3) : name);
}

// Candidates with consecutive admission numbers from `first`, count of them.
inline void addStudents(Table &stu, const QString &first, int count,
                        const QString &school = QStringLiteral("01"))
{
    const qlonglong start = first.toLongLong();
    for (int i = 0; i < count; ++i)
        addStudent(stu, QString::number(start + i).rightJustified(7, u'0'), school);
}

inline void addRoom(Table &claord, const QString &host, const QString &room, const QString &first,
                    const QString &last, const QString &mark = {})
{
    claord.appendBlank();
    claord.setStr(u"mark", mark);
    claord.setStr(u"schno", host);
    claord.setStr(u"clano", room);
    claord.setStr(u"st_no", first);
    claord.setStr(u"ed_no", last);
}

// "mark|host|room|first|last" of every row not deleted, in record order.
inline QStringList roomRows(const Table &claord)
{
    QStringList out;
    for (int r = 1; r <= claord.recordCount(); ++r) {
        if (claord.isDeleted(r))
            continue;
        const Row row = claord.rowAt(r);
        out << QStringList{row.str(u"mark"), row.str(u"schno"), row.str(u"clano"),
                           row.str(u"st_no"), row.str(u"ed_no")}
                   .join(u'|');
    }
    return out;
}

// "regno room/seat" of every candidate that has a room or a seat, in admission-number order.
inline QStringList seats(const Table &stu)
{
    QStringList out;
    for (int r : stu.keyRange(QStringLiteral("regno"), {}, {})) {
        const Row row = stu.rowAt(r);
        if (row.isBlank(u"clano") && row.integer(u"setno") == 0)
            continue;
        out << row.str(u"regno").trimmed() + u' ' + row.str(u"clano").trimmed() + u'/' +
                   QString::number(row.integer(u"setno"));
    }
    return out;
}

// The seats a room's candidates from `first` get, numbered from `seat`: "0010001 1001/1", ...
inline QStringList expectedSeats(const QString &first, int count, const QString &room, int seat = 1)
{
    QStringList out;
    const qlonglong start = first.toLongLong();
    for (int i = 0; i < count; ++i)
        out << QString::number(start + i).rightJustified(7, u'0') + u' ' + room + u'/' +
                   QString::number(seat + i);
    return out;
}

} // namespace dorvane::testing
