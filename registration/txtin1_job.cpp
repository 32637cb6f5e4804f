#include "registration/txtin1_job.h"

#include "common/bulkchange.h"
#include "common/forms/tablemodel.h"
#include "common/seam/desktop.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QHash>
#include <QList>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

namespace {

// Columns every import reads, in the order they are written into the candidate.
const QStringList &alwaysRead()
{
    static const QStringList list = {
        u"p_id"_s,  u"p_kindno"_s, u"regno"_s,    u"p_name"_s,  u"p_bdate"_s, u"p_add"_s,
        u"p_zip"_s, u"p_tel"_s,    u"p_deptno"_s, u"p_grade"_s, u"p_class"_s, u"p_cor"_s,
        u"p_012"_s, u"no"_s,       u"p_schno"_s,  u"senior"_s,  u"spc"_s};
    return list;
}

const QStringList &scoreColumns()
{
    static const QStringList list = {u"p_sco"_s,   u"p_sco1"_s, u"p_sco2"_s, u"clano"_s,
                                     u"clano1"_s,  u"setno"_s,  u"setno1"_s, u"p_areano"_s,
                                     u"p_licno"_s, u"p_end"_s};
    return list;
}

QString refusal(int recno, const QString &column, const QString &value, const QString &why)
{
    return u"第 "_s + QString::number(recno) + u" 筆的 "_s + column + u" 欄位「"_s + value +
           u"」"_s + why + u"，未轉入任何資料。"_s;
}

// Dates come as DBF dates or as text: ROC yy/mm/dd, yyy/mm/dd, yymmdd, yyymmdd, or Gregorian
// YYYYMMDD / YYYY-MM-DD / YYYY/MM/DD. nullopt when the text is none of them.
std::optional<QDate> dateFromText(const QString &raw)
{
    const QString text = raw.trimmed();
    static const QRegularExpression blankDate(u"^[\\s/.\\-]*$"_s);
    if (blankDate.match(text).hasMatch())
        return QDate();
    static const QRegularExpression digits(u"^\\d+$"_s);
    if (digits.match(text).hasMatch()) {
        if (text.size() == 8) {
            const QDate d = QDate::fromString(text, u"yyyyMMdd"_s);
            if (d.isValid())
                return d;
            return std::nullopt;
        }
        if (text.size() == 6 || text.size() == 7) {
            const QDate d = RocDate::parseSeven(text);
            if (d.isValid())
                return d;
        }
        return std::nullopt;
    }
    static const QRegularExpression parts(u"^(\\d{1,4})[/.\\-](\\d{1,2})[/.\\-](\\d{1,2})$"_s);
    const auto m = parts.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int y = m.captured(1).toInt();
    const int mo = m.captured(2).toInt();
    const int dd = m.captured(3).toInt();
    const QDate d = m.captured(1).size() == 4 ? QDate(y, mo, dd) : RocDate::fromRoc(y, mo, dd);
    if (d.isValid())
        return d;
    return std::nullopt;
}

// Whether a number, already rounded to the field's decimals, fits its width as a DBF number
// is written: sign, whole digits, point and decimals.
bool numberFits(double value, const FieldDef &def)
{
    int whole = def.width - (def.decimals > 0 ? def.decimals + 1 : 0);
    if (value < 0)
        --whole;
    if (whole < 1)
        return QString::number(value, 'f', def.decimals).size() <= def.width;
    return std::fabs(value) < std::pow(10.0, whole);
}

// One value ready to be written: text, number (nullopt = blank) or date.
struct Value
{
    int target = -1; // field index in studata1
    char type = 'C';
    QString text;
    std::optional<double> number;
    QDate date;
};

class Converter
{
public:
    Converter(const Table &source, const Table &target) : m_source(source), m_target(target) {}

