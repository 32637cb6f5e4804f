/*
 * Reads the `paid` table into plain rows of counts and adds them up per school. readFeeFile()
 * checks first that the file is complete, then that its columns exist, then each row in stored
 * order, and the first fault throws through Refusal, so a caller gets either a fully checked
 * FeeFile or none. schoolTotal() works on that result alone and does not touch the table again.
 */
#include "common/feefile.h"

#include "common/bulkchange.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"

#include <QFileInfo>

using namespace Qt::StringLiterals;

namespace dorvane {

QString twoDigits(int code)
{
    // Pads but never cuts: 123 stays "123".
    return QString::number(code).rightJustified(2, u'0');
}

int highestCode(Database &db, const QString &table, const QString &codeField)
{
    const QList<CodeName> codes = codeNames(db, table, codeField, codeField);
    int highest = 0;
    // A code that is not a number converts to 0 and so cannot raise the result.
    for (const CodeName &c : codes)
        highest = std::max(highest, c.code.trimmed().toInt());
    return highest;
}

FeeTrade FeeFile::schoolTotal(const QString &schno, int trade) const
{
    FeeTrade total;
    // Comparing as numbers lets "3" match "03". A blank or non-numeric code becomes 0, which is
    // ruled out below so that such rows are not added up as one school.
    const int wanted = schno.trimmed().toInt();
    for (const FeeRow &row : rows) {
        if (row.schno.toInt() != wanted || wanted == 0)
            continue;
        // Trades count from 1, so trade 1 sits at index 0; the number must not exceed the file's
        // trades.
        const FeeTrade &t = row.trades[size_t(trade - 1)];
        if (!t.taken)
            continue;
        total.taken = true;
        for (size_t i = 0; i < total.counts.size(); ++i)
            total.counts[i] += t.counts[i];
    }
    return total;
}

namespace {

struct Refusal
{
    QString file;
    QString tail;

    [[noreturn]] void operator()(const QString &what) const
    {
        throw Error(Error::Malformed, file + u" "_s + what + tail);
    }
};

} // namespace

FeeFile readFeeFile(Database &db, const FeeFileCheck &check)
{
    // The schools' fee file is copied into the data folder while the program runs (a school
    // sends a corrected one): every count starts from the file as it is now, not from the copy
    // an earlier count read.
    if (!db.isInUse(u"paid"_s))
        db.close(u"paid"_s);
    std::shared_ptr<Table> paid = db.open(u"paid"_s);
    const Refusal refuse{QFileInfo(paid->path()).fileName(),
                         check.nothingDone.isEmpty() ? QString() : u"，"_s + check.nothingDone};
    if (!paid->truncationNote().isEmpty())
        refuse(u"不完整（檔尾缺少記錄）"_s);

    struct Columns
    {
        FieldRef flag, counts;
    };
    std::vector<Columns> columns;
    for (int k = 1; k <= check.trades; ++k) {
        const QString kk = twoDigits(k);
        for (const QString &name : QStringList{u"c"_s + kk, u"n"_s + kk}) {
            if (!paid->hasField(name))
                refuse(u"沒有 "_s + name + u" 欄"_s);
        }
        // The references are taken once, after hasField() has confirmed both names, and serve
        // every row below.
        columns.push_back({paid->ref(QString(u"c"_s + kk)), paid->ref(QString(u"n"_s + kk))});
    }
    const FieldRef schnoField = paid->ref(u"schno");

    FeeFile file;
    file.trades = check.trades;
    EveryRow all(*paid);
    // Stored order is what the check by position depends on: the row at index i must hold school i
    // + 1.
    paid->setOrder(QString());
    const QList<int> recnos = paid->select();
    if (check.schoolsByPosition > 0 && recnos.size() > check.schoolsByPosition)
        refuse(u"第 %1 筆超出學校代碼的範圍：最大的學校代碼是 %2"_s.arg(check.schoolsByPosition + 1)
                   .arg(twoDigits(check.schoolsByPosition)));
    for (qsizetype i = 0; i < recnos.size(); ++i) {
        const Row row = paid->rowAt(recnos[i]);
        const QString where = u"第 %1 筆的 "_s.arg(i + 1);
        FeeRow fee;
        fee.schno = row.str(schnoField).trimmed();
        if (check.schoolsByPosition > 0) {
            const QString expected = twoDigits(int(i) + 1);
            if (fee.schno != expected)
                refuse(where + u"schno 是 "_s + (fee.schno.isEmpty() ? u"空白"_s : fee.schno) +
                       u"，應為 "_s + expected);
        }
        // A trade that is not taken keeps its entry with all counts 0, so trade KK is found at
        // index KK - 1 in every row.
        fee.trades.resize(columns.size());
        for (size_t k = 0; k < columns.size(); ++k) {
            const Columns &c = columns[k];
            // The flag column may be numeric or text, and each kind is read in its own way.
            const bool taken = c.flag.type() == 'N' || c.flag.type() == 'F'
                                   ? row.num(c.flag) == 1
                                   : row.str(c.flag).trimmed() == u"1";
            // The counts of a trade not taken are never looked at, so stray text there does not
            // refuse the file.
            if (!taken)
                continue;
            FeeTrade &t = fee.trades[k];
            t.taken = true;
            // Padding to 32 characters makes a shorter column read as blank groups, which count 0.
            // Group n = 4 covers characters 17 to 20.
            const QString text = row.padded(c.counts).leftJustified(32, u' ');
            for (int n = 0; n < 8; ++n) {
                const QString count = text.mid(n * 4, 4);
                if (count == u"    ")
                    continue;
                // All four characters must be ASCII digits: "0012" gives 12, but "  12" is refused
                // because only a wholly blank group may stand for 0.
                bool digits = true;
                for (QChar ch : count)
                    digits &= ch >= u'0' && ch <= u'9';
                if (!digits)
                    refuse(where + u"n"_s + twoDigits(int(k) + 1) +
                           u" 第 %1 到 %2 字「%3」不是四位數字"_s.arg(n * 4 + 1).arg(n * 4 + 4).arg(
                               count));
                t.counts[size_t(n)] = count.toInt();
            }
        }
        file.rows.append(std::move(fee));
    }
    return file;
}

} // namespace dorvane
