#include "data/table.h"

#include "data/big5.h"
#include "data/dbfformat.h"
#include "data/files.h"
#include "data/rocdate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <set>
#include <thread>
#include <vector>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace dorvane {

// ---------------------------------------------------------------------------------------------
// The file format

namespace Dbf {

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
    const bool up = fraction.size() > decimals && fraction.at(decimals) >= u'5';
    fraction = fraction.left(decimals).leftJustified(decimals, u'0');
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
    const bool zero =
        !std::any_of(number.cbegin(), number.cend(), [](QChar c) { return c != u'0'; });
    return negative && !zero ? u'-' + text : text;
}

void removeCpg(const QString &dbfPath)
{
    const QFileInfo info(dbfPath);
    const QString base = info.path() + u'/' + info.completeBaseName();
    for (const QString &ext : {u".cpg"_s, u".CPG"_s, u".Cpg"_s})
        QFile::remove(base + ext);
}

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
        const QString shown = t > 0x20 && t < 0x7F ? QString(QLatin1Char(f.type))
                                                   : u"0x%1"_s.arg(t, 2, 16, QChar(u'0'));
        return u"欄位 %1 的型態「%2」無法讀取"_s.arg(f.name, shown);
    }
    }
}

namespace {

void putLe16(char *p, quint32 v)
{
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
    return quint32(quint8(p[0])) | (quint32(quint8(p[1])) << 8);
}

quint32 le32(const char *p)
{
    return le16(p) | (le16(p + 2) << 16);
}

// Bytes 1-7: the day of the last change and the record count.
// Today, looked up again at most once a minute: QDate::currentDate() reads the time zone
// each time, which showed in every append.
QDate today()
{
    static std::atomic<qint64> minute{-1};
    static std::atomic<qint64> julian{0};
    const qint64 now = qint64(std::time(nullptr)) / 60;
    if (minute.load(std::memory_order_relaxed) != now) {
        julian.store(QDate::currentDate().toJulianDay(), std::memory_order_relaxed);
        minute.store(now, std::memory_order_relaxed);
    }
    return QDate::fromJulianDay(julian.load(std::memory_order_relaxed));
}

void putDateAndCount(char *p, quint32 records)
{
    const QDate today = Dbf::today();
    p[0] = char(std::clamp(today.year() - 1900, 0, 255));
    p[1] = char(today.month());
    p[2] = char(today.day());
    putLe32(p + 3, records);
}

} // namespace

QByteArray header(const QList<FieldDef> &fields, quint32 records, quint8 driver)
{
    const int length = HeaderSize + DescriptorSize * int(fields.size()) + 1;
    int recordLength = 1;
    for (const FieldDef &f : fields)
        recordLength += f.width;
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
        std::memcpy(d, name.constData(), size_t(std::min<qsizetype>(name.size(), 10)));
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.type == 'N' || f.type == 'F' ? f.decimals : 0);
        d += DescriptorSize;
    }
    *d = Terminator;
    return h;
}

} // namespace Dbf

// ---------------------------------------------------------------------------------------------
// The engine

namespace {

QString native(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// A run of key bytes inside the record.
struct Segment
{
    int offset;
    int length;
};

constexpr size_t ChunkBuild = 512; // entries per chunk when a tag is built
constexpr size_t ChunkMax = 1024;  // a chunk that grows past this is split

// One named order: record numbers sorted by their key bytes, ties by record number. The keys
// are read straight from the record buffer, so an entry costs four bytes. Entries sit in chunks
// of a few hundred, so an insert or erase moves at most a chunk.
struct Tag
{
    TagDef def;
    std::vector<Segment> segments;
    int keyLength = 0;
    QList<int> fieldIndexes;
    std::vector<std::vector<int>> chunks;
};

struct Pos
{
    size_t chunk = 0;
    size_t index = 0;
};

// Byte order of two runs of key bytes, eight at a time: keys are short, and a library call
// per compare dominated building and updating the tags.
inline int compareBytes(const char *a, const char *b, int n)
{
    while (n >= 8) {
        const quint64 x = qFromBigEndian<quint64>(a);
        const quint64 y = qFromBigEndian<quint64>(b);
        if (x != y)
            return x < y ? -1 : 1;
        a += 8;
        b += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++a, ++b) {
        if (*a != *b)
            return quint8(*a) < quint8(*b) ? -1 : 1;
    }
    return 0;
}

bool isBlankByte(char c)
{
    return c == ' ' || c == '\0';
}

} // namespace

struct Table::Impl
{
    Table *q = nullptr;
    QString path;
    QString note;
    QByteArray codec = "windows-950";
    bool big5 = true;
    QList<FieldDef> fields;
    QList<int> offsets;            // of each field inside a record (after the deletion flag)
    QList<QList<int>> tagsOfField; // indexes into tags of the tags each field is part of
    QByteArray head;               // the file's header as read, kept for rewriting
    int headerLength = 0;
    int recordLength = 0;
    QByteArray records; // all records, each with its deletion flag
    int count = 0;      // records in memory
    int live = 0;       // of them not marked deleted
    int fileCount = 0;  // records the file's header counts
    std::vector<Tag> tags;
    int active = -1; // index into tags; -1 record-number order
    RowFilter filter;
    QString filterText;
    int current = 0;
    bool atEof = true;
    bool atBof = true;
    QFile file;
    bool readOnly = false;
    bool memoryOnly = false; // a table being built for a copy: written out whole at the end
    int batchDepth = 0;
    // Records changed in memory and not on disk yet: the one a batch is filling, and any whose
    // write failed. Every record past fileCount is among them.
    std::set<int> unsaved;
    std::shared_ptr<DiskWriter> writer; // null: the disk itself
    bool staleChecked = false;
    // Under a batch, a record whose key fields change is taken out of those tags once and put
    // back once, when the pointer leaves it or anything reads a tag, instead of on every field.
    int detached = 0;
    std::vector<char> detachedFrom; // per tag: the detached record is out of it

    // ---- records

    const char *rec(int r) const { return records.constData() + qsizetype(r - 1) * recordLength; }
    char *recData(int r) { return records.data() + qsizetype(r - 1) * recordLength; }
    bool deleted(int r) const { return rec(r)[0] == Dbf::Deleted; }
    QByteArrayView bytes(int r, int fi) const
    {
        return QByteArrayView(rec(r) + offsets[fi], fields[fi].width);
    }

    QString tableName() const { return QFileInfo(path).completeBaseName().toLower(); }

    void checkRecord(int r) const
    {
        if (r < 1 || r > count)
            throw Error(Error::BadValue, u"資料表 %1 沒有第 %2 筆記錄"_s.arg(tableName()).arg(r));
    }

    int currentRecord() const
    {
        if (current < 1 || current > count)
            throw Error(Error::BadValue, u"資料表 %1 沒有目前的資料列"_s.arg(tableName()));
        return current;
    }

    int indexOf(QStringView name) const
    {
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].name.size() == name.size() &&
                QStringView(fields[i].name).compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    int fieldOrThrow(QStringView name) const
    {
        const int i = indexOf(name);
        if (i < 0)
            throw Error(Error::NoSuchField,
                        u"資料表 %1 沒有欄位 %2"_s.arg(tableName(), name.toString()));
        return i;
    }

    void checkIndex(int fi) const
    {
        if (fi < 0 || fi >= fields.size())
            throw Error(Error::NoSuchField,
                        u"資料表 %1 沒有第 %2 個欄位"_s.arg(tableName()).arg(fi + 1));
    }

    // ---- text in the table's code page

