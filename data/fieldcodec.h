#pragma once

#include "data/schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>

#include <iterator>

namespace dorvane {

// Field values to and from the bytes a record stores them in, text in the table's code page.
// Reads take the field's bytes as they lie in the record; writes give the bytes to put there,
// exactly the field's width, or throw Error (Encoding, BadValue) and change nothing.
class FieldCodec
{
public:
    explicit FieldCodec(QByteArray codec = "windows-950");

    const QByteArray &codec() const { return m_codec; }
    bool isBig5() const { return m_big5; }

    QString decodeText(QByteArrayView bytes) const;
    // Throws Error(Encoding) for a character the code page lacks.
    QByteArray encodeText(const QString &text) const;
    // The longest leading part of encoded text that fits in n bytes without splitting a
    // character.
    QByteArray cutEncoded(const QByteArray &bytes, int n, const QString &text) const;

    // Reading. Blanks are spaces and NULs; a number filled with '*' is blank too.
    QString str(const FieldDef &f, QByteArrayView bytes) const; // without the padding blanks
    QString padded(const FieldDef &f, QByteArrayView bytes) const;
    static bool blank(const FieldDef &f, QByteArrayView bytes);
    static double num(const FieldDef &f, QByteArrayView bytes); // 0 for blank or no number
    static QDate date(QByteArrayView bytes);                    // null for blank or no date
    static bool logical(QByteArrayView bytes);
    QVariant value(const FieldDef &f, QByteArrayView bytes) const;

    // Writing.
    QByteArray textBytes(const FieldDef &f, const QString &value) const;
    static QByteArray numberBytes(const FieldDef &f, double value);
    static QByteArray dateBytes(const FieldDef &f, const QDate &value);
    QByteArray valueBytes(const FieldDef &f, const QVariant &value) const;

private:
    QByteArray m_codec;
    bool m_big5 = true;
};

// What parseNumber() leaves to Qt's reading: other white space, exponents, more digits than a
// double holds exactly, what is no number (0).
double parseNumberSlowly(QByteArrayView bytes);

// The number a number field's bytes hold, read where they lie: blanks around it, an optional
// sign, digits and a decimal point, as any DBF writer puts them; 0 for what is no number.
// Exactly what QByteArray::toDouble() gives for the trimmed bytes.
inline double parseNumber(QByteArrayView bytes)
{
    // Up to 15 significant digits and a power of ten that a double holds exactly: one division
    // (none for a whole number) rounds as the decimal text does.
    static constexpr double powersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                             1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                             1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const char *p = bytes.data();
    const char *end = p + bytes.size();
    while (p < end && *p == ' ')
        ++p;
    while (end > p && end[-1] == ' ')
        --end;
    if (p == end)
        return 0;
    const char *s = p;
    const bool negative = *s == '-';
    if (*s == '-' || *s == '+')
        ++s;
    quint64 mantissa = 0;
    int significant = 0;
    int decimals = -1; // none until the point
    bool digits = false;
    for (; s < end; ++s) {
        const char c = *s;
        if (c >= '0' && c <= '9') {
            digits = true;
            if (decimals >= 0)
                ++decimals;
            if (mantissa == 0 && c == '0')
                continue;
            if (++significant > 15)
                return parseNumberSlowly(bytes);
            mantissa = mantissa * 10 + quint64(c - '0');
        } else if (c == '.' && decimals < 0) {
            decimals = 0;
        } else {
            return parseNumberSlowly(bytes);
        }
    }
    if (!digits || decimals >= int(std::size(powersOfTen)))
        return parseNumberSlowly(bytes);
    double v = double(mantissa);
    if (decimals > 0)
        v /= powersOfTen[decimals];
    return negative ? -v : v;
}

inline bool isBlankByte(char c)
{
    return c == ' ' || c == '\0';
}

} // namespace dorvane
