/*
 * Turns an answer-card table into checked rows, then either posts their scores to studata1 or
 * reports how they fit the candidates. readCardFile comes first and throws on the first thing it
 * cannot take, so a CardFile it returns is complete. That CardFile goes to transferCardScores,
 * which writes p_sco1, or to checkCardFile, which changes no table and fills a CardCheck for
 * writeCardCheck to lay out as a workbook. Both match a row to a candidate by looking up row.key
 * in a RegnoIndex, where the answer 0 means that nobody has the number.
 */
#include "scores/scopost_job.h"

#include "common/bulkchange.h"
#include "common/forms/tablemodel.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/table.h"
#include "scores/regnoindex.h"

#include <QDateTime>
#include <QDir>
#include <QHash>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

namespace {

// Rows between two progress reports: with 4500 rows the loops report at rows 1, 2001 and 4001, and
// once more at the end.
constexpr int progressStep = 2000;

// The written score's field, N(5,1): what a card's score must fit.
constexpr int scoreWidth = 5;
constexpr int scoreDecimals = 1;

QString shownPath(const Table &t)
{
    return QDir::toNativeSeparators(t.path());
}

QString scoreText(const std::optional<double> &sco)
{
    return sco ? Dbf::numberText(*sco, scoreDecimals) : QString();
}

QString joinRecords(const QList<int> &records)
{
    QStringList parts;
    for (int r : records)
        parts << QString::number(r);
    return parts.join(u"、"_s);
}

// A blank is spelled out, since scoreText gives an empty string for it and the list would show a
// separator with nothing beside it.
QString joinScores(const QList<std::optional<double>> &scores)
{
    QStringList parts;
    for (const auto &s : scores)
        parts << (s ? scoreText(s) : u"空白"_s);
    return parts.join(u"、"_s);
}

} // namespace

CardFile readCardFile(const Table &card, const QString &outcome)
{
    const QString file = shownPath(card);
    QStringList missing;
    // Both names are tested before anything is thrown, so a file that lacks both gets one message
    // naming both.
    for (const QString &name : {u"no"_s, u"sco"_s})
        if (!card.hasField(name))
            missing << name;
    if (!missing.isEmpty())
        throw Error(Error::NoSuchField, u"讀卡檔 "_s + file + u" 缺少欄位："_s +
                                            missing.join(u"、"_s) + u"，"_s + outcome + u"。"_s);
    const int noField = card.fieldIndex(u"no");
    const int scoField = card.fieldIndex(u"sco");
    if (card.fields().at(noField).type != 'C')
        throw Error(Error::BadValue,
                    u"讀卡檔 "_s + file +
                        u" 的 no 欄位不是文字欄位：准考證號碼存成數字會失去開頭的 0，"_s + outcome +
                        u"。"_s);
    const FieldDef &scoDef = card.fields().at(scoField);
    // N and F are the dBase number types and are read as numbers; a C field takes the text branch
    // below and is parsed there.
    const bool numeric = scoDef.type == 'N' || scoDef.type == 'F';
    if (!numeric && scoDef.type != 'C')
        throw Error(Error::BadValue,
                    u"讀卡檔 "_s + file + u" 的 sco 欄位不是數字，"_s + outcome + u"。"_s);

    // Builds the Error for one bad score; the caller throws it. The value quoted is the one in the
    // file, before rounding to the written score.
    auto refuse = [&](int recno, const QString &value, const QString &why) {
        return Error(Error::BadValue, u"讀卡檔 "_s + file + u" 第 "_s + QString::number(recno) +
                                          u" 筆的 sco 欄位「"_s + value + u"」"_s + why + u"，"_s +
                                          outcome + u"。"_s);
    };

    CardFile out;
    out.path = card.path();
    out.cutShort = card.truncationNote();
    const QList<int> recnos = card.select();
    out.rows.reserve(recnos.size());
    for (int recno : recnos) {
        CardRow row;
        // Kept because it can differ from the place in the list: with record 2 marked deleted, the
        // second row is record 3.
        row.recno = recno;
        row.no = card.valueAt(recno, noField).toString();
        row.key = regnoKey(row.no);
        QString shown;
        if (numeric) {
            // Asked before valueAt, so a number field holding something else stops the file here
            // and its text goes into the message.
            const QString bad = unreadableText(card, recno, scoField);
            if (!bad.isEmpty())
                throw refuse(recno, bad, u"不是數字"_s);
            const QVariant v = card.valueAt(recno, scoField);
            if (v.isValid() && !v.isNull()) {
                row.sco = v.toDouble();
                // Uses the decimals of the file's own field, so a refusal below quotes 1000.25
                // from a field with two decimals as 1000.25.
                shown = Dbf::numberText(*row.sco, scoDef.decimals);
            }
        } else {
            shown = card.valueAt(recno, scoField).toString().trimmed();
            if (!shown.isEmpty()) {
                bool ok = false;
                const double v = shown.toDouble(&ok);
                if (!ok || !std::isfinite(v))
                    throw refuse(recno, shown, u"不是數字"_s);
                row.sco = v;
            }
        }
        if (row.sco) {
            // What the written score's field would hold, so the check sees what is written.
            const QString stored = Dbf::numberText(*row.sco, scoreDecimals);
            // The width counts the point and the sign: 999.9 and -99.9 take 5 characters and fit,
            // while 1000 becomes 1000.0 with 6 and is refused. The rounded text is what gets
            // measured, so 999.96 is refused too.
            if (stored.size() > scoreWidth)
                throw refuse(recno, shown, u"超出學科成績欄位 N(5,1) 的範圍"_s);
            // From here on the rounded value stands for the score: 100.04 counts as 100 in the
            // range check, and -1 stays exactly -1 for the comparisons in checkCardFile.
            row.sco = stored.toDouble();
        }
        out.rows << std::move(row);
    }
    return out;
}

