// Formulas: relative R1C1 references ("=SUM(R[-3]C:R[-1]C)") as A1 ones, and A1 ranges.

#include "common/output/workbook_p.h"

#include "data/error.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace workbook {

// "A1:F2" -> rows and columns from 1; false when it is no range.
bool parseA1Range(const QString &text, Merge *m)
{
    static const QRegularExpression re(
        u"^\\$?([A-Za-z]{1,3})\\$?(\\d+):\\$?([A-Za-z]{1,3})\\$?(\\d+)$"_s);
    const auto match = re.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    auto col = [](const QString &letters) {
        int c = 0;
        for (QChar ch : letters)
            c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
        return c;
    };
    m->firstCol = col(match.captured(1));
    m->firstRow = match.captured(2).toInt();
    m->lastCol = col(match.captured(3));
    m->lastRow = match.captured(4).toInt();
    return m->firstRow >= 1 && m->firstCol >= 1 && m->lastRow >= m->firstRow &&
           m->lastCol >= m->firstCol && m->lastRow <= kMaxRows && m->lastCol <= kMaxCols;
}

} // namespace workbook

using namespace workbook;

// ---------------------------------------------------------------------------------------------
// Formulas

QString columnLetters(int col)
{
    QString s;
    while (col > 0) {
        const int rem = (col - 1) % 26;
        s.prepend(QChar(u'A' + rem));
        col = (col - 1) / 26;
    }
    return s;
}

QString r1c1ToA1(const QString &formula, int row, int col)
{
    // A reference is R and/or C, each followed by [offset] (relative) or a number (absolute);
    // a lone R or C is the formula cell's own row or column. Letters or digits around it make it
    // part of a name (ROUND, RC2X), which is left alone, as are quoted strings.
    static const QRegularExpression ref(
        u"(?<![A-Za-z0-9_.$])(?:R(?:\\[(-?\\d+)\\]|(\\d+))?C(?:\\[(-?\\d+)\\]|(\\d+))?|"
        u"R(?:\\[(-?\\d+)\\]|(\\d+))|C(?:\\[(-?\\d+)\\]|(\\d+)))(?![A-Za-z0-9_(!])"_s,
        QRegularExpression::CaseInsensitiveOption);
    auto outOfRange = [&] {
        throw Error(Error::BadValue,
                    u"公式 "_s + formula +
                        u" 在第 %1 列第 %2 欄參照到工作表範圍之外"_s.arg(row).arg(col));
    };
    auto rowPart = [&](const QString &rel, const QString &abs, bool present) -> QString {
        if (!abs.isEmpty()) {
            const int r = abs.toInt();
            if (r < 1 || r > kMaxRows)
                outOfRange();
            return u"$"_s + QString::number(r);
        }
        const int r = row + (present && !rel.isEmpty() ? rel.toInt() : 0);
        if (r < 1 || r > kMaxRows)
            outOfRange();
        return QString::number(r);
    };
    auto colPart = [&](const QString &rel, const QString &abs, bool present) -> QString {
        if (!abs.isEmpty()) {
            const int c = abs.toInt();
            if (c < 1 || c > kMaxCols)
                outOfRange();
            return u"$"_s + columnLetters(c);
        }
        const int c = col + (present && !rel.isEmpty() ? rel.toInt() : 0);
        if (c < 1 || c > kMaxCols)
            outOfRange();
        return columnLetters(c);
    };

    QString out;
    out.reserve(formula.size());
    int i = 0;
    while (i < formula.size()) {
        if (formula.at(i) == u'"') { // copy a string literal through ("" is an escaped quote)
            int j = i + 1;
            while (j < formula.size()) {
                if (formula.at(j) == u'"') {
                    if (j + 1 < formula.size() && formula.at(j + 1) == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += formula.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        const auto m = ref.match(formula, i, QRegularExpression::NormalMatch,
                                 QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch() && m.capturedLength() > 0) {
            if (m.capturedLength(5) || m.capturedLength(6)) { // whole row
                out += rowPart(m.captured(5), m.captured(6), true);
            } else if (m.capturedLength(7) || m.capturedLength(8)) { // whole column
                out += colPart(m.captured(7), m.captured(8), true);
            } else {
                out += colPart(m.captured(3), m.captured(4), true);
                out += rowPart(m.captured(1), m.captured(2), true);
            }
            i += int(m.capturedLength());
            continue;
        }
        // Skip a whole name so that its inner letters are not read as references.
        if (formula.at(i).isLetterOrNumber() || formula.at(i) == u'_' || formula.at(i) == u'.') {
            int j = i;
            while (j < formula.size() &&
                   (formula.at(j).isLetterOrNumber() || formula.at(j) == u'_' ||
                    formula.at(j) == u'.' || formula.at(j) == u'$'))
                ++j;
            out += formula.mid(i, j - i);
            i = j;
            continue;
        }
        out += formula.at(i);
        ++i;
    }
    return out;
}

} // namespace dorvane