    QString decodeText(QByteArrayView b) const
    {
        bool ascii = true;
        for (char c : b) {
            if (quint8(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii)
            return QString::fromLatin1(b);
        const QByteArray copy = b.toByteArray();
        return big5 ? Big5::decode(copy) : Big5::decodeWith(copy, codec);
    }

    // Throws Error(Encoding) for a character the code page lacks.
    QByteArray encodeText(const QString &text) const
    {
        if (big5)
            return Big5::encode(text);
        QStringEncoder encoder(codec.constData());
        const QByteArray out = encoder.encode(text);
        QStringDecoder decoder(codec.constData());
        if (!encoder.hasError() && QString(decoder.decode(out)) == text)
            return out;
        for (qsizetype i = 0; i < text.size(); ++i) {
            const int units =
                text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()
                    ? 2
                    : 1;
            const QString one = text.mid(i, units);
            QStringEncoder e(codec.constData());
            const QByteArray b = e.encode(one);
            QStringDecoder dd(codec.constData());
            if (e.hasError() || QString(dd.decode(b)) != one)
                throw Error(Error::Encoding, Big5::quoted(one) + u"這個字無法以 %1 儲存"_s.arg(
                                                                     QString::fromLatin1(codec)));
            i += units - 1;
        }
        return out;
    }

    // The longest leading part of encoded text that fits in n bytes without splitting a
    // character.
    QByteArray cutEncoded(const QByteArray &b, int n, const QString &text) const
    {
        if (b.size() <= n)
            return b;
        if (big5) {
            int i = 0;
            while (i < b.size()) {
                const quint8 c = quint8(b[i]);
                const int w = (c < 0x81 || c == 0xFF) ? 1 : 2;
                if (i + w > n)
                    break;
                i += w;
            }
            return b.left(i);
        }
        // Other code pages are rare here: shorten the text until it fits.
        for (qsizetype k = text.size() - 1; k >= 0; --k) {
            if (k > 0 && text[k].isLowSurrogate())
                continue;
            const QByteArray part = encodeText(text.left(k));
            if (part.size() <= n)
                return part;
        }
        return {};
    }

    // ---- tags

    int compareKeys(const Tag &t, const char *a, const char *b, int skip = 0) const
    {
        for (const Segment &s : t.segments) {
            int off = s.offset;
            int len = s.length;
            if (skip >= len) {
                skip -= len;
                continue;
            }
            off += skip;
            len -= skip;
            skip = 0;
            const int c = compareBytes(a + off, b + off, len);
            if (c)
                return c;
        }
        return 0;
    }

    bool less(const Tag &t, int a, int b) const
    {
        const int c = compareKeys(t, rec(a), rec(b));
        return c < 0 || (c == 0 && a < b);
    }

    // The key of the record against a sought value: 0 when the key begins with it.
    int comparePrefix(const Tag &t, const char *r, QByteArrayView v) const
    {
        qsizetype pos = 0;
        for (const Segment &s : t.segments) {
            if (pos >= v.size())
                break;
            const qsizetype n = std::min<qsizetype>(s.length, v.size() - pos);
            const int c = compareBytes(r + s.offset, v.data() + pos, int(n));
            if (c)
                return c;
            pos += n;
        }
        return pos < v.size() ? -1 : 0;
    }

    quint64 keyPrefix(const Tag &t, const char *r) const
    {
        quint64 v = 0;
        int taken = 0;
        for (const Segment &s : t.segments) {
            for (int i = 0; i < s.length && taken < 8; ++i, ++taken)
                v = (v << 8) | quint8(r[s.offset + i]);
            if (taken == 8)
                break;
        }
        return v << (8 * (8 - taken));
    }

    void buildTag(Tag &t) const
    {
        struct Entry
        {
            quint64 prefix;
            int recno;
        };
        std::vector<Entry> entries;
        entries.reserve(size_t(live));
        for (int r = 1; r <= count; ++r) {
            if (!deleted(r))
                entries.push_back({keyPrefix(t, rec(r)), r});
        }
        std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
            if (a.prefix != b.prefix)
                return a.prefix < b.prefix;
            const int c = t.keyLength > 8 ? compareKeys(t, rec(a.recno), rec(b.recno), 8) : 0;
            return c < 0 || (c == 0 && a.recno < b.recno);
        });
        t.chunks.clear();
        for (size_t i = 0; i < entries.size(); i += ChunkBuild) {
            const size_t end = std::min(entries.size(), i + ChunkBuild);
            std::vector<int> chunk;
            chunk.reserve(end - i);
            for (size_t j = i; j < end; ++j)
                chunk.push_back(entries[j].recno);
            t.chunks.push_back(std::move(chunk));
        }
    }

    void buildTags(std::vector<Tag *> list) const
    {
        if (list.size() < 2 || live < 20000) {
            for (Tag *t : list)
                buildTag(*t);
            return;
        }
        std::vector<std::thread> threads;
        std::vector<std::exception_ptr> failures(list.size());
        for (size_t i = 0; i < list.size(); ++i) {
            threads.emplace_back([this, &list, &failures, i] {
                try {
                    buildTag(*list[i]);
                } catch (...) {
                    failures[i] = std::current_exception();
                }
            });
        }
        for (std::thread &th : threads)
            th.join();
        for (const std::exception_ptr &e : failures) {
            if (e)
                std::rethrow_exception(e);
        }
    }

    Tag makeTag(const TagDef &def) const
    {
        Tag t;
        t.def = def;
        for (const QString &name : def.fields) {
            const int fi = indexOf(name);
            if (fi < 0)
                throw Error(Error::NoSuchField, u"資料表 %1 沒有索引 %2 所需的欄位 %3"_s.arg(
                                                    tableName(), def.name, name));
            t.fieldIndexes.append(fi);
            const Segment s{offsets[fi], fields[fi].width};
            if (!t.segments.empty() &&
                t.segments.back().offset + t.segments.back().length == s.offset)
                t.segments.back().length += s.length;
            else
                t.segments.push_back(s);
            t.keyLength += s.length;
        }
        return t;
    }

    void indexFields()
    {
        tagsOfField = QList<QList<int>>(fields.size());
        for (int i = 0; i < int(tags.size()); ++i) {
            for (int fi : tags[size_t(i)].fieldIndexes) {
                if (!tagsOfField[fi].contains(i))
                    tagsOfField[fi].append(i);
            }
        }
    }

