/*
 * Translates practical results between stored numbers, typed codes and status texts, and reads and
 * writes them in studata1. practicalList picks the records a page shows, and savePracticalPage
 * writes the typed codes back to those record numbers. transferSco2 reads the whole outside table
 * into memory, closes it, and only then looks up and writes the candidates.
 */
#include "scores/sco2in1_job.h"

#include "common/bulkchange.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "scores/regnoindex.h"

#include <QDir>

#include <cmath>
#include <memory>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

// The range is tested before the conversion to int, so a huge value or NaN becomes 0 instead of an
// undefined conversion.
PracticalCode codeOfStored(double sco2)
{
    // A stored value between the codes (1.5, say) is none of them.
    const int code = sco2 >= 1 && sco2 <= 3 && sco2 == std::floor(sco2) ? int(sco2) : 0;
    const QString name = practicalResultName(code);
    if (name.isEmpty())
        return {QString(), u"未測驗"_s};
    return {QString::number(code), name};
}

// 0 stands for a blank as well as for a refused code; statusOfCode tells the two apart.
int storedOfCode(const QString &code)
{
    const QString c = code.trimmed();
    if (c == u"1"_s)
        return 1;
    if (c == u"2"_s)
        return 2;
    if (c == u"3"_s)
        return 3;
    return 0;
}

QString statusOfCode(const QString &code)
{
    const QString c = code.trimmed();
    // Blank has to be tested first, because storedOfCode gives 0 for it too. A 4 then ends with an
    // empty text, and a 2 with the status of stored value 2.
    if (c.isEmpty())
        return u"未測驗"_s;
    const int stored = storedOfCode(c);
    return stored == 0 ? QString() : codeOfStored(stored).status;
}

QString rowLabel(int row, const QString &regno, const QString &name)
{
    return u"("_s + rjust(row, 2) + u")"_s + regno + u" "_s + name;
}

QList<int> practicalList(const Table &studata1, const QString &start)
{
    const QByteArray from = regnoKey(start, studata1.field(u"regno").width);
    if (from.isEmpty())
        return {};
    // Characters 2-3 of the start number as the trade field holds them.
    const QString trade = start.trimmed().mid(1, 2);
    if (!Big5::canEncode(trade))
        return {};
    // Padded to the field's width, so that it can be compared with the raw bytes of each record.
    const QByteArray kind = Big5::encode(Big5::pad(trade, studata1.field(u"p_kindno").width));
    const FieldRef regno = studata1.ref(u"regno");
    const FieldRef kindno = studata1.ref(u"p_kindno");
    QList<int> list;
    // From 02500010, with trade 25 in each record, 02500012 is listed, 12500003 is passed over for
    // its leading 1, and 22500001 is listed again.
    for (int recno : studata1.keyRange(u"regno"_s, from, {})) {
        const Row row = studata1.rowAt(recno);
        if (row.bytes(kindno) != kind)
            continue;
        if (row.bytes(regno).startsWith('1'))
            continue;
        list << recno;
    }
    return list;
}

void savePracticalPage(Table &studata1, const QList<int> &recnos, const QStringList &codes)
{
    const int field = studata1.fieldIndex(u"p_sco2");
    for (qsizetype i = 0; i < recnos.size(); ++i) {
        const int recno = recnos.at(i);
        if (recno <= 0 || studata1.isDeleted(recno))
            continue;
        // A code missing from a shorter list reads as an empty string and stores 0.
        studata1.setValueAt(recno, field, double(storedOfCode(codes.value(i))));
    }
}

int transferSco2(Database &db, Desktop &desktop, const Progress &progress)
{
    std::unique_ptr<Table> sco2 = openOutsideTable(desktop, db.pathOf(u"sco2"_s));
    QStringList missing;
    // Both names are tested before anything is thrown, so one message can list both missing
    // fields.
    for (const QString &name : {u"regno"_s, u"sco2"_s})
        if (!sco2->hasField(name))
            missing << name;
    if (!missing.isEmpty())
        throw Error(Error::NoSuchField, u"術科成績檔 "_s + QDir::toNativeSeparators(sco2->path()) +
                                            u" 缺少欄位："_s + missing.join(u"、"_s) +
                                            u"，未轉入任何成績。"_s);
    desktop.browse(*sco2, QDir::toNativeSeparators(sco2->path()));

    // Read after the browse: what the user corrected there is what goes in.
    struct Result
    {
        QString regno;
        QByteArray key;
        int stored = 0; // 0: leaves the candidate as it is
    };
    QList<Result> rows;
    for (int recno : sco2->select()) {
        const Row row = sco2->rowAt(recno);
        Result r;
        r.regno = row.str(u"regno");
        r.key = regnoKey(r.regno);
        const QString letter = row.str(u"sco2").trimmed().toUpper();
        r.stored = letter == u"P"_s ? 1 : letter == u"N"_s ? 2 : letter == u"A"_s ? 3 : 0;
        rows << r;
    }
    sco2.reset();

    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    Table &t = *studata1;
    const RegnoIndex index(t);
    const int field = t.fieldIndex(u"p_sco2");
    const int total = int(rows.size());
    int written = 0;
    BulkChange bulk(u"轉入術科成績"_s, {&t}, progress);
    for (int i = 0; i < total; ++i) {
        // Reports at rows 1, 2001, 4001 and so on, not for each row.
        if (i % 2000 == 0)
            bulk.progress(i, total, u"轉入第 "_s + QString::number(i + 1) + u" 筆成績 .."_s);
        const Result &r = rows.at(i);
        const int recno = index.find(r.key);
        // Comes before the test for an empty result, so an unknown number is reported even when
        // its row carries no usable letter.
        if (recno == 0) {
            desktop.error(u"找不到考號"_s + r.regno);
            continue;
        }
        if (r.stored == 0)
            continue;
        // If a number occurs twice, the later usable result stays, and both rows add to the count.
        t.setValueAt(recno, field, double(r.stored));
        ++written;
    }
    bulk.finish(written);
    bulk.progress(total, total);
    return written;
}

} // namespace dorvane::scores
