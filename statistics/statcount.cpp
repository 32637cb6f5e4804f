/*
 * Counts candidates under the rows of a code table and writes the results into workbook sheets.
 * CodeRows maps a candidate's stored Big5 code bytes to a slot, a report adds to that slot's
 * counters, and the row writers fetch them again through slotOf. Type counts, trade tables with
 * totals and the absentee list all work on rows of such a table, so a CodeRows must be built with
 * the width of the candidate field it is asked about.
 */
#include "statistics/statcount.h"

#include "common/output/workbook.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QDate>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

CodeRows::CodeRows(Database &db, const QString &table, const QString &codeField,
                   const QString &nameField, int width)
    : m_rows(codeNames(db, table, codeField, nameField)), m_width(width)
{
    // A two-byte code indexes this array directly: "05" is 0x30 0x35, so its slot is at 0x3035, or
    // 12341.
    if (m_width == 2)
        m_twoBytes.assign(65536, -1);
    // Codes "01", "02", "01" give m_slotOfRow 0, 1, 0 and m_firstRowOfSlot 0, 1.
    QHash<QByteArray, int> seen;
    for (const CodeName &c : std::as_const(m_rows)) {
        const QByteArray key = Big5::encode(Big5::pad(c.code, m_width));
        auto it = seen.constFind(key);
        if (it == seen.constEnd()) {
            it = seen.insert(key, m_slots++);
            // m_slotOfRow has not yet grown for this row, so its size is the row's own index.
            m_firstRowOfSlot.push_back(int(m_slotOfRow.size()));
            if (m_width == 2)
                m_twoBytes[size_t(uchar(key.at(0))) << 8 | uchar(key.at(1))] = it.value();
            else
                m_other.insert(key, it.value());
        }
        m_slotOfRow.push_back(it.value());
    }
}

QString CodeRows::paddedCode(int row) const
{
    return Big5::pad(m_rows.at(row).code, m_width);
}

int CodeRows::slotOfCode(QByteArrayView stored) const
{
    // The length is checked before the bytes are read; a value that is not two bytes long matches
    // nothing.
    if (m_width == 2)
        return stored.size() == 2 ? m_twoBytes[size_t(uchar(stored[0])) << 8 | uchar(stored[1])]
                                  : -1;
    return m_other.value(stored.toByteArray(), -1);
}

QString CodeRows::nameOfCode(QByteArrayView stored) const
{
    // A repeated code takes the name of its first row.
    const int slot = slotOfCode(stored);
    return slot < 0 ? notFoundName() : m_rows.at(m_firstRowOfSlot[size_t(slot)]).name;
}

CandidateFields::CandidateFields(const Table &t)
    : regno(t.ref(u"regno")), name(t.ref(u"p_name")), school(t.ref(u"p_schno")),
      kind(t.ref(u"p_kindno")), p012(t.ref(u"p_012")), sco1(t.ref(u"p_sco1")),
      sco2(t.ref(u"p_sco2")), sco(t.ref(u"p_sco")), senior(t.ref(u"senior"))
{
}

int typeDigit(QByteArrayView regno)
{
    if (regno.isEmpty() || regno[0] < '0' || regno[0] > '3')
        return -1;
    return regno[0] - '0';
}

void countType(TypeCounts &c, const Row &r, const CandidateFields &f)
{
    // A p_012 of 2 raises c[1]; a value outside 1 to 3 raises no type, yet the candidate can still
    // count as qualified.
    const int type = r.integer(f.p012);
    if (type >= 1 && type <= 3)
        ++c[size_t(type - 1)];
    if (r.num(f.sco) == 1)
        ++c[3];
}

