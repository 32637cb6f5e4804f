#pragma once

#include "data/table.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace dorvane {

// A condition on candidates: a conjunction of criteria, each with the words that say it, so
// the candidate screen can show what it is filtered by ("類別=全測 且 職種=01或03"). An
// empty condition lets every candidate through; applying it removes the table's filter.
class FilterCondition
{
public:
    FilterCondition() = default;

    // Joins one more criterion (conjunction, in the order added).
    void add(RowFilter test, QString text);

    bool isEmpty() const { return m_parts.isEmpty(); }
    QStringList parts() const;   // the words of each criterion, in order
    QString text() const;        // the parts joined by " 且 "; empty for no condition
    RowFilter predicate() const; // every criterion must hold; null for an empty condition
    bool accepts(const Row &row) const;

    // Makes the condition the table's filter (its text as the description); an empty one
    // removes the filter.
    void applyTo(Table &table) const;

private:
    QList<std::pair<RowFilter, QString>> m_parts;
};

// The criteria the selection screens share. Each adds nothing when its control holds no choice.

// "檢定類別": p_012 equal to the test type 1-4, or with notType anything else ("類別=全測",
// "類別非全測").
void addTestTypeCriterion(FilterCondition &condition, int testType, bool notType);
// A field whose trimmed value is one of the codes ("職種=01或03").
void addCodeListCriterion(FilterCondition &condition, const QString &field, const QString &caption,
                          const QStringList &codes);
// A text field from first to last, compared as text with both ends included; only when both
// ends are given ("准考證號碼=1010001~1010045").
void addRangeCriterion(FilterCondition &condition, const QString &field, const QString &caption,
                       const QString &first, const QString &last);

// The senior filter: 1 "1.僅高年級" (senior = 1), 2 "2.非高年級" (senior other than 1, a blank
// included), 3 "3.全部" (everybody).
enum SeniorChoice { SeniorOnly = 1, NotSenior = 2, Everybody = 3 };
// The rows a choice lets through; null for "3.全部".
RowFilter seniorFilter(int choice);
void addSeniorCriterion(FilterCondition &condition, int choice);

} // namespace dorvane
