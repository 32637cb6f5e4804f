/*
 * Sets and reads the fields of one record in place, as raw bytes at each field's offset. The bytes
 * are either a buffer handed in or the record's own blank array, and m_data points at whichever it
 * is. ref() turns a name into a handle; the accessors pass that handle through at(), which refuses
 * one of another layout before a byte is touched. Setters write simple values straight into the
 * record and give the rest to the codec, whose result put() copies in only once the conversion has
 * succeeded.
 */
#include "data/recordbytes.h"

#include "data/big5.h"
#include "data/error.h"
#include "data/recordlayout.h"
#include "data/tableimpl.h"

#include <cmath>
#include <cstring>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

FieldDef defOf(const FieldRef &f)
{
    return FieldDef{f.name(), f.type(), f.width(), f.decimals()};
}

// The number as numberBytes() writes it, without building the text, for a value that is a
// decimal of at most 15 digits with no more decimals than the field has (every score, count and
// code): false for anything else, which goes the long way.
bool quickNumber(double v, int width, int decimals, char *out)
{
    static constexpr double scales[] = {1, 10, 100, 1000, 10000, 100000, 1000000};
    if (decimals < 0 || decimals >= int(std::size(scales)) || !std::isfinite(v))
        return false;
    const double s = scales[decimals];
    const double m = v * s;
    // The scaled value must be whole, small enough for a double to hold exactly, and give v again
    // when divided back. With 2 decimals 85.5 becomes 8550 and passes; 85.555 has a half left over
    // and goes the long way.
    if (m != std::floor(m) || std::fabs(m) >= 1e15 || m / s != v)
        return false;
    char digits[24];
    int n = 0;
    auto u = quint64(std::fabs(m));
    // Lowest digit first. For 0.05 with 2 decimals u is 5 and the digits are 5, 0, 0, which read
    // backwards as 0.05.
    do {
        digits[n++] = char('0' + u % 10);
        u /= 10;
    } while (u > 0 || n <= decimals); // a leading 0 before the point
    const bool negative = m < 0;
    const int length = n + (decimals > 0 ? 1 : 0) + (negative ? 1 : 0);
    // Tested before the first byte is written, so a number that does not fit leaves the field
    // untouched for numberBytes() to deal with.
    if (length > width)
        return false;
    // Filled from the right end: 8550 with 2 decimals in width 6 places 0, 5, the point, 5, 8 and
    // then one blank.
    char *p = out + width;
    for (int i = 0; i < n; ++i) {
        if (decimals > 0 && i == decimals)
            *--p = '.';
        *--p = digits[i];
    }
    if (negative)
        *--p = '-';
    while (p > out)
        *--p = ' ';
    return true;
}

} // namespace

RecordBytes::RecordBytes(const RecordLayout *layout, quint64 serial, const QString &table,
                         const FieldCodec &codec, char *data)
    : m_layout(layout), m_serial(serial), m_table(table), m_codec(codec), m_data(data),
      m_length(layout->recordLength())
{
    if (!m_data) {
        m_own = QByteArray(m_length, ' ');
        m_data = m_own.data();
    }
}

RecordBytes::RecordBytes(const RecordBytes &other)
    : m_layout(other.m_layout), m_serial(other.m_serial), m_table(other.m_table),
      m_codec(other.m_codec), m_own(other.m_own), m_data(other.m_data), m_length(other.m_length)
{
    // data() detaches the copied array, so the two records no longer share bytes. A record on an
    // outside buffer has a null m_own, and its copy goes on pointing into that same buffer.
    if (!m_own.isNull())
        m_data = m_own.data();
}

RecordBytes &RecordBytes::operator=(const RecordBytes &other)
{
    if (this != &other) {
        // Copying member by member would leave m_data in the other record's array; the copy
        // constructor sets it right, and the move keeps it, since the array's storage moves along.
        RecordBytes copy(other);
        *this = std::move(copy);
    }
    return *this;
}

FieldRef RecordBytes::ref(QStringView name) const
{
    if (!m_layout)
        throw Error(Error::NoSuchField, u"沒有欄位 %1"_s.arg(name.toString()));
    const int fi = m_layout->indexOf(name);
    if (fi < 0)
        throw Error(Error::NoSuchField, u"資料表 %1 沒有欄位 %2"_s.arg(m_table, name.toString()));
    return makeFieldRef(*m_layout, fi, m_serial, m_table);
}

char *RecordBytes::at(const FieldRef &f) const
{
    // A default-made record has no data and is refused as well. Setters come here before they use
    // the handle's type or width, which mean nothing in another layout.
    if (f.m_serial != m_serial || !m_data)
        refuseField(f, m_table);
    return m_data + f.m_offset;
}

void RecordBytes::put(const FieldRef &f, QByteArrayView value) const
{
    // Copies the field's full width whatever the length of value, so value must hold at least
    // m_width bytes.
    std::memcpy(at(f), value.data(), size_t(f.m_width));
}

QByteArrayView RecordBytes::bytes(const FieldRef &f) const
{
    return QByteArrayView(at(f), f.m_width);
}