    int tagIndex(const QString &name) const
    {
        for (int i = 0; i < int(tags.size()); ++i) {
            if (tags[size_t(i)].def.name.compare(name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }

    // The first position whose entry is not before the target.
    template <class Before> Pos partition(const Tag &t, Before before) const
    {
        const auto c =
            std::partition_point(t.chunks.begin(), t.chunks.end(),
                                 [&](const std::vector<int> &ch) { return before(ch.back()); });
        if (c == t.chunks.end())
            return {t.chunks.size(), 0};
        const auto e = std::partition_point(c->begin(), c->end(), before);
        return {size_t(c - t.chunks.begin()), size_t(e - c->begin())};
    }

    static bool atEnd(const Tag &t, const Pos &p) { return p.chunk >= t.chunks.size(); }
    static int at(const Tag &t, const Pos &p) { return t.chunks[p.chunk][p.index]; }
    static void advance(const Tag &t, Pos &p)
    {
        if (++p.index >= t.chunks[p.chunk].size()) {
            ++p.chunk;
            p.index = 0;
        }
    }
    static bool retreat(const Tag &t, Pos &p)
    {
        if (p.index > 0) {
            --p.index;
            return true;
        }
        if (p.chunk == 0)
            return false;
        --p.chunk;
        p.index = t.chunks[p.chunk].size() - 1;
        return true;
    }

    void insertInto(Tag &t, int r)
    {
        // Appended rows mostly sort last (rising numbers, equal keys ordered by record number),
        // so one comparison with the last entry places them without a search.
        Pos p;
        if (!t.chunks.empty() && !t.chunks.back().empty() && less(t, t.chunks.back().back(), r))
            p = {t.chunks.size() - 1, t.chunks.back().size()};
        else
            p = partition(t, [&](int e) { return less(t, e, r); });
        if (t.chunks.empty()) {
            t.chunks.emplace_back();
            t.chunks.back().reserve(ChunkMax);
            p = {0, 0};
        } else if (atEnd(t, p)) {
            p = {t.chunks.size() - 1, t.chunks.back().size()};
        }
        std::vector<int> &chunk = t.chunks[p.chunk];
        chunk.insert(chunk.begin() + qsizetype(p.index), r);
        if (chunk.size() > ChunkMax) {
            std::vector<int> upper(chunk.begin() + qsizetype(chunk.size() / 2), chunk.end());
            upper.reserve(ChunkMax);
            chunk.resize(chunk.size() / 2);
            t.chunks.insert(t.chunks.begin() + qsizetype(p.chunk) + 1, std::move(upper));
        }
    }

    void eraseFrom(Tag &t, int r)
    {
        const Pos p = partition(t, [&](int e) { return less(t, e, r); });
        if (atEnd(t, p) || at(t, p) != r)
            return;
        std::vector<int> &chunk = t.chunks[p.chunk];
        chunk.erase(chunk.begin() + qsizetype(p.index));
        if (chunk.empty())
            t.chunks.erase(t.chunks.begin() + qsizetype(p.chunk));
    }

    void dropDeleted(Tag &t) const
    {
        std::vector<int> kept;
        kept.reserve(size_t(live));
        for (const std::vector<int> &chunk : t.chunks) {
            for (int r : chunk) {
                if (!deleted(r))
                    kept.push_back(r);
            }
        }
        t.chunks.clear();
        for (size_t i = 0; i < kept.size(); i += ChunkBuild) {
            const size_t end = std::min(kept.size(), i + ChunkBuild);
            std::vector<int> chunk(kept.begin() + qsizetype(i), kept.begin() + qsizetype(end));
            t.chunks.push_back(std::move(chunk));
        }
    }

    // Unique orders show the first row of each key only.
    bool firstOfKey(const Tag &t, Pos p) const
    {
        const int r = at(t, p);
        if (!retreat(t, p))
            return true;
        return compareKeys(t, rec(at(t, p)), rec(r)) != 0;
    }

    bool passes(int r) const { return !filter || filter(Row(q, r)); }

    bool acceptAt(const Tag &t, const Pos &p) const
    {
        if (t.def.unique && !firstOfKey(t, p))
            return false;
        return passes(at(t, p));
    }

    bool visible(int r) const
    {
        if (r < 1 || r > count || deleted(r))
            return false;
        if (active >= 0) {
            const Tag &t = tags[size_t(active)];
            if (t.def.unique) {
                const Pos p = partition(t, [&](int e) { return less(t, e, r); });
                if (atEnd(t, p) || at(t, p) != r || !firstOfKey(t, p))
                    return false;
            }
        }
        return passes(r);
    }

    // ---- walking the active order; 0 when there is no such row

    int forwardFrom(const Tag &t, Pos p) const
    {
        for (; !atEnd(t, p); advance(t, p)) {
            if (acceptAt(t, p))
                return at(t, p);
        }
        return 0;
    }

    int backwardFrom(const Tag &t, Pos p) const
    {
        while (retreat(t, p)) {
            if (acceptAt(t, p))
                return at(t, p);
        }
        return 0;
    }

    int first() const
    {
        if (active < 0) {
            for (int r = 1; r <= count; ++r) {
                if (!deleted(r) && passes(r))
                    return r;
            }
            return 0;
        }
        return forwardFrom(tags[size_t(active)], Pos{});
    }

    int last() const
    {
        if (active < 0) {
            for (int r = count; r >= 1; --r) {
                if (!deleted(r) && passes(r))
                    return r;
            }
            return 0;
        }
        const Tag &t = tags[size_t(active)];
        return backwardFrom(t, Pos{t.chunks.size(), 0});
    }

    int after(int r) const
    {
        if (active < 0) {
            for (int n = r + 1; n <= count; ++n) {
                if (!deleted(n) && passes(n))
                    return n;
            }
            return 0;
        }
        const Tag &t = tags[size_t(active)];
        return forwardFrom(t, partition(t, [&](int e) { return !less(t, r, e); }));
    }

    int before(int r) const
    {
        if (active < 0) {
            for (int n = std::min(r, count + 1) - 1; n >= 1; --n) {
                if (!deleted(n) && passes(n))
                    return n;
            }
            return 0;
        }
        const Tag &t = tags[size_t(active)];
        return backwardFrom(t, partition(t, [&](int e) { return less(t, e, r); }));
    }

    template <class F> void forEachVisible(F f) const
    {
        if (active < 0) {
            for (int r = 1; r <= count; ++r) {
                if (!deleted(r) && passes(r))
                    f(r);
            }
            return;
        }
        const Tag &t = tags[size_t(active)];
        for (Pos p; !atEnd(t, p); advance(t, p)) {
            if (acceptAt(t, p))
                f(at(t, p));
        }
    }

    // ---- writing

    QString writeError(const QFileDevice &f) const
    {
        QString why;
        switch (f.error()) {
        case QFileDevice::PermissionsError:
            why = u"沒有寫入的權限"_s;
            break;
        case QFileDevice::ResizeError:
        case QFileDevice::WriteError:
            why = u"磁碟已滿或無法寫入"_s;
            break;
        case QFileDevice::RenameError:
            why = u"無法以新檔取代舊檔"_s;
            break;
        case QFileDevice::OpenError:
            why = QFileInfo(path).absoluteDir().exists() ? u"無法在資料夾中建立新檔"_s
                                                         : u"資料夾不存在"_s;
            break;
        default:
            why = u"寫入失敗"_s;
            break;
        }
        return u"無法寫入資料檔 %1：%2"_s.arg(native(path), why);
    }

    // A copy over the table's own file would pull the file from under the open table.
    void checkTarget(const QString &target) const
    {
        const QString mine = QFileInfo(path).canonicalFilePath();
        if (!mine.isEmpty() && QFileInfo(target).canonicalFilePath() == mine)
            throw Error(Error::WriteFailed, u"無法寫入檔案 %1：這是資料表 %2 自己的檔案"_s.arg(
                                                native(target), tableName()));
    }

    void checkWritable() const
    {
        if (readOnly)
            throw Error(Error::WriteFailed, u"無法寫入資料檔 %1：檔案是唯讀的"_s.arg(native(path)));
    }

    void writeAt(qint64 offset, const char *data, qint64 length)
    {
        if (memoryOnly)
            return;
        if (!staleChecked) {
            // A copy of this table that a killed process was writing beside it.
            staleChecked = true;
            Files::removeStaleTemporaries(path);
        }
        static DiskWriter disk;
        DiskWriter &w = writer ? *writer : disk;
        const QString why = w.write(file, offset, QByteArrayView(data, length));
        if (!why.isEmpty())
            throw Error(Error::WriteFailed,
                        u"無法寫入資料檔 %1：%2，剛才的變更尚未存入檔案"_s.arg(native(path), why));
    }

    // Writes the records not on disk yet, but not keep (the record a batch is still filling).
    // A record leaves the list only once it is written, so a failed write is tried again by the
    // next one. Records past the file's count go in one run from the first of them, followed by
    // the end mark, and only then the count: the header never counts a row that is not there.
    void flushUnsaved(int keep = 0)
    {
        for (auto it = unsaved.begin(); it != unsaved.end() && *it <= fileCount;) {
            const int r = *it;
            if (r == keep) {
                ++it;
                continue;
            }
            writeAt(headerLength + qint64(r - 1) * recordLength, rec(r), recordLength);
            it = unsaved.erase(it);
        }
        if (unsaved.empty() || *unsaved.rbegin() <= fileCount)
            return;
        int last = *unsaved.rbegin();
        if (keep > fileCount && keep <= last)
            last = keep - 1;
        if (last <= fileCount)
            return;
        const int first = fileCount + 1;
        QByteArray tail(rec(first), qsizetype(last - fileCount) * recordLength);
        tail.append(Dbf::EndOfFile);
        writeAt(headerLength + qint64(first - 1) * recordLength, tail.constData(), tail.size());
        char h[7];
        Dbf::putDateAndCount(h, quint32(last));
        writeAt(1, h, 7);
        std::memcpy(head.data() + 1, h, 7);
        fileCount = last;
        unsaved.erase(unsaved.begin(), unsaved.upper_bound(last));
    }

    // A record changed in memory: written at once, or under a batch when the pointer leaves it.
    void changed(int r)
    {
        unsaved.insert(r);
        if (batchDepth > 0) {
            if (unsaved.size() > 1)
                flushUnsaved(r);
            return;
        }
        flushUnsaved();
    }

    // The pointer leaves its record: a batch writes it now.
    void leave()
    {
        attach();
        if (batchDepth > 0 && !unsaved.empty())
            flushUnsaved();
    }

    void detach(int r, const QList<int> &tagList)
    {
        if (detached && detached != r)
            attach();
        detachedFrom.resize(tags.size(), 0);
        for (int ti : tagList) {
            if (!detachedFrom[size_t(ti)]) {
                eraseFrom(tags[size_t(ti)], r);
                detachedFrom[size_t(ti)] = 1;
            }
        }
        detached = r;
    }

    // Puts a detached record back into its tags; every reader of a tag calls it first.
    void attach() const
    {
        if (!detached)
            return;
        Impl *self = const_cast<Impl *>(this);
        const int r = detached;
        self->detached = 0;
        for (size_t ti = 0; ti < detachedFrom.size(); ++ti) {
            if (detachedFrom[ti]) {
                self->detachedFrom[ti] = 0;
                if (!deleted(r))
                    self->insertInto(self->tags[ti], r);
            }
        }
    }

    void putField(int r, int fi, const QByteArray &value)
    {
        checkWritable();
        char *p = recData(r) + offsets[fi];
        const int w = fields[fi].width;
        if (std::memcmp(p, value.constData(), size_t(w)) == 0) {
            // Setting the same value again is how a user retries a write the disk refused.
            if (batchDepth == 0 && !unsaved.empty())
                flushUnsaved();
            return;
        }
        const bool keyed = !deleted(r) && !tagsOfField[fi].isEmpty();
        if (keyed)
            detach(r, tagsOfField[fi]);
        std::memcpy(p, value.constData(), size_t(w));
        if (keyed && batchDepth == 0)
            attach();
        // The row holds the new value whether or not the disk took it; views show it.
        try {
            changed(r);
        } catch (...) {
            Q_EMIT q->rowChanged(r);
            throw;
        }
        Q_EMIT q->rowChanged(r);
    }

    // ---- values

    QString str(int r, int fi) const
    {
        QByteArrayView b = bytes(r, fi);
        const char t = fields[fi].type;
        qsizetype n = b.size();
        while (n > 0 && isBlankByte(b[n - 1]))
            --n;
        b = b.first(n);
        if (t == 'C')
            return decodeText(b);
        if (t == 'M' || ((t == 'N' || t == 'F') && blank(r, fi)))
            return {};
        qsizetype s = 0;
        while (s < b.size() && isBlankByte(b[s]))
            ++s;
        return QString::fromLatin1(b.sliced(s));
    }

    QString padded(int r, int fi) const
    {
        if (fields[fi].type == 'M')
            return QString(fields[fi].width, u' ');
        return decodeText(bytes(r, fi));
    }

    // A number filled with '*' is empty too: GDAL writes no value so, and other writers a
    // number too wide for its field.
    bool blank(int r, int fi) const
    {
        const char t = fields[fi].type;
        const bool number = t == 'N' || t == 'F';
        for (char c : bytes(r, fi)) {
            if (!isBlankByte(c) && !(number && c == '*'))
                return false;
        }
        return true;
    }

    double num(int r, int fi) const
    {
        if (fields[fi].type == 'M')
            return 0;
        const QByteArray b = bytes(r, fi).toByteArray().trimmed();
        if (b.isEmpty())
            return 0;
        bool ok = false;
        const double v = b.toDouble(&ok);
        return ok ? v : 0;
    }

    QDate date(int r, int fi) const
    {
        const QByteArrayView b = bytes(r, fi);
        if (b.size() != 8)
            return {};
        int v[3] = {0, 0, 0};
        const int len[3] = {4, 2, 2};
        int pos = 0;
        for (int k = 0; k < 3; ++k) {
            for (int i = 0; i < len[k]; ++i, ++pos) {
                const char c = b[pos];
                if (c < '0' || c > '9')
                    return {};
                v[k] = v[k] * 10 + (c - '0');
            }
        }
        const QDate d(v[0], v[1], v[2]);
        return d.isValid() ? d : QDate();
    }

    bool logical(int r, int fi) const
    {
        for (char c : bytes(r, fi)) {
            if (!isBlankByte(c))
                return c == 'T' || c == 't' || c == 'Y' || c == 'y';
        }
        return false;
    }

    QVariant value(int r, int fi) const
    {
        switch (fields[fi].type) {
        case 'N':
        case 'F':
            return blank(r, fi) ? QVariant() : QVariant(num(r, fi));
        case 'D':
            return QVariant(date(r, fi));
        case 'L':
            return QVariant(logical(r, fi));
        default:
            return QVariant(str(r, fi));
        }
    }

    QByteArray textBytes(int fi, const QString &value) const
    {
        const QByteArray enc = encodeText(value);
        QByteArray b = cutEncoded(enc, fields[fi].width, value);
        if (b.size() < fields[fi].width)
            b.append(QByteArray(fields[fi].width - b.size(), ' '));
        return b;
    }

    QByteArray numberBytes(int fi, double v) const
    {
        const FieldDef &f = fields[fi];
        if (!std::isfinite(v))
            throw Error(Error::BadValue, u"欄位 %1 不能存放這個數值"_s.arg(f.name));
        const QString s = Dbf::numberText(v, f.decimals);
        if (s.size() > f.width)
            throw Error(Error::BadValue,
                        u"數值 %1 超出欄位 %2 的寬度 %3"_s.arg(s, f.name).arg(f.width));
        return (QString(f.width - s.size(), u' ') + s).toLatin1();
    }

    QByteArray dateBytes(int fi, const QDate &d) const
    {
        if (!d.isValid())
            return QByteArray(8, ' ');
        if (d.year() < 1 || d.year() > 9999)
            throw Error(Error::BadValue, u"日期超出欄位 %1 能存放的範圍"_s.arg(fields[fi].name));
        return d.toString(u"yyyyMMdd"_s).toLatin1();
    }

    QByteArray valueBytes(int fi, const QVariant &v) const
    {
        const FieldDef &f = fields[fi];
        if (!v.isValid() || v.isNull())
            return QByteArray(f.width, ' ');
        switch (f.type) {
        case 'C':
            return textBytes(fi, v.toString());
        case 'N':
        case 'F': {
            if (v.typeId() == QMetaType::QString) {
                const QString s = v.toString().trimmed();
                if (s.isEmpty())
                    return QByteArray(f.width, ' ');
                bool ok = false;
                const double d = s.toDouble(&ok);
                if (!ok)
                    throw Error(Error::BadValue,
                                u"「%1」不是數字，不能存入欄位 %2"_s.arg(s, f.name));
                return numberBytes(fi, d);
            }
            bool ok = false;
            const double d = v.toDouble(&ok);
            if (!ok)
                throw Error(Error::BadValue,
                            u"「%1」不是數字，不能存入欄位 %2"_s.arg(v.toString(), f.name));
            return numberBytes(fi, d);
        }
        case 'D': {
            if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime)
                return dateBytes(fi, v.toDate());
            const QString s = v.toString().trimmed();
            if (QString(s).remove(u' ') == u"//"_s || s.isEmpty())
                return QByteArray(8, ' ');
            QDate d = RocDate::parse(v.toString());
            if (!d.isValid())
                d = QDate::fromString(s, u"yyyyMMdd"_s);
            if (!d.isValid())
                throw Error(Error::BadValue,
                            u"「%1」不是日期，不能存入欄位 %2"_s.arg(v.toString(), f.name));
            return dateBytes(fi, d);
        }
        case 'L': {
            if (v.typeId() == QMetaType::Bool)
                return v.toBool() ? "T" : "F";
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
        default:
            throw Error(Error::BadValue, u"欄位 %1 不能寫入"_s.arg(f.name));
        }
    }

    // ---- whole files

    // Replaces the file with the given records (only the live ones are passed), keeping the
    // header as read apart from the count and the day.
    void rewrite(const QByteArray &newRecords, int newCount)
    {
        QByteArray h = head;
        Dbf::putDateAndCount(h.data() + 1, quint32(newCount));
        if (!memoryOnly) {
            QSaveFile out(path);
            const char eof = Dbf::EndOfFile;
            bool ok = out.open(QIODevice::WriteOnly);
            ok = ok && out.write(h) == h.size() && out.write(newRecords) == newRecords.size() &&
                 out.write(&eof, 1) == 1;
            if (!ok) {
                const Error failure(Error::WriteFailed, writeError(out));
                out.cancelWriting();
                throw failure;
            }
            // Some systems will not rename over a file that is open; the old file stays in
            // place (and open again) when the rename fails.
            file.close();
            const bool committed = out.commit();
            file.setFileName(path);
            const bool reopened = file.open(QIODevice::ReadWrite | QIODevice::Unbuffered);
            if (!committed)
                throw Error(Error::WriteFailed, writeError(out));
            if (!reopened)
                throw Error(Error::WriteFailed, writeError(file));
        }
        head = h;
        records = newRecords;
        count = newCount;
        live = newCount;
        fileCount = newCount;
        unsaved.clear();
        std::vector<Tag *> list;
        for (Tag &t : tags)
            list.push_back(&t);
        buildTags(list);
    }
};

// ---------------------------------------------------------------------------------------------

namespace {

// The fields of a new file in lower case; throws Error(BadValue) for one a file cannot hold.
QList<FieldDef> checkedFields(const QString &path, const TableDef &def)
{
    if (def.fields.isEmpty())
        throw Error(Error::BadValue, u"無法建立資料檔 %1：沒有任何欄位"_s.arg(native(path)));
    QList<FieldDef> fields = def.fields;
    QStringList seen;
    for (FieldDef &f : fields) {
        const QString why = Dbf::checkField(f, true);
        if (!why.isEmpty())
            throw Error(Error::BadValue, u"無法建立資料檔 %1：%2"_s.arg(native(path), why));
        f.name = f.name.toLower();
        if (seen.contains(f.name))
            throw Error(Error::BadValue,
                        u"無法建立資料檔 %1：欄位 %2 重複"_s.arg(native(path), f.name));
        seen.append(f.name);
        if (f.type != 'N' && f.type != 'F')
            f.decimals = 0;
    }
    for (const TagDef &tag : def.tags) {
        for (const QString &name : tag.fields) {
            if (!seen.contains(name.toLower()))
                throw Error(Error::NoSuchField,
                            u"無法建立資料檔 %1：索引 %2 所需的欄位 %3 不在欄位中"_s.arg(
                                native(path), tag.name, name));
        }
    }
    return fields;
}

// A new file beside the target, renamed into place once it is complete.
void writeWhole(const QString &path, const QByteArray &h, const QByteArray &body, bool endMark)
{
    QSaveFile out(path);
    const char eof = Dbf::EndOfFile;
    bool ok = out.open(QIODevice::WriteOnly);
    ok = ok && out.write(h) == h.size() && out.write(body) == body.size();
    ok = ok && (!endMark || out.write(&eof, 1) == 1);
    if (!ok || !out.commit()) {
        QString why;
        switch (out.error()) {
        case QFileDevice::PermissionsError:
            why = u"沒有寫入的權限"_s;
            break;
        case QFileDevice::OpenError:
            why = QFileInfo(path).absoluteDir().exists() ? u"無法建立檔案"_s : u"資料夾不存在"_s;
            break;
        default:
            why = u"磁碟已滿或無法寫入"_s;
            break;
        }
        throw Error(Error::WriteFailed, u"無法寫入檔案 %1：%2"_s.arg(native(path), why));
    }
}

} // namespace

Table::Table(std::unique_ptr<Impl> impl) : d(std::move(impl))
{
    d->q = this;
}

Table::~Table()
{
    try {
        if (!d->unsaved.empty())
            d->flushUnsaved();
    } catch (const Error &e) {
        qWarning("%s", e.what());
    }
}

std::unique_ptr<Table> Table::open(const QString &path, const TableDef *def)
{
    const QString shown = native(path);
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(Error::Missing, u"無法開啟資料檔 %1：檔案不存在"_s.arg(shown));
    if (info.isDir())
        throw Error(Error::Unreadable, u"無法開啟資料檔 %1：這是一個資料夾"_s.arg(shown));

    auto d = std::make_unique<Impl>();
    d->path = path;
    d->file.setFileName(path);
    if (!d->file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        if (!d->file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw Error(Error::Unreadable,
                        u"無法開啟資料檔 %1：%2"_s.arg(
                            shown, info.isReadable() ? u"無法讀取"_s : u"沒有讀取的權限"_s));
        d->readOnly = true;
    }
    const auto malformed = [&](const QString &why) {
        return Error(Error::Malformed, u"資料檔 %1 的格式不正確：%2"_s.arg(shown, why));
    };

    const qint64 size = d->file.size();
    QByteArray fixed = d->file.read(Dbf::HeaderSize);
    if (fixed.isEmpty())
        throw malformed(u"檔頭不完整"_s);
    const quint8 version = quint8(fixed[0]);
    switch (version) {
    case 0x02: // FoxBASE
    case 0x03: // dBASE III
    case 0x05: // dBASE 5
    case 0x30: // Visual FoxPro
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83: // dBASE III with memo
    case 0x8B: // dBASE IV with memo
    case 0xCB:
    case 0xF5: // FoxPro with memo
    case 0xFB:
        break;
    default:
        throw malformed(u"不是 dBASE 資料檔（版本位元組 0x%1）"_s.arg(version, 2, 16, QChar(u'0')));
    }
    if (fixed.size() < Dbf::HeaderSize)
        throw malformed(u"檔頭不完整"_s);
    const quint32 declared = Dbf::le32(fixed.constData() + 4);
    d->headerLength = int(Dbf::le16(fixed.constData() + 8));
    d->recordLength = int(Dbf::le16(fixed.constData() + 10));
    if (d->headerLength < Dbf::HeaderSize + 1 || size < d->headerLength)
        throw malformed(u"檔頭不完整"_s);
    d->head = fixed + d->file.read(d->headerLength - Dbf::HeaderSize);
    if (d->head.size() < d->headerLength)
        throw malformed(u"檔頭不完整"_s);

    int offset = 1;
    for (int pos = Dbf::HeaderSize; pos < d->headerLength && d->head[pos] != Dbf::Terminator;
         pos += Dbf::DescriptorSize) {
        if (pos + Dbf::DescriptorSize > d->headerLength)
            throw malformed(u"欄位描述不完整"_s);
        const char *p = d->head.constData() + pos;
        FieldDef f;
        f.name = QString::fromLatin1(p, qsizetype(strnlen(p, 11))).trimmed().toLower();
        f.type = char(QChar::toUpper(char16_t(quint8(p[11]))));
        f.width = quint8(p[16]);
        f.decimals = quint8(p[17]);
        if (f.type != 'N' && f.type != 'F')
            f.decimals = 0;
        // Names written by other programs may carry characters we would not write ourselves;
        // only the type and width decide whether the file can be read.
        const QString why = Dbf::checkField(f, false);
        if (!why.isEmpty())
            throw malformed(why);
        d->fields.append(f);
        d->offsets.append(offset);
        offset += f.width;
    }
    if (d->fields.isEmpty())
        throw malformed(u"沒有任何欄位"_s);
    if (offset != d->recordLength)
        throw malformed(u"欄位寬度合計 %1 與記錄長度 %2 不符"_s.arg(offset).arg(d->recordLength));

    if (def) {
        QStringList missing;
        for (const FieldDef &f : def->fields) {
            if (d->indexOf(f.name) < 0)
                missing.append(f.name);
        }
        if (!missing.isEmpty())
            throw Error(Error::Malformed,
                        u"資料檔 %1 缺少欄位：%2"_s.arg(shown, missing.join(u"、"_s)));
    }

    // Code page: a sidecar file wins over the language-driver byte.
    const QString base = info.path() + u'/' + info.completeBaseName();
    QByteArray codec;
    for (const QString &ext : {u".cpg"_s, u".CPG"_s, u".Cpg"_s}) {
        QFile cpg(base + ext);
        if (cpg.open(QIODevice::ReadOnly)) {
            codec = Dbf::codecForCpg(cpg.read(64));
            break;
        }
    }
    if (codec.isEmpty())
        codec = Dbf::codecForLanguageDriver(quint8(d->head[29]));
    d->codec = codec;
    d->big5 = codec == "windows-950";

    const qint64 available = (size - d->headerLength) / d->recordLength;
    qint64 n = declared;
    if (qint64(declared) > available) {
        n = available;
        d->note = u"資料檔 %1 不完整：檔頭記載 %2 筆記錄，只讀到完整的 %3 筆"_s.arg(shown)
                      .arg(declared)
                      .arg(available);
    }
    d->records.resize(qsizetype(n) * d->recordLength);
    if (n > 0) {
        if (!d->file.seek(d->headerLength) ||
            d->file.read(d->records.data(), d->records.size()) != d->records.size())
            throw Error(Error::Unreadable, u"無法讀取資料檔 %1"_s.arg(shown));
    }
    d->count = int(n);
    d->fileCount = int(n);
    for (int r = 1; r <= d->count; ++r) {
        if (!d->deleted(r))
            ++d->live;
    }

    if (def) {
        for (const TagDef &t : def->tags)
            d->tags.push_back(d->makeTag(t));
        std::vector<Tag *> list;
        for (Tag &t : d->tags)
            list.push_back(&t);
        d->buildTags(list);
    }
    d->indexFields();

    std::unique_ptr<Table> table(new Table(std::move(d)));
    table->top();
    return table;
}

std::unique_ptr<Table> Table::create(const QString &path, const TableDef &def)
{
    const QList<FieldDef> fields = checkedFields(path, def);
    writeWhole(path, Dbf::header(fields, 0), QByteArray(), true);
    Dbf::removeCpg(path);
    return open(path, &def);
}

QString Table::name() const
{
    return d->tableName();
}

QString Table::path() const
{
    return d->path;
}

QString Table::truncationNote() const
{
    return d->note;
}

const QList<FieldDef> &Table::fields() const
{
    return d->fields;
}

int Table::fieldIndex(QStringView name) const
{
    return d->indexOf(name);
}

const FieldDef &Table::field(QStringView name) const
{
    return d->fields[d->fieldOrThrow(name)];
}

QByteArray Table::codePage() const
{
    return d->codec;
}

QStringList Table::tags() const
{
    QStringList names;
    for (const Tag &t : d->tags)
        names.append(t.def.name);
    return names;
}

void Table::addTag(const TagDef &tag)
{
    d->attach();
    Tag t = d->makeTag(tag);
    d->buildTag(t);
    const int existing = d->tagIndex(tag.name);
    if (existing >= 0)
        d->tags[size_t(existing)] = std::move(t);
    else
        d->tags.push_back(std::move(t));
    d->indexFields();
    if (existing >= 0 && existing == d->active)
        Q_EMIT rowsChanged();
}

void Table::setOrder(const QString &tag)
{
    int index = -1;
    if (!tag.isEmpty()) {
        index = d->tagIndex(tag);
        if (index < 0)
            throw Error(Error::NoSuchField, u"資料表 %1 沒有索引 %2"_s.arg(d->tableName(), tag));
    }
    if (index == d->active)
        return;
    d->active = index;
    Q_EMIT rowsChanged();
}

QString Table::order() const
{
    return d->active < 0 ? QString() : d->tags[size_t(d->active)].def.name;
}

void Table::setFilter(RowFilter filter, QString description)
{
    d->filter = std::move(filter);
    d->filterText = std::move(description);
    Q_EMIT rowsChanged();
}

void Table::clearFilter()
{
    if (!d->filter && d->filterText.isEmpty())
        return;
    d->filter = nullptr;
    d->filterText.clear();
    Q_EMIT rowsChanged();
}

bool Table::hasFilter() const
{
    return bool(d->filter);
}

QString Table::filterDescription() const
{
    return d->filterText;
}

RowFilter Table::filter() const
{
    return d->filter;
}

int Table::recno() const
{
    return d->current;
}

bool Table::eof() const
{
    return d->atEof;
}

bool Table::bof() const
{
    return d->atBof;
}

bool Table::top()
{
    d->leave();
    d->current = d->first();
    d->atEof = d->atBof = d->current == 0;
    return d->current != 0;
}

bool Table::bottom()
{
    d->leave();
    d->current = d->last();
    d->atEof = d->atBof = d->current == 0;
    return d->current != 0;
}

bool Table::next()
{
    d->leave();
    if (d->atEof)
        return false;
    const int r = d->current == 0 ? d->first() : d->after(d->current);
    d->current = r;
    d->atBof = false;
    d->atEof = r == 0;
    return r != 0;
}

bool Table::previous()
{
    d->leave();
    int r = 0;
    if (d->atEof)
        r = d->last();
    else if (d->current != 0)
        r = d->before(d->current);
    d->current = r;
    d->atEof = false;
    d->atBof = r == 0;
    return r != 0;
}

bool Table::go(int recno)
{
    d->leave();
    if (!d->visible(recno))
        return false;
    d->current = recno;
    d->atEof = d->atBof = false;
    return true;
}

bool Table::seek(const QString &key)
{
    d->leave();
    if (d->active < 0)
        throw Error(Error::BadValue, u"資料表 %1 沒有選定索引，無法搜尋"_s.arg(d->tableName()));
    const Tag &t = d->tags[size_t(d->active)];
    int found = 0;
    QByteArray value;
    bool encodable = true;
    if (d->big5) {
        encodable = Big5::canEncode(key);
        if (encodable)
            value = Big5::encode(key);
    } else {
        try {
            value = d->encodeText(key);
        } catch (const Error &) {
            encodable = false; // no key holds a character its code page lacks
        }
    }
    if (encodable) {
        for (Pos p =
                 d->partition(t, [&](int e) { return d->comparePrefix(t, d->rec(e), value) < 0; });
             !Impl::atEnd(t, p); Impl::advance(t, p)) {
            if (d->comparePrefix(t, d->rec(Impl::at(t, p)), value) != 0)
                break;
            if (d->acceptAt(t, p)) {
                found = Impl::at(t, p);
                break;
            }
        }
    }
    d->current = found;
    d->atBof = false;
    d->atEof = found == 0;
    return found != 0;
}

int Table::count() const
{
    d->attach();
    if (!d->filter && (d->active < 0 || !d->tags[size_t(d->active)].def.unique))
        return d->live;
    int n = 0;
    d->forEachVisible([&](int) { ++n; });
    return n;
}

int Table::count(const RowFilter &condition) const
{
    d->attach();
    if (!condition)
        return count();
    int n = 0;
    d->forEachVisible([&](int r) {
        if (condition(Row(this, r)))
            ++n;
    });
    return n;
}

QList<int> Table::select(const RowFilter &condition) const
{
    d->attach();
    QList<int> rows;
    rows.reserve(d->live);
    d->forEachVisible([&](int r) {
        if (!condition || condition(Row(this, r)))
            rows.append(r);
    });
    return rows;
}

int Table::recordCount() const
{
    return d->count;
}

QString Table::str(QStringView field) const
{
    return d->str(d->currentRecord(), d->fieldOrThrow(field));
}

QString Table::padded(QStringView field) const
{
    return d->padded(d->currentRecord(), d->fieldOrThrow(field));
}

double Table::num(QStringView field) const
{
    return d->num(d->currentRecord(), d->fieldOrThrow(field));
}

int Table::integer(QStringView field) const
{
    return qRound(num(field));
}

QDate Table::date(QStringView field) const
{
    return d->date(d->currentRecord(), d->fieldOrThrow(field));
}

bool Table::logical(QStringView field) const
{
    return d->logical(d->currentRecord(), d->fieldOrThrow(field));
}

bool Table::isBlank(QStringView field) const
{
    return d->blank(d->currentRecord(), d->fieldOrThrow(field));
}

QVariant Table::value(QStringView field) const
{
    return d->value(d->currentRecord(), d->fieldOrThrow(field));
}

void Table::setStr(QStringView field, const QString &value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    d->putField(r, fi, d->valueBytes(fi, QVariant(value)));
}

void Table::setNum(QStringView field, double value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    const char t = d->fields[fi].type;
    if (t == 'N' || t == 'F')
        d->putField(r, fi, d->numberBytes(fi, value));
    else if (t == 'C')
        d->putField(r, fi, d->textBytes(fi, QString::number(value)));
    else
        throw Error(Error::BadValue, u"欄位 %1 不是數值欄位"_s.arg(d->fields[fi].name));
}

void Table::setDate(QStringView field, const QDate &value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    if (d->fields[fi].type != 'D')
        throw Error(Error::BadValue, u"欄位 %1 不是日期欄位"_s.arg(d->fields[fi].name));
    d->putField(r, fi, d->dateBytes(fi, value));
}

void Table::setLogical(QStringView field, bool value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    if (d->fields[fi].type != 'L')
        throw Error(Error::BadValue, u"欄位 %1 不是是非欄位"_s.arg(d->fields[fi].name));
    d->putField(r, fi, value ? "T" : "F");
}

void Table::setBlank(QStringView field)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    d->putField(r, fi, QByteArray(d->fields[fi].width, ' '));
}

void Table::setValue(QStringView field, const QVariant &value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    d->putField(r, fi, d->valueBytes(fi, value));
}

QVariant Table::valueAt(int recno, int fieldIndex) const
{
    d->checkRecord(recno);
    d->checkIndex(fieldIndex);
    return d->value(recno, fieldIndex);
}

void Table::setValueAt(int recno, int fieldIndex, const QVariant &value)
{
    d->checkRecord(recno);
    d->checkIndex(fieldIndex);
    d->putField(recno, fieldIndex, d->valueBytes(fieldIndex, value));
}

bool Table::isDeleted(int recno) const
{
    return recno >= 1 && recno <= d->count && d->deleted(recno);
}

void Table::appendBlank()
{
    d->checkWritable();
    d->leave();
    d->records.append(QByteArray(d->recordLength, ' '));
    const int r = ++d->count;
    ++d->live;
    if (d->batchDepth > 0 && !d->tags.empty()) {
        // Its fields are about to be set: it joins the tags once they are.
        d->detachedFrom.assign(d->tags.size(), 1);
        d->detached = r;
    } else {
        for (Tag &t : d->tags)
            d->insertInto(t, r);
    }
    d->current = r;
    d->atEof = d->atBof = false;
    // The row is there for the user whether or not the disk took it; views show it.
    try {
        d->changed(r);
    } catch (...) {
        Q_EMIT rowsChanged();
        throw;
    }
    Q_EMIT rowsChanged();
}

void Table::deleteRow()
{
    const int r = d->currentRecord();
    d->checkWritable();
    if (d->deleted(r)) {
        // Deleting again is how a user retries a mark the disk refused.
        if (d->batchDepth == 0 && !d->unsaved.empty())
            d->flushUnsaved();
        return;
    }
    d->attach();
    for (Tag &t : d->tags)
        d->eraseFrom(t, r);
    d->recData(r)[0] = Dbf::Deleted;
    --d->live;
    try {
        d->changed(r);
    } catch (...) {
        Q_EMIT rowsChanged();
        throw;
    }
    Q_EMIT rowsChanged();
}

int Table::deleteWhere(const RowFilter &condition)
{
    d->checkWritable();
    d->leave();
    return deleteRecords(select(condition));
}

int Table::deleteRecords(const QList<int> &recnos)
{
    d->checkWritable();
    d->leave();
    QList<int> rows = recnos;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows)
        d->checkRecord(r);
    rows.removeIf([&](int r) { return d->deleted(r); });
    if (rows.isEmpty())
        return 0;
    if (rows.size() < 64) {
        for (Tag &t : d->tags) {
            for (int r : rows)
                d->eraseFrom(t, r);
        }
    }
    for (int r : rows) {
        d->recData(r)[0] = Dbf::Deleted;
        --d->live;
    }
    if (rows.size() >= 64) {
        // Many rows: one sweep over each tag is cheaper than a search per row.
        for (Tag &t : d->tags)
            d->dropDeleted(t);
    }
    // Only the flags changed: one byte per record, unless the record waits for a whole write.
    try {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            if (d->unsaved.count(r))
                continue;
            try {
                d->writeAt(d->headerLength + qint64(r - 1) * d->recordLength, d->rec(r), 1);
            } catch (const Error &) {
                for (qsizetype k = i; k < rows.size(); ++k)
                    d->unsaved.insert(rows[k]);
                throw;
            }
        }
        if (!d->unsaved.empty() && d->batchDepth == 0)
            d->flushUnsaved();
    } catch (...) {
        Q_EMIT rowsChanged();
        throw;
    }
    Q_EMIT rowsChanged();
    return int(rows.size());
}

void Table::zap()
{
    d->checkWritable();
    d->leave();
    d->rewrite(QByteArray(), 0);
    d->current = 0;
    d->atEof = d->atBof = true;
    Q_EMIT rowsChanged();
}

void Table::pack()
{
    d->checkWritable();
    d->leave();
    QByteArray kept;
    kept.reserve(qsizetype(d->live) * d->recordLength);
    for (int r = 1; r <= d->count; ++r) {
        if (!d->deleted(r))
            kept.append(d->rec(r), d->recordLength);
    }
    d->rewrite(kept, d->live);
    top();
    Q_EMIT rowsChanged();
}

void Table::copyToDbf(const QString &path, const QStringList &fields) const
{
    d->checkTarget(path);
    d->leave();
    QList<int> chosen;
    if (fields.isEmpty()) {
        for (int i = 0; i < d->fields.size(); ++i)
            chosen.append(i);
    } else {
        for (const QString &f : fields)
            chosen.append(d->fieldOrThrow(f));
    }
    QList<FieldDef> defs;
    int length = 1;
    for (int fi : chosen) {
        defs.append(d->fields[fi]);
        length += d->fields[fi].width;
    }
    const QList<int> rows = select();
    QByteArray body;
    body.reserve(qsizetype(rows.size()) * length);
    for (int r : rows) {
        body.append(Dbf::Live);
        for (int fi : chosen) {
            if (d->big5 || d->fields[fi].type != 'C') {
                body.append(d->bytes(r, fi));
            } else {
                // Copies are always Big5, whatever the source was written in.
                const int w = d->fields[fi].width;
                const QByteArray b = Big5::encode(Big5::cut(d->str(r, fi), w));
                body.append(b).append(QByteArray(w - b.size(), ' '));
            }
        }
    }
    writeWhole(path, Dbf::header(defs, quint32(rows.size())), body, true);
    Dbf::removeCpg(path);
}

void Table::copyToDbf(const QString &path, const TableDef &def,
                      const std::function<void(const Row &, Table &)> &fill) const
{
    const QList<FieldDef> fields = checkedFields(path, def);
    d->checkTarget(path);
    d->leave();
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->memoryOnly = true;
    impl->fields = fields;
    impl->head = Dbf::header(fields, 0);
    impl->headerLength = int(impl->head.size());
    int offset = 1;
    for (const FieldDef &f : fields) {
        impl->offsets.append(offset);
        offset += f.width;
    }
    impl->recordLength = offset;
    for (const TagDef &t : def.tags)
        impl->tags.push_back(impl->makeTag(t));
    impl->indexFields();
    Table target(std::move(impl));
    for (int r : select()) {
        target.appendBlank();
        fill(Row(this, r), target);
    }
    QByteArray body;
    int n = 0;
    for (int r = 1; r <= target.d->count; ++r) {
        if (!target.d->deleted(r)) {
            body.append(target.d->rec(r), target.d->recordLength);
            ++n;
        }
    }
    writeWhole(path, Dbf::header(fields, quint32(n)), body, true);
    Dbf::removeCpg(path);
}

void Table::copyToText(const QString &path) const
{
    d->checkTarget(path);
    d->leave();
    QByteArray body;
    for (int r : select()) {
        for (int fi = 0; fi < d->fields.size(); ++fi) {
            const FieldDef &f = d->fields[fi];
            switch (f.type) {
            case 'C':
                if (d->big5) {
                    body.append(d->bytes(r, fi));
                } else {
                    QByteArray b = Big5::encode(Big5::cut(d->str(r, fi), f.width));
                    body.append(b).append(QByteArray(f.width - b.size(), ' '));
                }
                break;
            case 'N':
            case 'F': {
                const QByteArray b =
                    d->blank(r, fi) ? QByteArray() : d->bytes(r, fi).toByteArray().trimmed();
                body.append(QByteArray(f.width - b.size(), ' ')).append(b);
                break;
            }
            case 'L':
                body.append(d->logical(r, fi) ? 'T' : 'F');
                break;
            case 'M':
                body.append(QByteArray(f.width, ' '));
                break;
            default:
                body.append(d->bytes(r, fi));
                break;
            }
        }
        body.append("\r\n");
    }
    writeWhole(path, QByteArray(), body, false);
}

QByteArray Table::rawField(int recno, int fieldIndex) const
{
    d->checkRecord(recno);
    d->checkIndex(fieldIndex);
    return d->bytes(recno, fieldIndex).toByteArray();
}

QList<int> Table::keyRange(const QString &tag, const QByteArray &from, const QByteArray &to) const
{
    const int ti = d->tagIndex(tag);
    if (ti < 0)
        throw Error(Error::NoSuchField, u"資料表 %1 沒有索引 %2"_s.arg(d->tableName(), tag));
    d->attach();
    const Tag &t = d->tags[size_t(ti)];
    QList<int> rows;
    Pos p;
    if (!from.isEmpty())
        p = d->partition(t, [&](int e) { return d->comparePrefix(t, d->rec(e), from) < 0; });
    for (; !Impl::atEnd(t, p); Impl::advance(t, p)) {
        const int r = Impl::at(t, p);
        if (!to.isEmpty() && d->comparePrefix(t, d->rec(r), to) > 0)
            break;
        rows.append(r);
    }
    return rows;
}

bool Table::hasUnsavedRows() const
{
    return !d->unsaved.empty();
}

void Table::save()
{
    d->attach();
    d->flushUnsaved();
}

void Table::setDiskWriter(std::shared_ptr<DiskWriter> writer)
{
    d->writer = std::move(writer);
}

// ---------------------------------------------------------------------------------------------

struct DbfWriter::Impl
{
    QString target;
    QFile out;
    std::unique_ptr<Table> row; // in memory, one record: the row being filled
    QByteArray pending;         // records waiting to be written in one go
    QByteArray head;
    int count = 0;
    bool committed = false;