    // Converts one column of one row into a value for the candidate's field of the same name.
    Value convert(int recno, const QString &column)
    {
        const Column &c = resolve(column);
        const FieldDef &sdef = m_source.fields().at(c.source);
        const FieldDef &tdef = m_target.fields().at(c.target);
        checkReadable(recno, column, c.source);
        const QVariant raw = m_source.valueAt(recno, c.source);
        Value v;
        v.target = c.target;
        v.type = tdef.type;

        switch (tdef.type) {
        case 'N': {
            if (sdef.type == 'N' || sdef.type == 'F') {
                if (!raw.isNull())
                    v.number = raw.toDouble();
            } else if (sdef.type == 'C') {
                const QString text = raw.toString().trimmed();
                if (!text.isEmpty()) {
                    bool ok = false;
                    const double n = text.toDouble(&ok);
                    if (!ok || !std::isfinite(n))
                        throw Error(Error::BadValue,
                                    refusal(recno, column, text, u"無法轉換為數字"_s));
                    v.number = n;
                }
            } else {
                throw Error(Error::BadValue,
                            refusal(recno, column, shown(raw, sdef), u"無法轉換為數字"_s));
            }
            if (v.number) {
                // Rounded as the field stores it, so the check sees what would be written.
                const double scale = std::pow(10.0, tdef.decimals);
                *v.number = std::round(*v.number * scale) / scale;
                if (!numberFits(*v.number, tdef))
                    throw Error(Error::BadValue,
                                refusal(recno, column, shown(raw, sdef), u"超出欄位寬度"_s));
            }
            break;
        }
        case 'D': {
            if (sdef.type == 'D') {
                v.date = raw.toDate();
            } else if (sdef.type == 'C' || sdef.type == 'N' || sdef.type == 'F') {
                const QString text = shown(raw, sdef);
                const auto d = dateFromText(text);
                if (!d)
                    throw Error(Error::BadValue, refusal(recno, column, text, u"無法轉換為日期"_s));
                v.date = *d;
            } else {
                throw Error(Error::BadValue,
                            refusal(recno, column, shown(raw, sdef), u"無法轉換為日期"_s));
            }
            break;
        }
        default: {
            const QString text = sdef.type == 'C' ? raw.toString() : shown(raw, sdef);
            QString bad;
            if (!Big5::canEncode(text, &bad))
                throw Error(
                    Error::Encoding,
                    refusal(recno, column, text, u"有 Big5 無法表示的字"_s + Big5::quoted(bad)));
            v.text = text;
            break;
        }
        }
        return v;
    }

    // The division: a number n (as a number or as digits) is the letter with code n + 64.
    Value division(int recno)
    {
        const QString column = u"p_cor"_s;
        const Column &c = resolve(column);
        const FieldDef &sdef = m_source.fields().at(c.source);
        checkReadable(recno, column, c.source);
        const QVariant raw = m_source.valueAt(recno, c.source);
        Value v;
        v.target = c.target;
        v.type = 'C';
        const QString text = shown(raw, sdef);
        if (text.isEmpty())
            return v;
        static const QRegularExpression digits(u"^\\d+(\\.0*)?$"_s);
        const bool numeric = sdef.type == 'N' || sdef.type == 'F';
        if (numeric || digits.match(text).hasMatch()) {
            const int n = int(std::lround(numeric ? raw.toDouble() : text.toDouble()));
            if (n < 1 || n > 26)
                throw Error(Error::BadValue, refusal(recno, column, text, u"無法轉換為部別代碼"_s));
            v.text = QString(QChar(char16_t(n + 64)));
            return v;
        }
        QString bad;
        if (!Big5::canEncode(text, &bad))
            throw Error(Error::Encoding, refusal(recno, column, text,
                                                 u"有 Big5 無法表示的字"_s + Big5::quoted(bad)));
        v.text = text;
        return v;
    }

private:
    struct Column
    {
        int source = -1;
        int target = -1;
    };

    // Field positions looked up once per column, not once per value.
    const Column &resolve(const QString &column)
    {
        auto it = m_columns.find(column);
        if (it == m_columns.end())
            it = m_columns.insert(column,
                                  Column{m_source.fieldIndex(column), m_target.fieldIndex(column)});
        return *it;
    }