QString notFoundText(const CardRow &row)
{
    return u"查無考號<"_s + row.no + u">"_s;
}

QString transferDoneText(const TransferResult &result)
{
    return u"共總轉入"_s + rjust(result.transferred, 5) + u"筆資料\n有"_s +
           rjust(result.notFound, 5) + u"筆查無考號"_s;
}

TransferResult transferCardScores(Database &db, Desktop &desktop, const CardFile &card,
                                  const Progress &progress)
{
    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    Table &t = *studata1;
    t.setOrder(u"regno"_s);
    // Built once, ahead of the loop. The loop changes p_sco1 and no admission number, so the index
    // stays true while rows are written.
    const RegnoIndex index(t);
    const int scoreField = t.fieldIndex(u"p_sco1");
    const int total = int(card.rows.size());

    TransferResult result;
    // Screens showing the candidates hear of the new scores once, at the end.
    BulkChange bulk(u"轉入學科成績"_s, {&t}, progress);
    for (int i = 0; i < total; ++i) {
        if (i % progressStep == 0)
            bulk.progress(i, total, u"轉入第 "_s + QString::number(i + 1) + u" 筆成績 .."_s);
        const CardRow &row = card.rows.at(i);
        const int recno = index.find(row.key);
        if (recno == 0) {
            // Such a row is left out of transferred, so the two counts add up to the rows of the
            // file.
            ++result.notFound;
            desktop.error(notFoundText(row));
            continue;
        }
        // Written by record: a candidate that a filter hides is no row to go to.
        t.setValueAt(recno, scoreField, row.sco ? QVariant(*row.sco) : QVariant());
        // Counts rows, not candidates: two rows of one number add 2, and a row with a blank score
        // counts as well.
        ++result.transferred;
    }
    bulk.finish(result.transferred,
                result.notFound > 0 ? u"查無考號 "_s + QString::number(result.notFound) + u" 筆"_s
                                    : QString());
    bulk.progress(total, total);
    return result;
}