bool RecordBytes::isBlank(const FieldRef &f) const
{
    return FieldCodec::blank(defOf(f), bytes(f));
}

QString RecordBytes::str(const FieldRef &f) const
{
    return m_codec.str(defOf(f), bytes(f));
}

void RecordBytes::setStr(const FieldRef &f, const QString &value)
{
    char *p = at(f);
    // ASCII characters are the same single bytes in Big5, so such text needs no encoder: "A01" in
    // width 5 is three bytes and two blanks. Longer text, other characters and other field types
    // go through the codec.
    if (f.m_type == 'C' && m_codec.isBig5() && value.size() <= f.m_width) {
        bool ascii = true;
        for (QChar c : value) {
            if (c.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            const qsizetype n = value.size();
            for (qsizetype i = 0; i < n; ++i)
                p[i] = char(value[i].unicode());
            std::memset(p + n, ' ', size_t(f.m_width - n));
            return;
        }
    }
    put(f, m_codec.valueBytes(defOf(f), QVariant(value)));
}

void RecordBytes::setBig5(const FieldRef &f, QByteArrayView bytes)
{
    char *p = at(f);
    if (f.m_type != 'C')
        throw Error(Error::BadValue, u"欄位 %1 不是文字欄位"_s.arg(f.m_name));
    // The record's code page is another one, so the text is decoded and encoded anew by setStr().
    if (!m_codec.isBig5()) {
        setStr(f, Big5::decode(bytes.toByteArray()));
        return;
    }
    // The longest leading part that fits without splitting a character, as a table cuts text.
    const qsizetype w = f.m_width;
    qsizetype n = 0;
    if (bytes.size() <= w) {
        n = bytes.size();
    } else {
        // A lead byte takes its second byte with it. Three two-byte characters (6 bytes) in width
        // 5 stop at n = 4, and the last byte becomes a blank.
        while (n < bytes.size()) {
            const quint8 c = quint8(bytes[n]);
            const int step = (c < 0x81 || c == 0xFF) ? 1 : 2;
            if (n + step > w)
                break;
            n += step;
        }
    }
    // An empty view may carry no pointer at all, which memcpy must never be handed.
    if (n > 0)
        std::memcpy(p, bytes.data(), size_t(n));
    std::memset(p + n, ' ', size_t(w - n));
}

void RecordBytes::setNum(const FieldRef &f, double value)
{
    char *p = at(f);
    if (f.m_type == 'N' || f.m_type == 'F') {
        // On false nothing has been written yet, and numberBytes() does the whole work, including
        // numbers too wide for the field.
        if (quickNumber(value, f.m_width, f.m_decimals, p))
            return;
        put(f, FieldCodec::numberBytes(defOf(f), value));
    } else if (f.m_type == 'C') {
        put(f, m_codec.textBytes(defOf(f), QString::number(value)));
    } else {
        throw Error(Error::BadValue, u"欄位 %1 不是數值欄位"_s.arg(f.m_name));
    }
}

void RecordBytes::setDate(const FieldRef &f, const QDate &value)
{
    char *p = at(f);
    if (f.m_type != 'D')
        throw Error(Error::BadValue, u"欄位 %1 不是日期欄位"_s.arg(f.m_name));
    // Four year digits are all the field has room for; a null date or a year outside 1 to 9999 is
    // left to dateBytes().
    if (value.isValid() && value.year() >= 1 && value.year() <= 9999) {
        int y = value.year(), m = value.month(), d = value.day();
        for (int i = 3; i >= 0; --i, y /= 10)
            p[i] = char('0' + y % 10);
        p[4] = char('0' + m / 10);
        p[5] = char('0' + m % 10);
        p[6] = char('0' + d / 10);
        p[7] = char('0' + d % 10);
        return;
    }
    put(f, FieldCodec::dateBytes(defOf(f), value));
}

void RecordBytes::setLogical(const FieldRef &f, bool value)
{
    char *p = at(f);
    if (f.m_type != 'L')
        throw Error(Error::BadValue, u"欄位 %1 不是是非欄位"_s.arg(f.m_name));
    *p = value ? 'T' : 'F';
}

void RecordBytes::setBlank(const FieldRef &f)
{
    std::memset(at(f), ' ', size_t(f.m_width));
}

void RecordBytes::setValue(const FieldRef &f, const QVariant &value)
{
    // Called for its check alone, so that a foreign handle is refused before its type decides how
    // the value is converted.
    at(f);
    put(f, m_codec.valueBytes(defOf(f), value));
}

void RecordBytes::setBytes(const FieldRef &f, QByteArrayView bytes)
{
    char *p = at(f);
    // The bytes are taken as they are, with no look at type or code page; only the width is held
    // to.
    if (bytes.size() != f.m_width)
        throw Error(
            Error::BadValue,
            u"欄位 %1 的寬度是 %2，不是 %3"_s.arg(f.m_name).arg(f.m_width).arg(bytes.size()));
    std::memcpy(p, bytes.data(), size_t(f.m_width));
}

void RecordBytes::clear()
{
    if (m_data)
        std::memset(m_data, ' ', size_t(m_length));
}

} // namespace dorvane