    // A number or date field whose bytes are none reads as empty; taken in, that empty value
    // would overwrite the candidate's own.
    void checkReadable(int recno, const QString &column, int field) const
    {
        const QString unreadable = unreadableText(m_source, recno, field);
        if (unreadable.isEmpty())
            return;
        const bool date = m_source.fields().at(field).type == 'D';
        throw Error(Error::BadValue, refusal(recno, column, unreadable,
                                             date ? u"無法轉換為日期"_s : u"無法轉換為數字"_s));
    }

    // The value as a user sees it in the file, for messages and conversions from text.
    static QString shown(const QVariant &raw, const FieldDef &def)
    {
        switch (def.type) {
        case 'D': {
            const QDate d = raw.toDate();
            return d.isValid() ? RocDate::format(d) : QString();
        }
        case 'L':
            return raw.toBool() ? u"T"_s : u"F"_s;
        case 'N':
        case 'F':
            return raw.isNull() ? QString() : Dbf::numberText(raw.toDouble(), def.decimals);
        default:
            return raw.toString().trimmed();
        }
    }

    const Table &m_source;
    const Table &m_target;
    QHash<QString, Column> m_columns;
};

// A value the long way round, into the record the row is converted into.
void put(RecordBytes &rec, const FieldRef &to, const Value &v)
{
    switch (v.type) {
    case 'N':
        if (v.number)
            rec.setNum(to, *v.number);
        else
            rec.setBlank(to);
        break;
    case 'D':
        if (v.date.isValid())
            rec.setDate(to, v.date);
        else
            rec.setBlank(to);
        break;
    default:
        rec.setStr(to, v.text);
        break;
    }
}

bool allSpaces(QByteArrayView b)
{
    for (char c : b)
        if (c != ' ')
            return false;
    return true;
}

// Blanks, an optional minus, digits with at most one point, blanks: a number every reader takes
// the same way. Anything else goes the long way, where it is refused with its reason.
bool plainNumber(QByteArrayView b)
{
    qsizetype i = 0;
    const qsizetype n = b.size();
    while (i < n && b[i] == ' ')
        ++i;
    if (i < n && b[i] == '-')
        ++i;
    int digits = 0;
    bool point = false;
    for (; i < n && b[i] != ' '; ++i) {
        if (b[i] >= '0' && b[i] <= '9')
            ++digits;
        else if (b[i] == '.' && !point)
            point = true;
        else
            return false;
    }
    while (i < n && b[i] == ' ')
        ++i;
    return i == n && digits > 0 && digits <= 15;
}

// What one source column becomes in the candidate's field of the same name.
enum class Conversion { Text, Id, Number, Date, Division };

// One column of the import: the source's field and the candidate's, looked up once. Rows are
// converted straight into the candidate's record bytes; a value the quick way cannot vouch for
// (another code page, a text where a number belongs, an odd date) goes through the Converter,
// which takes it exactly as before or refuses it with the row and the column.
struct Column
{
    QString name;
    Conversion how = Conversion::Text;
    FieldRef from;    // the file's
    FieldRef to;      // the candidate's
    FieldDef def;     // the candidate's, for a number's width
    double scale = 1; // a number is rounded to the candidate's decimals
    // Below these a rounded number fits the candidate's width (numberFits, worked out once);
    // 0 where only numberFits can tell.
    double below = 0, belowNegative = 0;

    bool fits(double v) const
    {
        if (v < 0)
            return belowNegative > 0 ? -v < belowNegative : numberFits(v, def);
        return below > 0 ? v < below : numberFits(v, def);
    }
    char sourceType = 'C';
};

class RowConverter
{
public:
    RowConverter(const Table &source, Converter &slow)
        : m_source(source), m_slow(slow), m_big5(source.codePage() == "windows-950"),
          m_buffer(512, '\0')
    {
    }

