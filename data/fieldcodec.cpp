/*
 * Converts the bytes of one record field to text, numbers, dates and logicals, and back to bytes
 * for storing. value() and valueBytes() pick a path from the field's type letter and hand over to
 * the reader or writer for it; the code page set at construction matters only to the text paths.
 * Numbers, dates and logicals read leniently: senseless bytes give 0, a null date or false.
 * Writing is strict and throws for a value its type cannot hold, except that text too long for the
 * field is cut between characters.
 */
#include "data/fieldcodec.h"

#include "data/big5.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/rocdate.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane {

// Qt's conversion reports failure for an overflow as well as for text, so "1.5E3" gives 1500,
// while "12A" and "1e999" both give 0.
double parseNumberSlowly(QByteArrayView bytes)
{
    bool ok = false;
    const double v = bytes.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

FieldCodec::FieldCodec(QByteArray codec) : m_codec(std::move(codec))
{
    // Only this exact spelling selects the Big5 functions; another name for the code page goes
    // through the general converters.
    m_big5 = m_codec == "windows-950";
}

QString FieldCodec::decodeText(QByteArrayView b) const
{
    bool ascii = true;
    for (char c : b) {
        if (quint8(c) >= 0x80) {
            ascii = false;
            break;
        }
    }
    // Every two-byte Big5 character starts with a byte of 0x80 or more, so a field without one is
    // plain ASCII and needs no converter.
    if (ascii)
        return QString::fromLatin1(b);
    const QByteArray copy = b.toByteArray();
    return m_big5 ? Big5::decode(copy) : Big5::decodeWith(copy, m_codec);
}

QByteArray FieldCodec::encodeText(const QString &text) const
{
    if (m_big5)
        return Big5::encode(text);
    QStringEncoder encoder(m_codec.constData());
    const QByteArray out = encoder.encode(text);
    QStringDecoder decoder(m_codec.constData());
    // The bytes are decoded again and compared because an encoder may put a substitute for a
    // character without reporting an error.
    if (!encoder.hasError() && QString(decoder.decode(out)) == text)
        return out;
    // The whole text failed, so it is tried one character at a time to name the first culprit in
    // the message.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A surrogate pair is tested as one character, since either half alone would fail to
        // encode.
        const int units =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString one = text.mid(i, units);
        QStringEncoder e(m_codec.constData());
        const QByteArray b = e.encode(one);
        QStringDecoder dd(m_codec.constData());
        if (e.hasError() || QString(dd.decode(b)) != one)
            throw Error(Error::Encoding, Big5::quoted(one) + u"這個字無法以 %1 儲存"_s.arg(
                                                                 QString::fromLatin1(m_codec)));
        i += units - 1;
    }
    return out;
}

QByteArray FieldCodec::cutEncoded(const QByteArray &b, int n, const QString &text) const
{
    if (b.size() <= n)
        return b;
    if (m_big5) {
        int i = 0;
        while (i < b.size()) {
            const quint8 c = quint8(b[i]);
            // Lead bytes 0x81 to 0xFE take two bytes. With three such characters and n = 5, the
            // loop stops at i = 4, because the third would end at byte 6.
            const int w = (c < 0x81 || c == 0xFF) ? 1 : 2;
            if (i + w > n)
                break;
            i += w;
        }
        return b.left(i);
    }
    // Other code pages are rare here: shorten the text until it fits.
    for (qsizetype k = text.size() - 1; k >= 0; --k) {
        // A cut here would leave a high surrogate without its partner, which encodeText() would
        // refuse.
        if (k > 0 && text[k].isLowSurrogate())
            continue;
        const QByteArray part = encodeText(text.left(k));
        if (part.size() <= n)
            return part;
    }
    return {};
}

// ---- reading

QString FieldCodec::str(const FieldDef &f, QByteArrayView b) const
{
    const char t = f.type;
    const QByteArrayView all = b;
    qsizetype n = b.size();
    // Trimming by bytes cannot split a Big5 character, whose second byte is 0x40 or higher.
    while (n > 0 && isBlankByte(b[n - 1]))
        --n;
    b = b.first(n);
    // Text keeps its leading spaces; the other types lose theirs below, so a right-aligned "   12"
    // reads as "12".
    if (t == 'C')
        return decodeText(b);
    if (t == 'M' || ((t == 'N' || t == 'F') && blank(f, all)))
        return {};
    qsizetype s = 0;
    while (s < b.size() && isBlankByte(b[s]))
        ++s;
    return QString::fromLatin1(b.sliced(s));
}

// Keeps the padding that str() drops. The result can have fewer characters than the field has
// bytes: two Big5 characters in a field of 10 give 2 + 6 = 8.
QString FieldCodec::padded(const FieldDef &f, QByteArrayView b) const
{
    if (f.type == 'M')
        return QString(f.width, u' ');
    return decodeText(b);
}

// A number filled with '*' is empty too: GDAL writes no value so, and other writers a number
// too wide for its field.
bool FieldCodec::blank(const FieldDef &f, QByteArrayView b)
{
    // Blanks and stars may be mixed in a number, and a field of no bytes is blank. In other types
    // a star is ordinary content.
    const bool number = f.type == 'N' || f.type == 'F';
    for (char c : b) {
        if (!isBlankByte(c) && !(number && c == '*'))
            return false;
    }
    return true;
}

// A blank and a stored zero both give 0 here, so value() asks blank() first to tell them apart.
double FieldCodec::num(const FieldDef &f, QByteArrayView b)
{
    if (f.type == 'M')
        return 0;
    return parseNumber(b);
}