void writeTypeRows(Workbook &wb, const CodeRows &rows, const std::vector<TypeCounts> &counts)
{
    int row = 4;
    for (int i = 0; i < rows.size(); ++i) {
        const auto &c = counts[size_t(rows.slotOf(i))];
        // The qualified count alone does not earn a line, and a skipped row leaves no gap because
        // only a written line advances row.
        if (c[0] + c[1] + c[2] == 0)
            continue;
        wb.setText(row, 1, rows.paddedCode(i) + rows.at(i).name.trimmed());
        wb.setNumber(row, 2, c[0]);
        wb.setNumber(row, 3, c[1]);
        wb.setNumber(row, 4, c[2]);
        wb.setNumber(row, 6, c[3]);
        ++row;
    }
    wb.autoFit(1, 7);
}

void writeTradeRows(Workbook &wb, const CodeRows &kinds, int firstRow,
                    std::span<const int> columnOf,
                    const std::function<std::span<const int>(int slot)> &countsOf)
{
    const int n = kinds.size();
    for (int i = 0; i < n; ++i) {
        const int row = firstRow + i;
        wb.setText(row, 1, kinds.paddedCode(i));
        wb.setText(row, 2, kinds.at(i).name.trimmed());
        // countsOf must return at least as many values as columnOf has columns.
        const std::span<const int> c = countsOf(kinds.slotOf(i));
        for (size_t col = 0; col < columnOf.size(); ++col) {
            if (c[col])
                wb.setNumber(row, columnOf[col], c[col]);
        }
    }
    const int total = firstRow + n;
    wb.setText(total, 2, u"合計"_s);
    // With no trade rows a sum would reach no row above it.
    if (n > 0) {
        // Three trades give "=SUM(R[-3]C:R[-1]C)", which is relative and so serves each column
        // unchanged.
        const QString sum = u"=SUM(R[-%1]C:R[-1]C)"_s.arg(n);
        for (int col : columnOf)
            wb.setFormulaR1C1(total, col, sum);
    }
}

QString titleStart(const StatOptions &o)
{
    return NTCONVERT1(o.year) + u"學年度"_s + o.areaName;
}

QString madeOn()
{
    return u"製表日期："_s + RocDate::format(QDate::currentDate());
}

void writeAbsentees(Workbook &wb, Database &db, const Table &studata1, const CandidateFields &f,
                    const CodeRows &kinds, QList<Absentee> absentees)
{
    // Within a trade the admission numbers' bytes give their order, as the regno tag has it.
    std::stable_sort(absentees.begin(), absentees.end(), [&](const Absentee &a, const Absentee &b) {
        // Absentees equal in both keys keep the order they came in.
        if (a.kindRow != b.kindRow)
            return a.kindRow < b.kindRow;
        return studata1.rowAt(a.recno).bytes(f.regno) < studata1.rowAt(b.recno).bytes(f.regno);
    });
    const QString sheet = u"名單"_s;
    // The rename comes first because selectSheet asks for the new name; the sheet active before is
    // selected again at the end.
    wb.renameSheet(u"Sheet2"_s, sheet);
    const QString before = wb.activeSheet();
    wb.selectSheet(sheet);
    // Built at the school field's width, so that the stored bytes looked up below can match.
    const CodeRows schools(db, u"schno"_s, u"no"_s, u"name"_s, f.school.width());
    int line = 2;
    for (const Absentee &a : std::as_const(absentees)) {
        const Row r = studata1.rowAt(a.recno);
        wb.setText(line, 1, kinds.paddedCode(a.kindRow) + kinds.at(a.kindRow).name);
        wb.setText(line, 2, r.str(f.regno));
        wb.setText(line, 3, r.str(f.name));
        wb.setText(line, 4, schools.nameOfCode(r.bytes(f.school)));
        wb.setText(line, 5, testTypeName(a.type));
        QString missed;
        if (a.written)
            missed = u"學科"_s;
        // The separator goes in only when the written test was missed too.
        if (a.practical)
            missed += (missed.isEmpty() ? u""_s : u"、"_s) + u"術科"_s;
        wb.setText(line, 6, missed);
        ++line;
    }
    wb.selectSheet(before);
}

} // namespace dorvane::statistics
