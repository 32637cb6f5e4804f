#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

namespace dorvane {
class Table;
} // namespace dorvane

namespace dorvane::scores {

// The admission number a file names, as the candidate table holds it: without the blanks
// around it, padded on the right to the field's width, in Big5. Empty when the text is blank
// or cannot be written in Big5: such a number belongs to nobody. Padded, a blank number would
// find every candidate not numbered yet; cut short, a seek would find the first number that
// begins with it.
QByteArray regnoKey(const QString &text, int width = 8);

// Every candidate that is not deleted by its exact admission number, also those a screen's
// filter hides. Of two candidates with one number the first in admission-number order (the
// lower record) answers. Built once for work over a whole file instead of a seek per row.
class RegnoIndex
{
public:
    explicit RegnoIndex(const Table &studata1);
    int find(const QByteArray &key) const; // the record, or 0
    int size() const { return int(m_recnos.size()); }

private:
    QHash<QByteArray, int> m_recnos;
};

// One exact lookup: the record of the first candidate with this admission number, or 0.
int findRegno(const Table &studata1, const QString &regno);

} // namespace dorvane::scores
