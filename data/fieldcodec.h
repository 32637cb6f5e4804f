#pragma once

#include "data/schema.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QDate>
#include <QString>
#include <QVariant>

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

// The number a number field's bytes hold, read where they lie: blanks around it, an optional
// sign, digits and a decimal point, as any DBF writer puts them; 0 for what is no number.
double parseNumber(QByteArrayView bytes);

inline bool isBlankByte(char c)
{
    return c == ' ' || c == '\0';
}

} // namespace dorvane
