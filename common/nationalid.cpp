#include "common/nationalid.h"

namespace dorvane {

namespace {

// Letters in the order of their numbers 10, 11, ...: I and O were given numbers last.
constexpr char16_t idLetters[] = u"ABCDEFGHJKLMNPQRSTUVXYWZIO";

int letterNumber(QChar c)
{
    for (int i = 0; idLetters[i] != 0; ++i) {
        if (c == QChar(idLetters[i]))
            return 10 + i;
    }
    return 99;
}

bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

} // namespace

int nationalIdSum(const QString &id)
{
    const int n = letterNumber(id.isEmpty() ? QChar(u' ') : id.at(0));
    int sum = n / 10 + 9 * (n % 10);
    for (int i = 1; i <= 9; ++i) {
        const QChar c = i < id.size() ? id.at(i) : QChar(u' ');
        const int d = isDigit(c) ? c.unicode() - u'0' : 0;
        // Weights 8 down to 1 for the second to ninth character, 1 for the last.
        sum += d * (i <= 8 ? 9 - i : 1);
    }
    return sum;
}

bool nationalIdSumValid(const QString &id)
{
    return nationalIdSum(id) % 10 == 0;
}

bool nationalIdWellFormed(const QString &id)
{
    if (id.size() != 10 || id.at(0) < u'A' || id.at(0) > u'Z')
        return false;
    for (int i = 1; i < 10; ++i) {
        if (!isDigit(id.at(i)))
            return false;
    }
    return nationalIdSumValid(id);
}

} // namespace dorvane
