#include "data/big5.h"

#include "data/error.h"

#include <QList>
#include <QStringDecoder>
#include <QStringEncoder>

#include <array>
#include <atomic>

using namespace Qt::StringLiterals;

namespace dorvane::Big5 {

namespace {

// Widths and cuts run for every field of every row, and ICU's converters keep state between
// calls (a trailing lead byte waits for its partner, an error flag sticks). So every character
// is converted once, each time with a fresh converter, and the answer is kept in a table: the
// conversion itself stays ICU's.
constexpr const char *codecName = "windows-950";

// Per UTF-16 code unit: 0 not looked up yet; otherwise bits 16-17 the byte count (1 or 2, 3 for
// a character code page 950 lacks) and the low 16 bits the bytes.
std::array<std::atomic<quint32>, 0x10000> encodeCache;
// Per double-byte code (lead << 8 | trail): 0 not looked up yet; 0x10000 | unit for a pair that
// decodes to one character; 0x20000 for a pair that is no character.
std::array<std::atomic<quint32>, 0x10000> decodeCache;

constexpr quint32 Unencodable = 3;

quint32 lookUpEncoding(char16_t unit)
{
    quint32 entry = encodeCache[unit].load(std::memory_order_relaxed);
    if (entry)
        return entry;
    if (unit < 0x80) {
        entry = (1u << 16) | unit;
    } else if (QChar::isSurrogate(unit)) {
        entry = Unencodable << 16;
    } else {
        QStringEncoder encoder(codecName);
        const QChar ch(unit);
        const QByteArray bytes = encoder.encode(QStringView(&ch, 1));
        // A character is only ours when it comes back unchanged: ICU replaces some characters
        // by '?' without raising the error flag.
        QStringDecoder decoder(codecName);
        const QString back = decoder.decode(bytes);
        if (encoder.hasError() || decoder.hasError() || back.size() != 1 || back[0] != ch ||
            bytes.isEmpty() || bytes.size() > 2) {
            entry = Unencodable << 16;
        } else if (bytes.size() == 1) {
            entry = (1u << 16) | quint8(bytes[0]);
        } else {
            entry = (2u << 16) | (quint32(quint8(bytes[0])) << 8) | quint8(bytes[1]);
        }
    }
    encodeCache[unit].store(entry, std::memory_order_relaxed);
    return entry;
}

quint32 lookUpPair(quint8 lead, quint8 trail)
{
    const int code = (lead << 8) | trail;
    quint32 entry = decodeCache[code].load(std::memory_order_relaxed);
    if (entry)
        return entry;
    QStringDecoder decoder(codecName);
    const char bytes[2] = {char(lead), char(trail)};
    const QString text = decoder.decode(QByteArrayView(bytes, 2));
    if (!decoder.hasError() && text.size() == 1 && text[0] != QChar::ReplacementCharacter)
        entry = 0x10000u | text[0].unicode();
    else
        entry = 0x20000u;
    decodeCache[code].store(entry, std::memory_order_relaxed);
    return entry;
}

// The single bytes above ASCII that code page 950 gives a character of their own.
QChar singleByte(quint8 byte)
{
    static const std::array<char16_t, 2> singles = [] {
        std::array<char16_t, 2> result{};
        const char bytes[2] = {char(0x80), char(0xFF)};
        for (int i = 0; i < 2; ++i) {
            QStringDecoder decoder(codecName);
            const QString text = decoder.decode(QByteArrayView(bytes + i, 1));
            result[i] =
                text.size() == 1 && !decoder.hasError() ? text[0].unicode() : char16_t(0xFFFD);
        }
        return result;
    }();
    return QChar(byte == 0x80 ? singles[0] : singles[1]);
}

bool isAscii(QStringView text)
{
    for (QChar c : text) {
        if (c.unicode() >= 0x80)
            return false;
    }
    return true;
}

bool isAscii(QByteArrayView bytes)
{
    for (char c : bytes) {
        if (quint8(c) >= 0x80)
            return false;
    }
    return true;
}

bool onlyBlanksFrom(QByteArrayView bytes, qsizetype i)
{
    for (; i < bytes.size(); ++i) {
        if (bytes[i] != ' ' && bytes[i] != '\0')
            return false;
    }
    return true;
}

// Characters that show as nothing or as a mere gap: spaces other than the plain one, controls,
// format characters (zero-width space, byte-order mark), marks without a base, unassigned.
bool invisible(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Separator_Space:
    case QChar::Separator_Line:
    case QChar::Separator_Paragraph:
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_PrivateUse:
    case QChar::Other_NotAssigned:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// Length in UTF-16 units of the character at i (2 for a surrogate pair).
int unitsAt(QStringView text, qsizetype i)
{
    if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
        return 2;
    return 1;
}

// Big5 bytes of the character at i; a character code page 950 lacks counts two.
int bytesAt(QStringView text, qsizetype i, int units)
{
    const char16_t u = text[i].unicode();
    if (u < 0x80)
        return 1;
    if (units == 2)
        return 2;
    const quint32 entry = lookUpEncoding(u);
    return (entry >> 16) == 1 ? 1 : 2;
}

} // namespace

QString quoted(const QString &character)
{
    QString shown = u"「"_s + character + u"」"_s;
    const QList<uint> points = character.toUcs4();
    if (points.size() == 1 && invisible(points.first()))
        shown += u"(U+%1)"_s.arg(points.first(), 4, 16, QChar(u'0')).toUpper();
    return shown;
}

bool canEncode(const QString &text, QString *bad)
{
    for (qsizetype i = 0; i < text.size();) {
        const int units = unitsAt(text, i);
        const char16_t u = text[i].unicode();
        if (u >= 0x80 && (units == 2 || (lookUpEncoding(u) >> 16) == Unencodable)) {
            if (bad)
                *bad = text.mid(i, units);
            return false;
        }
        i += units;
    }
    return true;
}

QByteArray encode(const QString &text)
{
    if (isAscii(QStringView(text)))
        return text.toLatin1();
    QByteArray out;
    out.reserve(text.size() * 2);
    for (qsizetype i = 0; i < text.size();) {
        const int units = unitsAt(text, i);
        const char16_t u = text[i].unicode();
        const quint32 entry = units == 2 ? (Unencodable << 16) : lookUpEncoding(u);
        switch (entry >> 16) {
        case 1:
            out.append(char(entry & 0xFF));
            break;
        case 2:
            out.append(char((entry >> 8) & 0xFF));
            out.append(char(entry & 0xFF));
            break;
        default:
            throw Error(Error::Encoding, quoted(text.mid(i, units)) + u"這個字無法以 Big5 儲存"_s);
        }
        i += units;
    }
    return out;
}

QString decode(const QByteArray &bytes)
{
    if (isAscii(QByteArrayView(bytes)))
        return QString::fromLatin1(bytes);
    QString out;
    out.reserve(bytes.size());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            out.append(QLatin1Char(char(b)));
            ++i;
        } else if (b == 0x80 || b == 0xFF) {
            out.append(singleByte(b));
            ++i;
        } else if (i + 1 < n && onlyBlanksFrom(bytes, i + 1)) {
            // Cut inside a character and padded after it.
            out.append(u' ');
            ++i;
        } else if (i + 1 < n) {
            const quint32 entry = lookUpPair(b, quint8(bytes[i + 1]));
            if (entry & 0x10000u) {
                out.append(QChar(char16_t(entry & 0xFFFF)));
                i += 2;
            } else {
                // A lead byte whose partner is no trail byte: the lead alone is lost, the next
                // byte is read on its own.
                out.append(QChar::ReplacementCharacter);
                ++i;
            }
        } else {
            // Half a character at the end: another writer cut the field there.
            ++i;
        }
    }
    return out;
}

