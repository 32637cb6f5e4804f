#pragma once

#include "common/filtercondition.h"
#include "common/utility.h"
#include "data/fieldref.h"
#include "statistics/statframe.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

#include <array>
#include <functional>
#include <span>
#include <vector>

namespace dorvane {

class Database;
class Row;
class Table;
class Workbook;

namespace statistics {

// The rows of a code table (kind, schno) in code order, and for a candidate's stored code the
// row it counts under. A report's rows are these rows, so a candidate whose code the table
// lacks is counted nowhere; two rows of one code share its counts, as each would count the same
// candidates.
class CodeRows
{
public:
    // width: the candidate field's width, at which its codes are stored.
    CodeRows(Database &db, const QString &table, const QString &codeField, const QString &nameField,
             int width);

    int size() const { return int(m_rows.size()); }
    const CodeName &at(int row) const { return m_rows.at(row); }
    // The code as the candidate field holds it ("05", a one-character code padded to the width).
    QString paddedCode(int row) const;
    // The slot the counts of the row are kept in.
    int slotOf(int row) const { return m_slotOfRow[size_t(row)]; }
    int slots() const { return m_slots; }
    int rowOfSlot(int slot) const { return m_firstRowOfSlot[size_t(slot)]; }
    // The slot of a stored code, -1 for a code the table lacks.
    int slotOfCode(QByteArrayView stored) const;
    // The name for a stored code, "查無代碼" for one the table lacks.
    QString nameOfCode(QByteArrayView stored) const;

private:
    QList<CodeName> m_rows;
    int m_width;
    int m_slots = 0;
    std::vector<int> m_slotOfRow;
    std::vector<int> m_firstRowOfSlot;
    std::vector<int> m_twoBytes; // codes of two bytes: slot by the bytes' value, else -1
    QHash<QByteArray, int> m_other;
};

// The candidate fields the reports read, resolved once.
struct CandidateFields
{
    explicit CandidateFields(const Table &studata1);

    FieldRef regno, name, school, kind, p012, sco1, sco2, sco, senior;
};

// The test type by the admission number's first digit: 0 full test, 1 practical exempt, 2
// written exempt, 3 both exempt; -1 for anything else.
int typeDigit(QByteArrayView regno);

// Every candidate that is not deleted and that the senior choice lets through, in record
// order. Another screen's filter on studata1 does not narrow a report: a report counts the
// whole table, under its own senior choice only.
template <typename Fn>
void forEachCandidate(const Table &studata1, const CandidateFields &f, int senior, Fn &&fn);

// Year + "學年度" + area, the start of most titles ("一佰十五學年度台北市").
QString titleStart(const StatOptions &o);
// "製表日期：" and today as the program shows dates ("製表日期：115/12/22").
QString madeOn();

// Per code row: full test, practical exempt, written exempt (p_012 1-3), qualified.
using TypeCounts = std::array<int, 4>;
void countType(TypeCounts &c, const Row &r, const CandidateFields &f);

// From row 4, a line for each code row that has a candidate of a test type: code and name, the
// three types (B-D) and the qualified (F); then the columns fitted.
void writeTypeRows(Workbook &wb, const CodeRows &rows, const std::vector<TypeCounts> &counts);

// A line for each trade from firstRow: code (A), name (B) and each count that is not zero in its
// column, countsOf(slot)[i] in columnOf[i]; below them "合計" and the sum of each column.
void writeTradeRows(Workbook &wb, const CodeRows &kinds, int firstRow,
                    std::span<const int> columnOf,
                    const std::function<std::span<const int>(int slot)> &countsOf);

template <std::size_t N>
void writeTradeRows(Workbook &wb, const CodeRows &kinds, int firstRow,
                    const std::array<int, N> &columnOf,
                    const std::vector<std::array<int, N>> &counts)
{
    writeTradeRows(wb, kinds, firstRow, columnOf,
                   [&](int slot) { return std::span<const int>(counts[size_t(slot)]); });
}

// One candidate a report counted absent, for the sheet "名單".
struct Absentee
{
    int kindRow; // the trade's row in the report
    int recno;
    int type; // p_012 as the report counts it (1-4), 0 when none
    bool written;
    bool practical;
};

// Renames the template's "Sheet2" (the list's model, which a report without the list removes)
// to "名單" and lists the absentees in trade and then
// admission-number order from row 2: trade (code and name), admission number, name, school,
// test type and the tests missed ("學科", "術科" or "學科、術科").
void writeAbsentees(Workbook &wb, Database &db, const Table &studata1, const CandidateFields &f,
                    const CodeRows &kinds, QList<Absentee> absentees);

} // namespace statistics
} // namespace dorvane

#include "data/table.h"

template <typename Fn>
void dorvane::statistics::forEachCandidate(const Table &studata1, const CandidateFields &f,
                                           int senior, Fn &&fn)
{
    const int records = studata1.recordCount();
    for (int r = 1; r <= records; ++r) {
        if (studata1.isDeleted(r))
            continue;
        const Row row = studata1.rowAt(r);
        if (senior == SeniorOnly || senior == NotSenior) {
            const bool isSenior = row.num(f.senior) == 1;
            if (isSenior != (senior == SeniorOnly))
                continue;
        }
        fn(row);
    }
}
