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

#include <cmath>
#include <optional>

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

struct Pending
{
    QString key; // p_idkd key: ID padded to 10, trade padded to 2
    QString id;
    QString kind;
    QList<Value> values; // in writing order, p_deptname marked by deptNameAt
    int fillAfter = -1;  // index into values after which an empty p_deptname is looked up
    QString deptNo;      // the written p_deptno, padded, for the department-name lookup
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

// The table layer leaves a field alone when its bytes do not change, so an update that
// brings the same values costs no tag work.
void write(Table &t, const Value &v)
{
    const QString &name = t.fields().at(v.target).name;
    switch (v.type) {
    case 'N':
        if (v.number)
            t.setNum(name, *v.number);
        else
            t.setBlank(name);
        break;
    case 'D':
        if (v.date.isValid())
            t.setDate(name, v.date);
        else
            t.setBlank(name);
        break;
    default:
        t.setStr(name, v.text);
        break;
    }
}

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

    QString schoolCode;
    if (options.chosenSchool) {
        QString bad;
        schoolCode = options.schoolCode.trimmed();
        if (!Big5::canEncode(schoolCode, &bad))
            throw Error(Error::Encoding, u"學校代碼有 Big5 無法表示的字"_s + Big5::quoted(bad));
    }

    // Department names by padded code, read once instead of sought per row.
    QHash<QString, QString> deptNames;
    {
        std::shared_ptr<Table> dept = db.open(u"deptno"_s);
        const int codeWidth = dept->field(u"dp_no").width;
        for (int recno : dept->select()) {
            const Row r = dept->rowAt(recno);
            const QString code = Big5::pad(r.str(u"dp_no"), codeWidth);
            if (!deptNames.contains(code))
                deptNames.insert(code, r.str(u"dp_name"));
        }
    }
    const int deptNoWidth = target.field(u"p_deptno").width;
    const int idWidth = target.field(u"p_id").width;
    const int kindWidth = target.field(u"p_kindno").width;

    // 1. Check and convert everything first.
    const QList<int> recnos = source.select();
    const int total = int(recnos.size());
    const int step = 2000;
    Converter conv(source, target);
    const int schoolField = target.fieldIndex(u"p_schno");
    QList<Pending> pending;
    pending.reserve(total);
    const QStringList afterKey = {u"regno"_s, u"p_name"_s,   u"p_bdate"_s, u"p_add"_s,  u"p_zip"_s,
                                  u"p_tel"_s, u"p_deptno"_s, u"p_grade"_s, u"p_class"_s};
    const QStringList scores = scoreColumns();
    for (int i = 0; i < total; ++i) {
        if (progress && i % step == 0)
            progress(i, total, u"檢查第 "_s + QString::number(i + 1) + u" 筆資料 .."_s);
        const int recno = recnos.at(i);
        Pending p;
        p.values.reserve(32);
        const Value id = conv.convert(recno, u"p_id"_s);
        const Value kind = conv.convert(recno, u"p_kindno"_s);
        // The candidate screen keeps IDs in capitals; a school's "a123456789" is the same person.
        p.id = id.text.toUpper();
        p.kind = kind.text;
        p.key = Big5::pad(p.id, idWidth) + Big5::pad(kind.text, kindWidth);
        if (options.mark)
            p.values << conv.convert(recno, u"mark"_s);
        for (const QString &c : afterKey) {
            p.values << conv.convert(recno, c);
            if (c == u"p_deptno"_s)
                p.deptNo = Big5::pad(p.values.last().text, deptNoWidth);
        }
        p.values << conv.division(recno);
        p.values << conv.convert(recno, u"p_012"_s);
        p.values << conv.convert(recno, u"no"_s);
        if (options.chosenSchool) {
            Value v;
            v.target = schoolField;
            v.text = schoolCode;
            p.values << v;
        } else {
            p.values << conv.convert(recno, u"p_schno"_s);
        }
        p.values << conv.convert(recno, u"senior"_s);
        if (options.deptName)
            p.values << conv.convert(recno, u"p_deptname"_s);
        p.fillAfter = int(p.values.size()) - 1;
        p.values << conv.convert(recno, u"spc"_s);
        if (options.scores)
            for (const QString &c : scores)
                p.values << conv.convert(recno, c);
        pending << std::move(p);
    }

    // 2. Write. A candidate hidden by a screen's filter is still the same candidate: the
    // lookup must see every row, or it would be added a second time.
    target.clearFilter();
    target.setOrder(u"p_idkd"_s);
    // The p_idkd keys of the table, read once: a seek per source row would encode and search
    // the key each time. The first row in tag order (the lowest record) answers, as a seek would.
    QHash<QByteArray, int> byKey;
    {
        const int idField = target.fieldIndex(u"p_id");
        const int kindField = target.fieldIndex(u"p_kindno");
        const QList<int> rows = target.select();
        byKey.reserve(rows.size() + total);
        for (int recno : rows) {
            const QByteArray key =
                target.rawField(recno, idField) + target.rawField(recno, kindField);
            if (!byKey.contains(key))
                byKey.insert(key, recno);
        }
    }
    // Everything is checked; a copy of the candidates to go back to comes before the first write.
    // Screens showing the candidates would redraw on every field written; they are told once,
    // at the end, that the rows changed (also when a write fails half-way).
    BulkChange bulk(u"匯入資料"_s, {&target}, progress);
    ImportResult result;
    result.rows = total;
    result.cutShort = source.truncationNote();
    const int deptNameField = target.fieldIndex(u"p_deptname");
    {
        for (int i = 0; i < total; ++i) {
            if (i % step == 0)
                bulk.progress(i, total, u"轉入第 "_s + QString::number(i + 1) + u" 筆資料 .."_s);
            const Pending &p = pending.at(i);
            // A row without a national ID identifies nobody: matching it on the blank key would
            // fold every such row of the file, and every such candidate, into one.
            const bool identified = !p.id.trimmed().isEmpty();
            const QByteArray key = Big5::encode(p.key);
            const auto found = identified ? byKey.constFind(key) : byKey.constEnd();
            if (found != byKey.constEnd()) {
                target.go(*found);
            } else {
                target.appendBlank();
                target.setStr(u"p_id", p.id);
                target.setStr(u"p_kindno", p.kind);
                if (identified)
                    byKey.insert(key, target.recno());
                else
                    ++result.withoutId;
                ++result.added;
            }
            const int recno = target.recno();
            for (int k = 0; k < p.values.size(); ++k) {
                write(target, p.values.at(k));
                // The department name, once the file's own is in, comes from the code table
                // when it is still empty.
                if (k == p.fillAfter && target.isBlank(u"p_deptname")) {
                    const auto it = deptNames.constFind(p.deptNo);
                    if (it != deptNames.constEnd() && !it->isEmpty()) {
                        Value v;
                        v.target = deptNameField;
                        v.text = *it;
                        write(target, v);
                    }
                }
            }
            // The writes above may move a row within the p_idkd order, never off it.
            if (target.recno() != recno)
                target.go(recno);
        }
    }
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