// Works in two passes. The first goes over the card rows, finds the unknown, repeated and
// out-of-range ones and indexes the rows by number; the second goes over the candidates and needs
// that index to tell who has a card row.
CardCheck checkCardFile(Database &db, const CardFile &card, const Progress &progress)
{
    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    const Table &t = *studata1;
    const RegnoIndex index(t);

    CardCheck c;
    c.rows = int(card.rows.size());
    const int total = c.rows;
    // A later row replaces an earlier one here, just as the last write stays in
    // transferCardScores, so absent is judged on the score a transfer would leave.
    QHash<QByteArray, int> lastRow;  // number -> its last row
    QHash<QByteArray, int> firstRow; // number -> its first row
    // A place rather than a pointer, since the list grows. The places hold until the sort after
    // this loop moves the entries.
    QHash<QByteArray, int> repeatOf; // number -> its place in repeats
    for (int i = 0; i < total; ++i) {
        // The callback may be empty, which is its default, so it is tested before each call.
        if (progress && i % progressStep == 0)
            progress(i, total, u"核對第 "_s + QString::number(i + 1) + u" 筆成績 .."_s);
        const CardRow &row = card.rows.at(i);
        // -1 is the mark counted as absent further down and is exempt; 0 and 100 are in range, and
        // a blank is not tested.
        if (row.sco && *row.sco != -1 && (*row.sco < 0 || *row.sco > 100))
            ++c.outOfRange;
        const int recno = index.find(row.key);
        if (recno == 0) {
            ++c.unknown;
            c.unknownRows << row;
        }
        if (row.key.isEmpty())
            continue; // a blank number is listed as fitting nobody, not as a repeat
        const auto first = firstRow.constFind(row.key);
        // For one number in rows 0, 4 and 7: row 0 is just remembered, row 4 opens a Repeat with
        // row 0's record and score and then adds its own, and row 7 adds a third entry to the same
        // Repeat.
        if (first == firstRow.constEnd()) {
            firstRow.insert(row.key, i);
        } else {
            auto at = repeatOf.constFind(row.key);
            if (at == repeatOf.constEnd()) {
                const CardRow &earlier = card.rows.at(*first);
                CardCheck::Repeat r;
                r.no = row.no.trimmed();
                r.records << earlier.recno;
                r.scores << earlier.sco;
                if (recno)
                    r.name = t.rowAt(recno).str(u"p_name");
                at = repeatOf.insert(row.key, int(c.repeats.size()));
                c.repeats << r;
            }
            c.repeats[*at].records << row.recno;
            c.repeats[*at].scores << row.sco;
        }
        lastRow.insert(row.key, i);
    }
    c.repeated = int(c.repeats.size());
    // Entries were added when their second row turned up, so numbers A, B, B, A give B before A.
    // Sorting by the first record puts A in front. The list of records is not empty, as a Repeat
    // is created with its earlier row.
    std::stable_sort(c.repeats.begin(), c.repeats.end(),
                     [](const CardCheck::Repeat &a, const CardCheck::Repeat &b) {
                         return a.records.first() < b.records.first();
                     });

    // School names by code, read once.
    QHash<QString, QString> schools;
    // When a code occurs twice, its first name is kept.
    for (const CodeName &school : codeNames(db, u"schno"_s, u"no"_s, u"name"_s))
        if (!schools.contains(school.code))
            schools.insert(school.code, school.name.trimmed());
    const FieldRef regno = t.ref(u"regno");
    for (int recno : t.keyRange(u"regno"_s, {}, {})) {
        const QByteArray key = t.rowAt(recno).bytes(regno).toByteArray();
        // A candidate whose number is blank or starts with another digit is no taker. A card row
        // for such a number is found by the index, so it counts neither as unknown nor under
        // withCard.
        if (key.isEmpty() || (key.at(0) != '0' && key.at(0) != '1'))
            continue;
        ++c.takers;
        const auto last = lastRow.constFind(key);
        if (last != lastRow.constEnd()) {
            ++c.withCard;
            const auto &sco = card.rows.at(*last).sco;
            // A blank last score still counts as having a card, but not as absent.
            if (sco && *sco == -1)
                ++c.absent;
            continue;
        }
        ++c.withoutCard;
        const Row r = t.rowAt(recno);
        CardCheck::Missing m;
        m.room = r.str(u"clano");
        m.seat = r.integer(u"setno");
        m.regno = r.str(u"regno");
        m.name = r.str(u"p_name");
        m.school = schools.value(r.str(u"p_schno"), notFoundName());
        c.missing << m;
    }
    // Room by room, seat by seat, as the answer-card bags are; those without a room last.
    std::stable_sort(c.missing.begin(), c.missing.end(),
                     [](const CardCheck::Missing &a, const CardCheck::Missing &b) {
                         // Reached when exactly one of the two rooms is blank: a goes first if b
                         // is the blank one. Seats are compared as numbers, so 2 comes before 10,
                         // and the admission number settles ties.
                         if (a.room.isEmpty() != b.room.isEmpty())
                             return b.room.isEmpty();
                         if (a.room != b.room)
                             return a.room < b.room;
                         if (a.seat != b.seat)
                             return a.seat < b.seat;
                         return a.regno < b.regno;
                     });
    if (progress)
        progress(total, total, QString());
    return c;
}