    // The column's value of the source row into rec; throws the refusal of a bad value.
    void convert(const Column &c, int recno, RecordBytes &rec)
    {
        const Row row = m_source.rowAt(recno);
        const QByteArrayView b = row.bytes(c.from);
        switch (c.how) {
        case Conversion::Text:
        case Conversion::Id:
            if (c.sourceType == 'C' && m_big5 && text(c, b, rec))
                return;
            break;
        case Conversion::Number:
            if (c.sourceType == 'N' || c.sourceType == 'F') {
                if (allSpaces(b)) {
                    rec.setBlank(c.to);
                    return;
                }
                if (plainNumber(b)) {
                    // Rounded as the field stores it; one that does not fit is refused below.
                    const double v = std::round(row.num(c.from) * c.scale) / c.scale;
                    if (c.fits(v)) {
                        rec.setNum(c.to, v);
                        return;
                    }
                }
            }
            break;
        case Conversion::Date:
            if (c.sourceType == 'D') {
                if (allSpaces(b)) {
                    rec.setBlank(c.to);
                    return;
                }
                if (validDate(b)) {
                    rec.setBytes(c.to, b);
                    return;
                }
            }
            break;
        case Conversion::Division:
            if ((c.sourceType == 'N' || c.sourceType == 'F') && plainNumber(b)) {
                const long n = std::lround(row.num(c.from));
                if (n >= 1 && n <= 26) {
                    const char letter = char(n + 64);
                    rec.setBig5(c.to, QByteArrayView(&letter, 1));
                    return;
                }
            } else if (c.sourceType == 'C' && m_big5 && allSpaces(b)) {
                rec.setBlank(c.to);
                return;
            } else if (c.sourceType == 'C' && m_big5 && isLetterCode(b)) {
                rec.setBig5(c.to, b.first(1));
                return;
            }
            break;
        }
        slow(c, recno, rec);
    }

    // Whether the converted ID names somebody (not blank), as the long way reads it.
    bool identified(const Column &c, int recno, const RecordBytes &rec)
    {
        const QByteArrayView b = rec.bytes(c.to);
        bool ascii = true;
        for (char ch : b) {
            if (quint8(ch) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii) {
            for (char ch : b)
                if (ch != ' ' && (ch < '\t' || ch > '\r'))
                    return true;
            return false;
        }
        return !m_slow.convert(recno, c.name).text.trimmed().isEmpty();
    }

private:
    // A Big5 text taken over as its bytes: the characters decoding and encoding again would
    // give, cut and padded as the field is. False when a character cannot be written (the
    // long way names it) or an ID holds more than ASCII (capitals are a matter of the text).
    bool text(const Column &c, QByteArrayView b, RecordBytes &rec)
    {
        while (!b.isEmpty() && (b.back() == ' ' || b.back() == '\0'))
            b.chop(1);
        if (2 * b.size() > m_buffer.size())
            m_buffer.resize(2 * b.size());
        char *out = m_buffer.data();
        const qsizetype n = Big5::recode(b, out);
        if (n < 0)
            return false;
        if (c.how == Conversion::Id) {
            for (qsizetype i = 0; i < n; ++i) {
                const char ch = out[i];
                if (quint8(ch) >= 0x80)
                    return false;
                if (ch >= 'a' && ch <= 'z')
                    out[i] = char(ch - 'a' + 'A');
            }
        }
        rec.setBig5(c.to, QByteArrayView(out, n));
        return true;
    }

    static bool validDate(QByteArrayView b)
    {
        if (b.size() != 8)
            return false;
        int parts[3] = {0, 0, 0};
        static constexpr int ends[3] = {4, 6, 8};
        int k = 0;
        for (int i = 0; i < 8; ++i) {
            if (b[i] < '0' || b[i] > '9')
                return false;
            if (i == ends[k])
                ++k;
            parts[k] = parts[k] * 10 + (b[i] - '0');
        }
        return parts[0] >= 1 && QDate(parts[0], parts[1], parts[2]).isValid();
    }

    // One letter (not a digit) and blanks after it: a division as the candidate keeps it.
    static bool isLetterCode(QByteArrayView b)
    {
        if (b.isEmpty() || quint8(b[0]) >= 0x80 || b[0] == ' ' || (b[0] >= '0' && b[0] <= '9'))
            return false;
        return allSpaces(b.sliced(1));
    }

    void slow(const Column &c, int recno, RecordBytes &rec)
    {
        if (c.how == Conversion::Division) {
            put(rec, c.to, m_slow.division(recno));
            return;
        }
        Value v = m_slow.convert(recno, c.name);
        // The candidate screen keeps IDs in capitals; a school's "a123456789" is the same person.
        if (c.how == Conversion::Id)
            v.text = v.text.toUpper();
        put(rec, c.to, v);
    }

    const Table &m_source;
    Converter &m_slow;
    bool m_big5;
    QByteArray m_buffer;
};

// The candidates by national ID and trade: for each key the lowest record that is not deleted,
// the first of the key in the p_idkd order. Record numbers in slots addressed by a hash of the
// key's bytes, read from the records themselves: a lookup touches a slot and the record it
// names, where a search of the order reads a record at every step, out of the cache once the
// table is large.
class KeyIndex
{
public:
    KeyIndex(const Table &table, const FieldRef &id, const FieldRef &kind, int more)
        : m_table(table), m_id(id), m_kind(kind)
    {
        const QList<int> rows = table.select();
        size_t size = 16;
        while (size < 2 * (size_t(rows.size()) + size_t(std::max(more, 0))))
            size *= 2;
        m_slots.assign(size, 0);
        for (int recno : rows)
            add(recno);
    }