    Error failure(const QString &why) const
    {
        return Error(Error::WriteFailed, u"無法寫入檔案 %1：%2"_s.arg(native(target), why));
    }

    void write(const QByteArray &bytes)
    {
        if (out.write(bytes) != bytes.size())
            throw failure(u"磁碟已滿或無法寫入"_s);
    }

    void takeRow()
    {
        if (count > 0)
            pending.append(row->d->records);
        if (pending.size() >= (1 << 20)) {
            write(pending);
            pending.clear();
        }
    }
};

DbfWriter::DbfWriter(const QString &path, const TableDef &def) : d(std::make_unique<Impl>())
{
    const QList<FieldDef> fields = checkedFields(path, def);
    d->target = path;
    Files::removeStaleTemporaries(path);
    d->out.setFileName(Files::temporaryFor(path));
    if (!d->out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw d->failure(QFileInfo(path).absoluteDir().exists() ? u"無法建立檔案"_s
                                                                : u"資料夾不存在"_s);
    d->head = Dbf::header(fields, 0);
    try {
        d->write(d->head);
    } catch (...) {
        d->out.close();
        d->out.remove();
        throw;
    }

    auto impl = std::make_unique<Table::Impl>();
    impl->path = path;
    impl->memoryOnly = true;
    impl->fields = fields;
    impl->head = d->head;
    impl->headerLength = int(d->head.size());
    int offset = 1;
    for (const FieldDef &f : fields) {
        impl->offsets.append(offset);
        offset += f.width;
    }
    impl->recordLength = offset;
    impl->indexFields();
    d->row.reset(new Table(std::move(impl)));
}

DbfWriter::~DbfWriter()
{
    if (!d->committed) {
        d->out.close();
        d->out.remove();
    }
}

Table &DbfWriter::appendBlank()
{
    d->takeRow();
    Table::Impl &t = *d->row->d;
    t.records = QByteArray(t.recordLength, ' ');
    t.count = t.live = t.fileCount = 1;
    t.current = 1;
    t.atEof = t.atBof = false;
    ++d->count;
    return *d->row;
}

int DbfWriter::count() const
{
    return d->count;
}

void DbfWriter::commit()
{
    d->takeRow();
    d->pending.append(Dbf::EndOfFile);
    d->write(d->pending);
    d->pending.clear();
    Dbf::putDateAndCount(d->head.data() + 1, quint32(d->count));
    if (!d->out.seek(0))
        throw d->failure(u"磁碟已滿或無法寫入"_s);
    d->write(d->head.left(Dbf::HeaderSize));
    if (!d->out.flush())
        throw d->failure(u"磁碟已滿或無法寫入"_s);
#ifdef Q_OS_UNIX
    // On the disk before it replaces the old file, so a crash leaves the one or the other.
    if (::fsync(d->out.handle()) != 0)
        throw d->failure(u"磁碟已滿或無法寫入"_s);
#endif
    d->out.close();
    if (std::rename(QFile::encodeName(d->out.fileName()).constData(),
                    QFile::encodeName(d->target).constData()) != 0)
        throw d->failure(u"無法以新檔取代舊檔"_s);
    d->committed = true;
    Dbf::removeCpg(d->target);
}

// ---------------------------------------------------------------------------------------------

QString DiskWriter::write(QFile &file, qint64 offset, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qint64 length = bytes.size();
#ifdef Q_OS_UNIX
    // One system call per write: positioned writes on the open descriptor.
    const int fd = file.handle();
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = errno;
            return err == ENOSPC || err == EFBIG || err == EDQUOT ? u"磁碟已滿"_s
                   : err == EACCES || err == EPERM || err == EROFS
                       ? u"沒有寫入的權限"_s
                       : QString::fromLocal8Bit(std::strerror(err));
        }
        data += n;
        length -= n;
        offset += n;
    }
    return {};
#else
    if (!file.seek(offset) || file.write(data, length) != length)
        return file.error() == QFileDevice::PermissionsError ? u"沒有寫入的權限"_s
                                                             : u"磁碟已滿或無法寫入"_s;
    return {};
#endif
}

// ---------------------------------------------------------------------------------------------

QString Row::str(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->str(m_recno, m_table->d->fieldOrThrow(field));
}

QString Row::padded(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->padded(m_recno, m_table->d->fieldOrThrow(field));
}

double Row::num(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->num(m_recno, m_table->d->fieldOrThrow(field));
}

int Row::integer(QStringView field) const
{
    return qRound(num(field));
}

QDate Row::date(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->date(m_recno, m_table->d->fieldOrThrow(field));
}

bool Row::logical(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->logical(m_recno, m_table->d->fieldOrThrow(field));
}

bool Row::isBlank(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->blank(m_recno, m_table->d->fieldOrThrow(field));
}

QVariant Row::value(QStringView field) const
{
    m_table->d->checkRecord(m_recno);
    return m_table->d->value(m_recno, m_table->d->fieldOrThrow(field));
}

// ---------------------------------------------------------------------------------------------

WriteBatch::WriteBatch(Table &table) : m_table(table)
{
    ++m_table.d->batchDepth;
}

WriteBatch::~WriteBatch() noexcept(false)
{
    if (--m_table.d->batchDepth > 0)
        return;
    m_table.d->attach();
    if (std::uncaught_exceptions() > 0) {
        // Already unwinding: the first failure is the one the user is told about.
        try {
            m_table.d->flushUnsaved();
        } catch (const Error &e) {
            qWarning("%s", e.what());
        }
        return;
    }
    m_table.d->flushUnsaved();
}

} // namespace dorvane