QString writeCardCheck(const CardCheck &c, const CardFile &card, const QString &appDir, int year)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"cardchk.xlt"_s);
    const QString summary = u"核對結果"_s, missing = u"缺讀卡考生"_s, unknown = u"查無考號"_s,
                  repeats = u"重複考號"_s;
    wb.renameSheet(u"Sheet1"_s, summary);
    wb.renameSheet(u"Sheet2"_s, missing);
    wb.renameSheet(u"Sheet3"_s, unknown);
    wb.renameSheet(u"Sheet4"_s, repeats);

    wb.selectSheet(summary);
    // Whole lines: a path in a column of its own would push the counts off the page.
    wb.setText(2, 1, u"讀卡檔："_s + QDir::toNativeSeparators(card.path));
    wb.setText(3, 1, u"學年度："_s + QString::number(year));
    wb.setText(4, 1, u"核對時間："_s + shownDateTime(QDateTime::currentDateTime()));
    // These fill B7 to B14 in this order. No labels are written beside them here, so the order has
    // to agree with the template's rows.
    const int counts[] = {c.takers, c.withCard, c.absent,   c.withoutCard,
                          c.rows,   c.unknown,  c.repeated, c.outOfRange};
    int row = 7;
    for (int n : counts)
        wb.setNumber(row++, 2, n);
    // After the eight counts row is 15, so the note lands in row 16 with an empty line above it.
    if (!card.cutShort.isEmpty())
        wb.setText(row + 1, 1, card.cutShort);

    wb.selectSheet(missing);
    row = 2;
    for (const CardCheck::Missing &m : c.missing) {
        wb.setText(row, 1, m.room);
        if (m.seat > 0)
            wb.setNumber(row, 2, m.seat);
        wb.setText(row, 3, m.regno);
        wb.setText(row, 4, m.name);
        wb.setText(row, 5, m.school);
        ++row;
    }

    wb.selectSheet(unknown);
    row = 2;
    for (const CardRow &r : c.unknownRows) {
        wb.setNumber(row, 1, r.recno);
        wb.setText(row, 2, r.no);
        // A blank score leaves its cell empty, which keeps it apart from a real 0.
        if (r.sco)
            wb.setNumber(row, 3, *r.sco);
        ++row;
    }

    wb.selectSheet(repeats);
    row = 2;
    for (const CardCheck::Repeat &r : c.repeats) {
        wb.setText(row, 1, r.no);
        wb.setNumber(row, 2, r.records.size());
        wb.setText(row, 3, joinRecords(r.records));
        wb.setText(row, 4, joinScores(r.scores));
        wb.setText(row, 5, r.name.isEmpty() ? u"查無考號"_s : r.name);
        ++row;
    }
    // Goes back to the summary so that it, not the last sheet filled, is the selected one when the
    // workbook is saved.
    wb.selectSheet(summary);
    return wb.saveToOutput(appDir);
}

} // namespace dorvane::scores
