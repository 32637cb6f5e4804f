/*
 * Translates between values in memory and what a table file holds: header bytes, field
 * definitions, code page names and decimal numbers. header() lays out a complete header, while
 * putDateAndCount() fills in only the date and record count, so a writer can set the count once
 * its last record is known. No state is kept between calls except the day cached by currentDay().
 */
#include "data/dbfformat.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStringDecoder>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>

using namespace Qt::StringLiterals;

namespace dorvane::Dbf {

QByteArray codecForLanguageDriver(quint8 driver)
{
    switch (driver) {
    case 0x01:
        return "IBM437";
    case 0x02:
    case 0x37:
        return "IBM850";
    case 0x03:
    case 0x57:
    case 0x58:
    case 0x59:
        return "windows-1252";
    case 0x64:
        return "ibm-852";
    case 0xC8:
        return "windows-1250";
    case 0xC9:
        return "windows-1251";
    case 0xCA:
        return "windows-1254";
    case 0xCB:
        return "windows-1253";
    case 0x7A:
    case 0x4D:
        return "GBK";
    case 0x79:
    case 0x4E:
        return "windows-949";
    case 0x7B:
    case 0x13:
        return "Shift_JIS";
    case 0x7C:
    case 0x50:
        return "windows-874";
    default: // 0x78, 0x88, 0x4F (code page 950) and 0 (nothing said)
        return "windows-950";
    }
}

QByteArray codecForCpg(const QByteArray &text)
{
    QByteArray name = text.trimmed().toUpper();
    // Taking off the prefixes lets one set of tests serve several spellings: ANSI 1252 becomes
    // 1252 and CP950 becomes 950.
    if (name.startsWith("ANSI "))
        name = name.mid(5).trimmed();
    if (name.startsWith("CP"))
        name = name.mid(2);
    if (name == "950" || name == "BIG5" || name == "BIG-5" || name == "WINDOWS-950")
        return "windows-950";
    if (name == "UTF-8" || name == "UTF8" || name == "65001")
        return "UTF-8";
    if (name == "936" || name == "GBK" || name == "GB2312")
        return "GBK";
    if (name == "437" || name == "OEM")
        return "IBM437";
    if (name == "850")
        return "IBM850";
    if (name.size() == 4 && name.startsWith("125")) {
        return "windows-" + name;
    }
    if (name.isEmpty())
        return {};
    // Any other name counts only if Qt can make a decoder for it, and is returned in its own
    // spelling, not the upper-case copy.
    QStringDecoder decoder(text.trimmed().constData());
    return decoder.isValid() ? text.trimmed() : QByteArray();
}

QString numberText(double value, int decimals)
{
    // The shortest decimal text that reads back as the value: the digits the user typed or a
    // sum of such numbers shows, which is what rounding must go by.
    const QString shortest = QString::number(value, 'f', QLocale::FloatingPointShortest);
    const bool negative = shortest.startsWith(u'-');
    const QStringView digits = QStringView(shortest).mid(negative ? 1 : 0);
    const qsizetype point = digits.indexOf(u'.');
    QString whole = (point < 0 ? digits : digits.first(point)).toString();
    QString fraction = point < 0 ? QString() : digits.mid(point + 1).toString();
    decimals = std::max(decimals, 0);
    // The first dropped digit alone decides: 2.25 at one decimal drops a 5 and goes up, 2.24 drops
    // a 4 and does not.
    const bool up = fraction.size() > decimals && fraction.at(decimals) >= u'5';
    fraction = fraction.left(decimals).leftJustified(decimals, u'0');
    // Joined without the point so that a carry runs through both parts: 9.96 at one decimal gives
    // 99, the nines become 00, a 1 goes in front, and splitting off one digit yields 10.0.
    QString number = whole + fraction;
    if (up) {
        qsizetype i = number.size() - 1;
        for (; i >= 0 && number.at(i) == u'9'; --i)
            number[i] = u'0';
        if (i < 0)
            number.prepend(u'1');
        else
            number[i] = QChar(number.at(i).unicode() + 1);
    }
    QString text = number.left(number.size() - decimals);
    if (decimals > 0)
        text += u'.' + number.right(decimals);
    // Looks at the rounded digits, not the value: -0.04 at one decimal leaves 00 and comes out as
    // 0.0.
    const bool zero =
        !std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c != u'0'; });
    return negative && !zero ? u'-' + text : text;
}

void removeCpg(const QString &dbfPath)
{
    const QFileInfo info(dbfPath);
    const QString base = info.path() + u'/' + info.completeBaseName();
    // On a file system that tells case apart these are three different files; a name that is not
    // there is simply passed over.
    for (const QString &ext : {u".cpg"_s, u".CPG"_s, u".Cpg"_s})
        QFile::remove(base + ext);
}