QDate FieldCodec::date(QByteArrayView b)
{
    if (b.size() != 8)
        return {};
    int v[3] = {0, 0, 0};
    const int len[3] = {4, 2, 2};
    int pos = 0;
    for (int k = 0; k < 3; ++k) {
        for (int i = 0; i < len[k]; ++i, ++pos) {
            const char c = b[pos];
            // A blank date fails at its first space and so comes out null.
            if (c < '0' || c > '9')
                return {};
            v[k] = v[k] * 10 + (c - '0');
        }
    }
    // Digits alone are not enough: "20240230" gets this far and is turned down as no real day.
    const QDate d(v[0], v[1], v[2]);
    return d.isValid() ? d : QDate();
}

// The first byte that is not blank decides, so "F" and "?" both read as false.
bool FieldCodec::logical(QByteArrayView b)
{
    for (char c : b) {
        if (!isBlankByte(c))
            return c == 'T' || c == 't' || c == 'Y' || c == 'y';
    }
    return false;
}

QVariant FieldCodec::value(const FieldDef &f, QByteArrayView b) const
{
    switch (f.type) {
    case 'N':
    case 'F':
        return blank(f, b) ? QVariant() : QVariant(num(f, b));
    case 'D':
        return QVariant(date(b));
    case 'L':
        return QVariant(logical(b));
    default:
        return QVariant(str(f, b));
    }
}

// ---- writing

QByteArray FieldCodec::textBytes(const FieldDef &f, const QString &value) const
{
    // The whole value is encoded before cutting, so a character the code page lacks throws even if
    // it lies beyond the field's width.
    const QByteArray enc = encodeText(value);
    QByteArray b = cutEncoded(enc, f.width, value);
    // A cut can stop one byte short: three Big5 characters in a field of 5 leave 4 bytes and one
    // space.
    if (b.size() < f.width)
        b.append(QByteArray(f.width - b.size(), ' '));
    return b;
}

QByteArray FieldCodec::numberBytes(const FieldDef &f, double v)
{
    if (!std::isfinite(v))
        throw Error(Error::BadValue, u"欄位 %1 不能存放這個數值"_s.arg(f.name));
    const QString s = Dbf::numberText(v, f.decimals);
    // Cutting digits off would store a different number, so a number too wide is refused where
    // text would be shortened.
    if (s.size() > f.width)
        throw Error(Error::BadValue,
                    u"數值 %1 超出欄位 %2 的寬度 %3"_s.arg(s, f.name).arg(f.width));
    return (QString(f.width - s.size(), u' ') + s).toLatin1();
}

QByteArray FieldCodec::dateBytes(const FieldDef &f, const QDate &d)
{
    // In Qt 6 a variant holding a null QDate is not itself null, so valueBytes() passes it on to
    // here.
    if (!d.isValid())
        return QByteArray(8, ' ');
    // Outside these years the text would not be the eight bytes that date() reads back.
    if (d.year() < 1 || d.year() > 9999)
        throw Error(Error::BadValue, u"日期超出欄位 %1 能存放的範圍"_s.arg(f.name));
    return d.toString(u"yyyyMMdd"_s).toLatin1();
}

QByteArray FieldCodec::valueBytes(const FieldDef &f, const QVariant &v) const
{
    if (!v.isValid() || v.isNull())
        return QByteArray(f.width, ' ');
    switch (f.type) {
    case 'C':
        return textBytes(f, v.toString());
    case 'N':
    case 'F': {
        // Text is handled apart from other variants so that an empty entry clears the field
        // instead of failing as no number.
        if (v.typeId() == QMetaType::QString) {
            const QString s = v.toString().trimmed();
            if (s.isEmpty())
                return QByteArray(f.width, ' ');
            bool ok = false;
            const double d = s.toDouble(&ok);
            if (!ok)
                throw Error(Error::BadValue, u"「%1」不是數字，不能存入欄位 %2"_s.arg(s, f.name));
            return numberBytes(f, d);
        }
        bool ok = false;
        const double d = v.toDouble(&ok);
        if (!ok)
            throw Error(Error::BadValue,
                        u"「%1」不是數字，不能存入欄位 %2"_s.arg(v.toString(), f.name));
        return numberBytes(f, d);
    }
    case 'D': {
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
            return dateBytes(f, v.toDate());
        const QString s = v.toString().trimmed();
        // An entry mask left unfilled, such as "  /  /  ", shrinks to "//" and counts as no date.
        if (QString(s).remove(u' ') == u"//"_s || s.isEmpty())
            return QByteArray(8, ' ');
        // RocDate has the first say; the plain eight-digit form is tried only for what it does not
        // accept.
        QDate d = RocDate::parse(v.toString());
        if (!d.isValid())
            d = QDate::fromString(s, u"yyyyMMdd"_s);
        if (!d.isValid())
            throw Error(Error::BadValue,
                        u"「%1」不是日期，不能存入欄位 %2"_s.arg(v.toString(), f.name));
        return dateBytes(f, d);
    }
    case 'L': {
        if (v.typeId() == QMetaType::Bool)
            return v.toBool() ? "T" : "F";
        // Dropping the dots lets the dBase forms ".T." and ".F." through.
        const QString s = v.toString().trimmed().toUpper().remove(u'.');
        if (s.isEmpty())
            return " ";
        if (s == u"T"_s || s == u"Y"_s)
            return "T";
        if (s == u"F"_s || s == u"N"_s)
            return "F";
        if (s == u"?"_s)
            return "?";
        throw Error(Error::BadValue,
                    u"「%1」不是是非值，不能存入欄位 %2"_s.arg(v.toString(), f.name));
    }
    // A memo field ends here, as does an unknown type; only a null value gets through for them, as
    // blanks, at the top.
    default:
        throw Error(Error::BadValue, u"欄位 %1 不能寫入"_s.arg(f.name));
    }
}

} // namespace dorvane