    // The record of the key (the ID's bytes, then the trade's), or 0.
    int find(QByteArrayView key) const
    {
        for (size_t i = hash(key) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            const int recno = m_slots[i];
            if (recno == 0 || equals(recno, key))
                return recno;
        }
    }

    // A candidate's key as its record holds it; the lowest record of a key stays.
    void add(int recno)
    {
        const Row row = m_table.rowAt(recno);
        char key[64];
        const QByteArrayView id = row.bytes(m_id), kind = row.bytes(m_kind);
        if (id.size() + kind.size() > qsizetype(sizeof key))
            return;
        if (!id.isEmpty())
            std::memcpy(key, id.data(), size_t(id.size()));
        if (!kind.isEmpty())
            std::memcpy(key + id.size(), kind.data(), size_t(kind.size()));
        const QByteArrayView k(key, id.size() + kind.size());
        for (size_t i = hash(k) & (m_slots.size() - 1);; i = (i + 1) & (m_slots.size() - 1)) {
            int &slot = m_slots[i];
            if (slot == 0) {
                slot = recno;
                return;
            }
            if (equals(slot, k)) {
                slot = std::min(slot, recno);
                return;
            }
        }
    }

private:
    static size_t hash(QByteArrayView key) { return size_t(qHashBits(key.data(), key.size())); }

    bool equals(int recno, QByteArrayView key) const
    {
        const Row row = m_table.rowAt(recno);
        const QByteArrayView id = row.bytes(m_id), kind = row.bytes(m_kind);
        return key.size() == id.size() + kind.size() && key.first(id.size()) == id &&
               key.sliced(id.size()) == kind;
    }

