#pragma once

// Schools, trades and the fee file paid.dbf for the numbering and the fee counts.

#include "data/database.h"
#include "data/schema.h"
#include "data/table.h"

#include <QString>
#include <QStringList>

#include <map>

namespace dorvane::testing {

inline void addCodeRows(Database &db, const QString &table, const QString &codeField,
                        const QString &nameField, const QStringList &codes)
{
    auto t = db.open(table);
    for (const QString &c : codes) {
        const QStringList f = c.split(u' ');
        t->appendBlank();
        t->setStr(codeField, f.at(0));
        t->setStr(nameField, f.value(1));
    }
}

// "01 市立大安高工", ...
inline void addSchools(Database &db, const QStringList &schools)
{
    addCodeRows(db, QStringLiteral("schno"), QStringLiteral("no"), QStringLiteral("name"), schools);
}
inline void addTrades(Database &db, const QStringList &trades)
{
    addCodeRows(db, QStringLiteral("kind"), QStringLiteral("k_no"), QStringLiteral("k_name"),
                trades);
}

// A fee file with cKK and nKK for KK from 01 to `trades` (leaving out the field `omit`). Each
// row is "SS KK=flag:counts ...": counts are up to eight numbers separated by commas (the
// highest grade's full test, practical exempt, written exempt, both exempt, then the other
// grades'), the rest 0; or a quoted text written as it stands ("05=1:\"00a3\""). Trades a row
// does not name get flag 0 and blanks.
inline void writeFeeFile(Database &db, int trades, const QStringList &rows,
                         const QString &omit = {})
{
    TableDef def{QStringLiteral("paid"), {{QStringLiteral("schno"), 'C', 2, 0}}, {}};
    def.inDatabase = false;
    for (int k = 1; k <= trades; ++k) {
        const QString kk = QString::number(k).rightJustified(2, u'0');
        if (QStringLiteral("c") + kk != omit)
            def.fields.append({QStringLiteral("c") + kk, 'N', 1, 0});
        if (QStringLiteral("n") + kk != omit)
            def.fields.append({QStringLiteral("n") + kk, 'C', 32, 0});
    }
    auto t = Table::create(db.dataDir() + QStringLiteral("/paid.dbf"), def);
    for (const QString &row : rows) {
        const QStringList parts = row.split(u' ', Qt::SkipEmptyParts);
        t->appendBlank();
        t->setStr(u"schno", parts.value(0));
        for (qsizetype i = 1; i < parts.size(); ++i) {
            const QString kk = parts[i].left(2);
            const int flag = parts[i].mid(3, 1).toInt();
            QString counts = parts[i].mid(5);
            QString text;
            if (counts.startsWith(u'"')) {
                text = counts.mid(1, counts.size() - 2);
            } else {
                const QStringList n = counts.split(u',');
                for (int c = 0; c < 8; ++c)
                    text += QString::number(n.value(c).toInt()).rightJustified(4, u'0');
            }
            if (t->hasField(QString(QStringLiteral("c") + kk)))
                t->setNum(QString(QStringLiteral("c") + kk), flag);
            if (t->hasField(QString(QStringLiteral("n") + kk)))
                t->setStr(QString(QStringLiteral("n") + kk), text);
        }
    }
}

} // namespace dorvane::testing