// Stops at the first problem found, so the message names one fault even when the field has
// several.
QString checkField(const FieldDef &f, bool forWriting)
{
    if (forWriting && (f.name.isEmpty() || f.name.size() > MaxNameLength))
        return u"欄位名稱「%1」須為 1 到 10 個字元"_s.arg(f.name);
    for (QChar c : f.name) {
        if (forWriting && (c.unicode() >= 0x80 || !(c.isLetterOrNumber() || c == u'_')))
            return u"欄位名稱「%1」只能有英文字母、數字與底線"_s.arg(f.name);
    }
    // Files of ours keep to dBASE III's limits; other writers go further and other readers take
    // it: GDAL writes a real number as N(24,15), npm's dbffile a text as C(255).
    const int textMax = forWriting ? 254 : 255;
    const int numberMax = forWriting ? 20 : 255;
    switch (f.type) {
    case 'C':
        if (f.width < 1 || f.width > textMax)
            return u"文字欄位 %1 的寬度 %2 不在 1 到 %3 之間"_s.arg(f.name).arg(f.width).arg(
                textMax);
        return {};
    case 'N':
    case 'F':
        if (f.width < 1 || f.width > numberMax)
            return u"數值欄位 %1 的寬度 %2 不在 1 到 %3 之間"_s.arg(f.name).arg(f.width).arg(
                numberMax);
        // Decimals must stay below the width, so N(5,5) is refused and N(5,4) passes.
        if (f.decimals < 0 || f.decimals >= f.width)
            return u"數值欄位 %1 的小數位數 %2 不合寬度 %3"_s.arg(f.name)
                .arg(f.decimals)
                .arg(f.width);
        return {};
    case 'D':
        if (f.width != 8)
            return u"日期欄位 %1 的寬度 %2 不是 8"_s.arg(f.name).arg(f.width);
        return {};
    case 'L':
        if (f.width != 1)
            return u"邏輯欄位 %1 的寬度 %2 不是 1"_s.arg(f.name).arg(f.width);
        return {};
    case 'M':
        if (forWriting)
            return u"欄位 %1 是備註欄位，無法寫入"_s.arg(f.name);
        if (f.width != 10 && f.width != 4)
            return u"備註欄位 %1 的寬度 %2 不是 10"_s.arg(f.name).arg(f.width);
        return {};
    default: {
        const quint8 t = quint8(f.type);
        // A type byte outside printable ASCII is shown as hex, such as 0x05, so that the message
        // stays readable.
        const QString shown = t > 0x20 && t < 0x7F ? QString(QLatin1Char(f.type))
                                                   : u"0x%1"_s.arg(t, 2, 16, QChar(u'0'));
        return u"欄位 %1 的型態「%2」無法讀取"_s.arg(f.name, shown);
    }
    }
}

namespace {

// Today, looked up again at most once a minute: QDate::currentDate() reads the time zone
// each time, which showed in every append.
QDate currentDay()
{
    // No clock reading gives -1, so the first call always looks the day up. Both values are atomic
    // because writers on several threads may share them.
    static std::atomic<qint64> minute{-1};
    static std::atomic<qint64> julian{0};
    const qint64 now = qint64(std::time(nullptr)) / 60;
    if (minute.load(std::memory_order_relaxed) != now) {
        julian.store(QDate::currentDate().toJulianDay(), std::memory_order_relaxed);
        minute.store(now, std::memory_order_relaxed);
    }
    return QDate::fromJulianDay(julian.load(std::memory_order_relaxed));
}

} // namespace

void putLe16(char *p, quint32 v)
{
    // Only the low 16 bits are stored; anything above them is lost.
    p[0] = char(v & 0xFF);
    p[1] = char((v >> 8) & 0xFF);
}

void putLe32(char *p, quint32 v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = char((v >> (8 * i)) & 0xFF);
}

quint32 le16(const char *p)
{
    // The step through quint8 matters where char is signed: a byte such as 0xF0 would otherwise
    // extend its sign into the upper bits.
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8);
}

quint32 le32(const char *p)
{
    // The low half comes first: bytes 10 27 00 00 give 0x2710, which is 10000.
    return le16(p) | (le16(p + 2) << 16);
}

void putDateAndCount(char *p, quint32 records)
{
    const QDate today = currentDay();
    // The year is one byte counted from 1900, so 2024 is stored as 124; the clamp keeps a wrong
    // clock from wrapping it.
    p[0] = char(std::clamp(today.year() - 1900, 0, 255));
    p[1] = char(today.month());
    p[2] = char(today.day());
    putLe32(p + 3, records);
}

QByteArray header(const QList<FieldDef> &fields, quint32 records, quint8 driver)
{
    // Three fields give 32 + 3 * 32 + 1 = 129 bytes, the last one for the terminator.
    const int length = HeaderSize + DescriptorSize * int(fields.size()) + 1;
    // Starts at 1 for the live or deleted mark in front of each record's fields.
    int recordLength = 1;
    for (const FieldDef &f : fields)
        recordLength += f.width;
    // The zero fill supplies every byte not set below and pads names shorter than their slot.
    QByteArray h(length, '\0');
    char *p = h.data();
    p[0] = char(Version);
    putDateAndCount(p + 1, records);
    putLe16(p + 8, quint32(length));
    putLe16(p + 10, quint32(recordLength));
    p[29] = char(driver);
    char *d = p + HeaderSize;
    for (const FieldDef &f : fields) {
        const QByteArray name = f.name.toLatin1();
        // At most 10 of the 11 name bytes are copied, so a zero always ends the name before the
        // type at byte 11.
        std::memcpy(d, name.constData(), size_t(std::min<qsizetype>(name.size(), 10)));
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.type == 'N' || f.type == 'F' ? f.decimals : 0);
        d += DescriptorSize;
    }
    *d = Terminator;
    return h;
}

} // namespace dorvane::Dbf
