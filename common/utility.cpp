/*
 * Turns the codes stored in the tables into the texts shown for them. School, department and trade
 * codes are sought in code tables through seekCode, which leaves the record pointer of that table
 * on the row found; the other codes index fixed lists. The lookups without a code argument take it
 * from the current row of studata1, so that table has to be positioned first. An unknown code
 * gives a fixed text, the code itself or an empty string, depending on the function.
 */
#include "common/utility.h"

#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"

#include <algorithm>
#include <cmath>

namespace dorvane {

using namespace Qt::StringLiterals;

namespace {

const QString notFound = u"查無代碼"_s;

// Digits one to nine; zero writes nothing, so it has no character here.
const QString digitChars = u"一二三四五六七八九"_s;
// The unit of each place from the ones (place 1, no unit) up to the eighth.
const QStringList placeUnits = {u""_s,   u"十"_s, u"佰"_s, u"仟"_s,
                                u"萬"_s, u"拾"_s, u"佰"_s, u"仟"_s};

// Describes one code table. The tag is the index order to seek in and need not be named like the
// code field: departments are sought in "deptno" by the field "dp_no".
struct CodeTable
{
    const char16_t *table;
    const char16_t *tag;
    const char16_t *codeField;
    const char16_t *nameField;
};

const CodeTable schools{u"schno", u"no", u"no", u"name"};
const CodeTable departments{u"deptno", u"deptno", u"dp_no", u"dp_name"};
const CodeTable trades{u"kind", u"no", u"k_no", u"k_name"};

// Seeks the code in its code tag and leaves the code table on the found row. The table's
// own order is put back afterwards: a screen that shows it by name keeps showing it by name.
// The code is padded to the field's width, so "1" does not find "12"; a blank code is no
// code at all, even if a row with a blank code was left behind by an add.
bool seekCode(Database &db, const CodeTable &ct, const QString &code, QString *name)
{
    if (code.trimmed().isEmpty())
        return false;
    auto table = db.open(QString::fromUtf16(ct.table));
    const QString field = QString::fromUtf16(ct.codeField);
    const QString key = Big5::pad(code, table->field(field).width);
    const QString tag = QString::fromUtf16(ct.tag);
    const QString before = table->order();
    if (before != tag)
        table->setOrder(tag);
    // The row reached is compared with the whole padded key, so a seek that stops at a near match
    // does not count as found.
    const bool found = table->seek(key) && table->padded(field) == key;
    // Read while the pointer is known to be on the found row. name may be null, and it is left
    // untouched when nothing is found.
    if (found && name)
        *name = table->str(QString::fromUtf16(ct.nameField));
    if (before != tag)
        table->setOrder(before); // the record pointer stays on the found row
    return found;
}

QString currentCode(Database &db, const QString &field)
{
    auto candidates = db.open(u"studata1"_s);
    // Without a current row the code is empty, which seekCode refuses, so the caller ends up with
    // the "not found" text.
    if (candidates->recno() == 0)
        return {};
    return candidates->str(field);
}

QString lookup(Database &db, const CodeTable &ct, const QString &code)
{
    QString name;
    return seekCode(db, ct, code, &name) ? name : notFound;
}

// Unlike lookup, an unknown code stays visible as it was entered.
QString lookupOrCode(Database &db, const CodeTable &ct, const QString &code)
{
    QString name;
    return seekCode(db, ct, code, &name) ? name : code;
}

} // namespace

// Writes a number in Chinese numerals, working from the highest digit down: 23 gives "二十三" and 0
// gives an empty string.
QString NTCONVERT1(double value)
{
    // Halves go upwards; callers pass years, grades and counts, never negative values.
    const QString digits = QString::number(qint64(std::floor(value + 0.5)));
    const int n = int(digits.size());
    QString out;
    for (int p = 1; p <= n; ++p) {
        const QChar c = digits.at(p - 1);
        // A zero adds neither a digit nor a unit, so 105 becomes "一佰五".
        if (!c.isDigit() || c == u'0')
            continue;
        const int d = c.digitValue();
        const int place = n - p + 1;
        // A one in the tens place is left unsaid: 12 is "十二" and 111 is "一佰十一".
        if (!(p == n - 1 && d == 1))
            out += digitChars.at(d - 1);
        if (place <= placeUnits.size())
            out += placeUnits.at(place - 1);
    }
    return out.trimmed();
}

QList<CodeName> codeNames(Database &db, const QString &table, const QString &codeField,
                          const QString &nameField)
{
    auto t = db.open(table);
    QList<CodeName> out;
    const QList<int> rows = t->select();
    out.reserve(rows.size());
    // The fields are resolved once here instead of by name for every row.
    const FieldRef code = t->ref(codeField);
    const FieldRef name = t->ref(nameField);
    for (int recno : rows) {
        const Row r = t->rowAt(recno);
        out.append({r.str(code), r.str(name)});
    }
    // Sorts by the bytes of the Big5 form, which can differ from QString's own order. Rows with
    // equal codes keep the order in which select returned them.
    std::stable_sort(out.begin(), out.end(), [](const CodeName &a, const CodeName &b) {
        return Big5::encode(a.code) < Big5::encode(b.code);
    });
    return out;
}

QString notFoundName()
{
    return notFound;
}

QString Fd_Cor(const QString &code)
{
    static const QStringList names = {u"日校"_s, u"夜校"_s, u"進修"_s,   u"實技"_s,
                                      u"建教"_s, u"五專"_s, u"二專日"_s, u"二專夜"_s,
                                      u"軍校"_s, u"技院"_s, u"科大"_s,   u"其他"_s};
    // The letter is the index: "C" is 2 and gives "進修". Lower case or a longer code is unknown.
    // The list must keep its twelve entries in this order, as the range A to L is fixed here.
    if (code.size() == 1 && code.at(0) >= u'A' && code.at(0) <= u'L')
        return names.at(code.at(0).unicode() - u'A');
    return u"??"_s;
}

QString Fd_Cor(int code)
{
    // 1 stands for "A", whose character code is 65. Without the upper limit the conversion to 16
    // bits would wrap, and 65537 would also come out as "A".
    if (code < 1 || code > 0xFFFF - 64)
        return u"??"_s;
    return Fd_Cor(QString(QChar(char16_t(code + 64))));
}

QString corLongName(const QString &code)
{
    static const QStringList names = {
        u"日間部"_s,     u"夜間部"_s,     u"進修學校"_s, u"實用技能班"_s, u"建教班"_s,   u"五專"_s,
        u"二專日間部"_s, u"二專夜間部"_s, u"軍事院校"_s, u"技術學校"_s,   u"科技大學"_s, u"其他"_s};
    if (code.size() == 1 && code.at(0) >= u'A' && code.at(0) <= u'L')
        return names.at(code.at(0).unicode() - u'A');
    return {};
}

QString corOption(int n)
{
    static const QStringList names = {u"日間"_s, u"夜間"_s, u"進修"_s, u"實技"_s,
                                      u"建教"_s, u"五專"_s, u"二日"_s, u"二夜"_s,
                                      u"軍校"_s, u"技院"_s, u"科大"_s, u"其他"_s};
    if (n < 1 || n > names.size())
        return {};
    // The number is shown as its letter, so 3 gives "C.進修".
    return QChar(char16_t(u'A' + n - 1)) + u"."_s + names.at(n - 1);
}

QString Fd_Spc(int code)
{
    static const QStringList names = {u""_s, u"低收"_s, u"身心"_s, u"七二"_s, u"艾莉"_s, u"原民"_s};
    if (code >= 0 && code < names.size())
        return names.at(code);
    return u"??"_s;
}

QString spcCaption(int code)
{
    static const QStringList names = {u"低收入戶"_s, u"身心障礙"_s, u"七二水災災民"_s,
                                      u"艾莉風災災民"_s, u"原住民"_s};
    // This list has no entry for 0, so the index is one less than the code, unlike in Fd_Spc.
    if (code >= 1 && code <= names.size())
        return names.at(code - 1);
    return {};
}

QString fdsch(Database &db)
{
    return lookup(db, schools, currentCode(db, u"p_schno"_s));
}

QString fddept(Database &db)
{
    return lookup(db, departments, currentCode(db, u"p_deptno"_s));
}

QString fdkind(Database &db)
{
    return lookup(db, trades, currentCode(db, u"p_kindno"_s));
}

QString fdsch(Database &db, const QString &code)
{
    return lookup(db, schools, code);
}

QString fddept(Database &db, const QString &code)
{
    return lookup(db, departments, code);
}

QString fdkind(Database &db, const QString &code)
{
    return lookup(db, trades, code);
}

QString fd_sch(Database &db, const QString &code)
{
    return lookupOrCode(db, schools, code);
}

QString fd_kind(Database &db, const QString &code)
{
    return lookupOrCode(db, trades, code);
}

QString classText(Database &db, const Row &candidate)
{
    // The name stored in the row is used only when it has no department code. A code that is not
    // in the table puts the "not found" text into the result.
    const QString dept = candidate.isBlank(u"p_deptno") ? candidate.str(u"p_deptname")
                                                        : fddept(db, candidate.str(u"p_deptno"));
    return dept.trimmed() + NTCONVERT1(candidate.num(u"p_grade")) + candidate.str(u"p_class");
}

QString testTypeName(int p012)
{
    static const QStringList names = {u"全測"_s, u"免術"_s, u"免學"_s, u"免學術"_s};
    if (p012 >= 1 && p012 <= names.size())
        return names.at(p012 - 1);
    return u"????"_s;
}

QString testTypeOption(int p012)
{
    if (p012 < 1 || p012 > 4)
        return {};
    // The number shown is one less than the stored value: 1 gives "0.全測".
    return QString::number(p012 - 1) + u'.' + testTypeName(p012);
}

QString practicalResultName(int sco2)
{
    switch (sco2) {
    case 1:
        return u"及格"_s;
    case 2:
        return u"不及格"_s;
    case 3:
        return u"缺考"_s;
    default:
        return {};
    }
}

QString judgementName(int sco)
{
    switch (sco) {
    case 1:
        return u"合格"_s;
    case 2:
        return u"不合格"_s;
    default:
        return {};
    }
}

QVariant writtenResult(const QString &regno, double sco1)
{
    // The first character of regno decides before the score does, so any value in sco1 is ignored
    // here. Below, a negative score means absent, while 0 is a real score and is returned as a
    // number.
    if (regno.startsWith(u'2'))
        return u"免學科"_s;
    if (sco1 < 0)
        return u"缺考"_s;
    return sco1;
}

QString practicalResult(const QString &regno, int sco2)
{
    if (regno.startsWith(u'1'))
        return u"免術科"_s;
    const QString name = practicalResultName(sco2);
    // Covers every value that practicalResultName has no text for, not only 0.
    return name.isEmpty() ? u"尚未評定"_s : name;
}

QString judgementResult(int sco)
{
    const QString name = judgementName(sco);
    return name.isEmpty() ? u"尚未評定"_s : name;
}

QString areaName(int area)
{
    static const QStringList names = {u"台北市"_s, u"基北區"_s, u"花東區"_s, u"宜蘭區"_s};
    if (area >= 1 && area <= names.size())
        return names.at(area - 1);
    return {};
}

// Keeps a reference, so the table must outlive this object.
FilterRelease::FilterRelease(Table &table, QString orderAfter)
    : m_table(table), m_order(std::move(orderAfter))
{
}

FilterRelease::~FilterRelease()
{
    // The order of the calls matters: top has to come last to land on the first row of the
    // unfiltered table in the new order.
    m_table.clearFilter();
    m_table.setOrder(m_order);
    m_table.top();
}

} // namespace dorvane