qsizetype recode(QByteArrayView bytes, char *out, QString *bad)
{
    // decode() character by character, each character encoded as encode() would.
    char *o = out;
    const auto put = [&](char16_t unit) {
        const quint32 entry = lookUpEncoding(unit);
        switch (entry >> 16) {
        case 1:
            *o++ = char(entry & 0xFF);
            return true;
        case 2:
            *o++ = char((entry >> 8) & 0xFF);
            *o++ = char(entry & 0xFF);
            return true;
        default:
            if (bad)
                *bad = QString(QChar(unit));
            return false;
        }
    };
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const quint8 b = quint8(bytes[i]);
        if (b < 0x80) {
            *o++ = char(b);
            ++i;
        } else if (b == 0x80 || b == 0xFF) {
            if (!put(singleByte(b).unicode()))
                return -1;
            ++i;
        } else if (i + 1 < n && onlyBlanksFrom(bytes, i + 1)) {
            *o++ = ' ';
            ++i;
        } else if (i + 1 < n) {
            const quint32 entry = lookUpPair(b, quint8(bytes[i + 1]));
            if (entry & 0x10000u) {
                if (!put(char16_t(entry & 0xFFFF)))
                    return -1;
                i += 2;
            } else {
                if (!put(QChar::ReplacementCharacter))
                    return -1;
                ++i;
            }
        } else {
            ++i;
        }
    }
    return o - out;
}