    const Table &m_table;
    FieldRef m_id, m_kind;
    std::vector<int> m_slots;
};

} // namespace

QStringList importColumns(const ImportOptions &options)
{
    QStringList columns = alwaysRead();
    if (options.chosenSchool)
        columns.removeAll(u"p_schno"_s);
    if (options.mark)
        columns << u"mark"_s;
    if (options.deptName)
        columns << u"p_deptname"_s;
    if (options.scores)
        columns << scoreColumns();
    return columns;
}

QStringList missingImportColumns(const Table &source, const ImportOptions &options)
{
    QStringList missing;
    for (const QString &c : importColumns(options))
        if (!source.hasField(c))
            missing << c;
    return missing;
}

ImportResult importCandidates(Database &db, const Table &source, const ImportOptions &options,
                              const Progress &progress)
{
    const QStringList missing = missingImportColumns(source, options);
    if (!missing.isEmpty())
        throw Error(Error::NoSuchField,
                    u"來源檔缺少欄位："_s + missing.join(u"、"_s) + u"，未轉入任何資料。"_s);

    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    Table &target = *studata1;
    // Every row of the file may be a new candidate. Made room for now, while little else is
    // held, the rows are not moved later when the converted rows are held as well.
    target.reserve(source.count());

    QString schoolCode;
    if (options.chosenSchool) {
        QString bad;
        schoolCode = options.schoolCode.trimmed();
        if (!Big5::canEncode(schoolCode, &bad))
            throw Error(Error::Encoding, u"學校代碼有 Big5 無法表示的字"_s + Big5::quoted(bad));
    }

    // Department names by padded code, read once instead of sought per row, as the bytes the
    // candidate's field takes.
    RecordBytes rec = target.newRecord();
    const FieldRef deptNameField = target.ref(u"p_deptname");
    QHash<QByteArray, QByteArray> deptNames;
    {
        std::shared_ptr<Table> dept = db.open(u"deptno"_s);
        const FieldRef no = dept->ref(u"dp_no");
        const FieldRef name = dept->ref(u"dp_name");
        for (int recno : dept->select()) {
            const Row r = dept->rowAt(recno);
            const QByteArray code = Big5::encode(Big5::pad(r.str(no), no.width()));
            if (deptNames.contains(code))
                continue;
            const QString text = r.str(name);
            if (text.isEmpty()) {
                deptNames.insert(code, {});
                continue;
            }
            rec.setStr(deptNameField, text);
            deptNames.insert(code, rec.bytes(deptNameField).toByteArray());
        }
    }

    // The columns in the order they are written into the candidate, the key's two first.
    QList<Column> columns;
    const auto column = [&](const QString &name, Conversion how) {
        Column c;
        c.name = name;
        c.how = how;
        c.to = target.ref(name);
        c.def = target.field(name);
        c.scale = std::pow(10.0, c.def.decimals);
        const int whole = c.def.width - (c.def.decimals > 0 ? c.def.decimals + 1 : 0);
        if (whole >= 1)
            c.below = std::pow(10.0, whole);
        if (whole - 1 >= 1)
            c.belowNegative = std::pow(10.0, whole - 1);
        if (source.hasField(name)) {
            c.from = source.ref(name);
            c.sourceType = c.from.type();
        }
        if (c.to.type() == 'N')
            c.how = Conversion::Number;
        else if (c.to.type() == 'D')
            c.how = Conversion::Date;
        columns << c;
    };
    column(u"p_id"_s, Conversion::Id);
    column(u"p_kindno"_s, Conversion::Text);
    if (options.mark)
        column(u"mark"_s, Conversion::Text);
    for (const QString &c : {u"regno"_s, u"p_name"_s, u"p_bdate"_s, u"p_add"_s, u"p_zip"_s,
                             u"p_tel"_s, u"p_deptno"_s, u"p_grade"_s, u"p_class"_s})
        column(c, Conversion::Text);
    column(u"p_cor"_s, Conversion::Division);
    column(u"p_012"_s, Conversion::Text);
    column(u"no"_s, Conversion::Text);
    const FieldRef schoolField = target.ref(u"p_schno");
    QByteArray schoolBytes;
    if (options.chosenSchool) {
        rec.setStr(schoolField, schoolCode);
        schoolBytes = rec.bytes(schoolField).toByteArray();
    } else {
        column(u"p_schno"_s, Conversion::Text);
    }
    column(u"senior"_s, Conversion::Text);
    if (options.deptName)
        column(u"p_deptname"_s, Conversion::Text);
    column(u"spc"_s, Conversion::Text);
    if (options.scores)
        for (const QString &c : scoreColumns())
            column(c, Conversion::Text);
    const FieldRef idField = columns.at(0).to;
    const FieldRef kindField = columns.at(1).to;
    const FieldRef deptNoField = target.ref(u"p_deptno");

    // 1. Check and convert everything first. Each row is kept as the bytes of the candidate's
    // fields it writes, one after another, and a mark whether it names anybody.
    const QList<int> recnos = source.select();
    const int total = int(recnos.size());
    const int step = 2000;
    qsizetype rowBytes = 1;
    for (const Column &c : columns)
        rowBytes += c.to.width();
    QByteArray converted;
    converted.reserve(rowBytes * total);
    Converter slow(source, target);
    RowConverter conv(source, slow);
    for (int i = 0; i < total; ++i) {
        if (progress && i % step == 0)
            progress(i, total, u"檢查第 "_s + QString::number(i + 1) + u" 筆資料 .."_s);
        const int recno = recnos.at(i);
        for (const Column &c : columns) {
            conv.convert(c, recno, rec);
            converted.append(rec.bytes(c.to));
        }
        // A row without a national ID identifies nobody: matching it on the blank key would
        // fold every such row of the file, and every such candidate, into one.
        converted.append(conv.identified(columns.at(0), recno, rec) ? '1' : '0');
    }

    // 2. Write. A candidate hidden by a screen's filter is still the same candidate: the
    // lookup must see every row, or it would be added a second time.
    target.clearFilter();
    target.setOrder(u"p_idkd"_s);
    // Everything is checked; a copy of the candidates to go back to comes before the first write.
    // Screens showing the candidates would redraw on every field written; they are told once,
    // at the end, that the rows changed (also when a write fails half-way).
    BulkChange bulk(u"匯入資料"_s, {&target}, progress);
    ImportResult result;
    result.rows = total;
    result.cutShort = source.truncationNote();
    const qsizetype keyLength = idField.width() + kindField.width();
    KeyIndex byKey(target, idField, kindField, total);
    // A file of many rows: the candidates' orders are sorted once at the end rather than kept
    // up to date row by row (nothing here reads them; the lookup is byKey).
    std::optional<TagsDeferred> deferred;
    if (qint64(total) * 8 > target.count())
        deferred.emplace(target);
    for (int i = 0; i < total; ++i) {
        if (i % step == 0)
            bulk.progress(i, total, u"轉入第 "_s + QString::number(i + 1) + u" 筆資料 .."_s);
        const char *bytes = converted.constData() + i * rowBytes;
        qsizetype at = 0;
        for (const Column &c : columns) {
            rec.setBytes(c.to, QByteArrayView(bytes + at, c.to.width()));
            at += c.to.width();
        }
        const bool identified = bytes[at] == '1';
        // The first row in tag order (the lowest record) answers, as a seek would.
        const int found = identified ? byKey.find(QByteArrayView(bytes, keyLength)) : 0;
        if (found) {
            target.go(found);
        } else {
            target.appendBlank();
            target.setFrom(idField, rec);
            target.setFrom(kindField, rec);
            if (identified)
                byKey.add(target.recno());
            else
                ++result.withoutId;
            ++result.added;
        }
        const int recno = target.recno();
        for (qsizetype k = 2; k < columns.size(); ++k)
            target.setFrom(columns.at(k).to, rec);
        if (options.chosenSchool) {
            rec.setBytes(schoolField, schoolBytes);
            target.setFrom(schoolField, rec);
        }
        // The department name, once the file's own is in, comes from the code table when it
        // is still empty.
        if (target.isBlank(deptNameField)) {
            const QByteArrayView code = target.row().bytes(deptNoField);
            const auto it = deptNames.constFind(QByteArray::fromRawData(code.data(), code.size()));
            if (it != deptNames.constEnd() && !it->isEmpty()) {
                rec.setBytes(deptNameField, *it);
                target.setFrom(deptNameField, rec);
            }
        }
        // The writes above may move a row within the p_idkd order, never off it.
        if (target.recno() != recno)
            target.go(recno);
    }
    // The converted rows are let go before the orders are sorted, which takes room of its own.
    converted = QByteArray();
    deferred.reset();
    bulk.finish(result.rows);
    bulk.progress(total, total);
    return result;
}

QString importDoneMessage(const ImportResult &result)
{
    QString text =
        u"轉入"_s + rjust(result.rows, 5) + u"筆，新增"_s + rjust(result.added, 5) + u"筆資料"_s;
    if (result.withoutId > 0)
        text +=
            u"\n其中"_s + rjust(result.withoutId, 5) + u"筆沒有身份證字號，再次轉入會重複新增"_s;
    // Told when the file was opened, and again here, where the user reads the outcome.
    if (!result.cutShort.isEmpty())
        text += u"\n"_s + result.cutShort + u"，缺少的記錄沒有轉入"_s;
    return text;
}

} // namespace dorvane::registration
