/*
 * Collects row tests together with the words that describe them, and turns them into one filter
 * for a table. The add...Criterion() functions each join at most one test, so a screen can call
 * them in turn and then use applyTo(), accepts() or text() on the whole. A row passes only if
 * every test holds, and testing stops at the first that fails.
 */
#include "common/filtercondition.h"

#include "common/utility.h"

using namespace Qt::StringLiterals;

namespace dorvane {

void FilterCondition::add(RowFilter test, QString text)
{
    m_parts.append({std::move(test), std::move(text)});
}

QStringList FilterCondition::parts() const
{
    QStringList out;
    for (const auto &p : m_parts)
        out << p.second;
    return out;
}

QString FilterCondition::text() const
{
    return parts().join(u" 且 "_s);
}

RowFilter FilterCondition::predicate() const
{
    // A null filter, not one that accepts everything, tells the caller that there is nothing to
    // test.
    if (m_parts.isEmpty())
        return {};
    // The tests are copied into the returned function, so it stays valid after this condition
    // changes or is gone.
    QList<RowFilter> tests;
    for (const auto &p : m_parts)
        tests << p.first;
    return [tests](const Row &row) {
        for (const auto &t : tests) {
            if (!t(row))
                return false;
        }
        return true;
    };
}

bool FilterCondition::accepts(const Row &row) const
{
    for (const auto &p : m_parts) {
        if (!p.first(row))
            return false;
    }
    return true;
}

void FilterCondition::applyTo(Table &table) const
{
    if (isEmpty())
        table.clearFilter();
    else
        table.setFilter(predicate(), text());
}

void addTestTypeCriterion(FilterCondition &condition, int testType, bool notType)
{
    // Test types run from 1 to 4; any other number means no choice was made.
    if (testType < 1 || testType > 4)
        return;
    const QString name = testTypeName(testType);
    if (notType) {
        condition.add([testType](const Row &r) { return r.integer(u"p_012") != testType; },
                      u"類別非"_s + name);
    } else {
        condition.add([testType](const Row &r) { return r.integer(u"p_012") == testType; },
                      u"類別="_s + name);
    }
}

void addCodeListCriterion(FilterCondition &condition, const QString &field, const QString &caption,
                          const QStringList &codes)
{
    if (codes.isEmpty())
        return;
    // Codes and field values are both trimmed, so "01 " in the list matches "01" in the row.
    QStringList trimmed;
    for (const auto &c : codes)
        trimmed << c.trimmed();
    condition.add(
        [field, trimmed](const Row &r) {
            const QString v = r.str(field).trimmed();
            return trimmed.contains(v);
        },
        caption + u'=' + trimmed.join(u'或'));
}

void addRangeCriterion(FilterCondition &condition, const QString &field, const QString &caption,
                       const QString &first, const QString &last)
{
    const QString from = first.trimmed();
    const QString to = last.trimmed();
    // One end alone sets no limit: a first number without a last adds no criterion.
    if (from.isEmpty() || to.isEmpty())
        return;
    condition.add(
        [field, from, to](const Row &r) {
            // Text order goes character by character, so "10" lies between "1" and "2"; the range
            // follows number order only for codes of equal length.
            const QString v = r.str(field);
            return v >= from && v <= to;
        },
        caption + u'=' + from + u'~' + to);
}

RowFilter seniorFilter(int choice)
{
    if (choice == SeniorOnly)
        return [](const Row &r) { return r.integer(u"senior") == 1; };
    // Testing for "not 1" rather than for one other value also lets through rows whose `senior` is
    // blank.
    if (choice == NotSenior)
        return [](const Row &r) { return r.integer(u"senior") != 1; };
    return {};
}

void addSeniorCriterion(FilterCondition &condition, int choice)
{
    // Everybody must add nothing: seniorFilter() gives null for it, and predicate() and accepts()
    // call every test they hold.
    if (choice == SeniorOnly)
        condition.add(seniorFilter(choice), u"僅高年級"_s);
    else if (choice == NotSenior)
        condition.add(seniorFilter(choice), u"非高年級"_s);
}

} // namespace dorvane