QString decodeWith(const QByteArray &bytes, const QByteArray &codecName)
{
    const QByteArray lower = codecName.toLower();
    if (lower == "windows-950" || lower == "cp950" || lower == "big5")
        return decode(bytes);
    if (isAscii(QByteArrayView(bytes)))
        return QString::fromLatin1(bytes);
    QStringDecoder decoder(codecName.constData());
    if (!decoder.isValid())
        throw Error(Error::Encoding, u"無法辨識的字碼頁 %1"_s.arg(QString::fromLatin1(codecName)));
    return decoder.decode(bytes);
}

int width(const QString &text)
{
    int total = 0;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i].unicode() < 0x80) {
            ++total;
            ++i;
            continue;
        }
        const int units = unitsAt(text, i);
        total += bytesAt(text, i, units);
        i += units;
    }
    return total;
}

QString cut(const QString &text, int bytes)
{
    if (bytes <= 0)
        return {};
    if (text.size() <= bytes && isAscii(QStringView(text)))
        return text;
    int total = 0;
    qsizetype i = 0;
    while (i < text.size()) {
        const int units = unitsAt(text, i);
        const int w = bytesAt(text, i, units);
        if (total + w > bytes)
            break;
        total += w;
        i += units;
    }
    return i == text.size() ? text : text.left(i);
}

QString pad(const QString &text, int bytes)
{
    const QString part = cut(text, bytes);
    const int w = width(part);
    return w >= bytes ? part : part + QString(bytes - w, u' ');
}

QString padLeft(const QString &text, int bytes)
{
    const QString part = cut(text, bytes);
    const int w = width(part);
    return w >= bytes ? part : QString(bytes - w, u' ') + part;
}

QString mid(const QString &text, int start, int bytes)
{
    const int from = start - 1; // 0-based byte position of the first byte wanted
    const int to = from + bytes;
    if (bytes <= 0 || to <= 0)
        return {};
    int pos = 0;
    qsizetype first = -1;
    qsizetype last = 0;
    for (qsizetype i = 0; i < text.size() && pos < to;) {
        const int units = unitsAt(text, i);
        const int w = bytesAt(text, i, units);
        if (pos >= from && pos + w <= to) {
            if (first < 0)
                first = i;
            last = i + units;
        }
        pos += w;
        i += units;
    }
    return first < 0 ? QString() : text.mid(first, last - first);
}

} // namespace dorvane::Big5
