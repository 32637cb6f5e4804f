// dbftool: looks into a DBF file, and makes one from a spreadsheet's CSV.
//
//   dbftool dump FILE.dbf
//   dbftool create OUT.dbf 'name C(10), score N(5,1), born D, ok L' < rows.csv
//   dbftool sql APPDIR 'statement' ...

#include "data/big5.h"
#include "data/csv.h"
#include "data/database.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "data/sqltables.h"
#include "data/table.h"
#include "tools/console.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextStream>

#include <cstdio>
#include <optional>

using namespace Qt::StringLiterals;
using namespace dorvane;
using dorvane::console::err;
using dorvane::console::out;

namespace {

// Prints a DBF file as CSV, builds one from CSV on standard input, or runs SQL statements on an
// application's data folder. main picks the command by its name and argument count and reports any
// Error that a command lets through. Building takes the longest path: parseFieldList makes the
// field definitions, CsvReader splits the decoded text into records, convertCell checks each cell,
// and the writer is committed only after the last record has passed. Results go to standard
// output, refusals and SQL row counts to standard error. The exit code is 0 for success, 1 for a
// refusal and 2 for wrong usage.
int usage()
{
    err() << u"用法：\n"_s << u"  dbftool dump 檔案.dbf\n"_s
          << u"      列出表頭（筆數、欄位、代碼頁），再以 CSV（UTF-8）列出未刪除的資料列。\n"_s
          << u"  dbftool create 輸出.dbf '欄位定義' < 資料.csv\n"_s
          << u"      由 UTF-8 CSV（第一行為欄位名稱）建立 DBF，例如：\n"_s
          << u"      dbftool create data1.dbf 'name C(10), score N(5,1), born D, ok L' < a.csv\n"_s
          << u"  dbftool sql 應用程式資料夾 'SQL 指令' ...\n"_s
          << u"      對資料夾中的資料表依序執行 SQL 指令：查詢結果以 CSV 列在標準輸出，\n"_s
          << u"      更新、新增、刪除的筆數列在標準錯誤輸出。\n"_s;
    err().flush();
    return 2;
}

// ---- dump -----------------------------------------------------------------------------

QString fieldText(const FieldDef &f)
{
    // Gives name C(10), score N(5,1) or born D(8). parseFieldList accepts this form too, since it
    // allows the fixed widths of D and L to be written out.
    QString t = f.name + u' ' + QChar::fromLatin1(f.type) + u'(' + QString::number(f.width);
    if (f.type == 'N' && f.decimals > 0)
        t += u',' + QString::number(f.decimals);
    return t + u')';
}

int dump(const QString &path)
{
    std::unique_ptr<Table> table = Table::open(path);
    const QList<FieldDef> &fields = table->fields();
    const int visible = table->count();
    // recordCount includes the rows marked as deleted and count does not: 10 records with 8
    // visible make 2 deleted.
    const int deleted = table->recordCount() - visible;

    out() << u"檔案: "_s << QDir::toNativeSeparators(path) << u'\n';
    out() << u"記錄數: "_s << table->recordCount();
    if (deleted > 0)
        out() << u"（其中 "_s << deleted << u" 筆已標記刪除，不列出）"_s;
    out() << u'\n';
    out() << u"代碼頁: "_s << QString::fromLatin1(table->codePage()) << u'\n';
    if (!table->truncationNote().isEmpty())
        out() << u"注意: "_s << table->truncationNote() << u'\n';
    out() << u"欄位:\n"_s;
    for (const FieldDef &f : fields)
        out() << u"  "_s << fieldText(f) << u'\n';
    out() << u'\n';

    QStringList header;
    for (const FieldDef &f : fields)
        header << csvField(f.name);
    out() << header.join(u',') << u'\n';

    QList<FieldRef> refs; // by position: a file of another program may repeat a name
    for (int i = 0; i < fields.size(); ++i)
        refs << table->ref(i);
    for (int recno : table->select()) {
        const Row row = table->rowAt(recno);
        QStringList cells;
        for (int i = 0; i < fields.size(); ++i) {
            const FieldRef &f = refs.at(i);
            QString v;
            switch (f.type()) {
            case 'C':
                v = row.str(f);
                break;
            case 'D': {
                // Written as yyyy-MM-dd, a form that parseDate reads, so a dumped date can go back
                // in through create.
                const QDate d = row.date(f);
                v = d.isValid() ? d.toString(u"yyyy-MM-dd"_s) : QString();
                break;
            }
            case 'L': {
                // Y and N are brought to T and F, in either case of letter. Any other content,
                // such as a blank, leaves the cell empty.
                const QByteArray raw = row.bytes(f).trimmed().toByteArray().toUpper();
                if (raw == "T" || raw == "Y")
                    v = u"T"_s;
                else if (raw == "F" || raw == "N")
                    v = u"F"_s;
                break;
            }
            default: // numbers as stored, so the decimals a file carries show
                if (!row.isBlank(f))
                    v = QString::fromLatin1(row.bytes(f).trimmed());
                break;
            }
            cells << csvField(v);
        }
        out() << cells.join(u',') << u'\n';
    }
    out().flush();
    return 0;
}

// ---- create ---------------------------------------------------------------------------

std::optional<QList<FieldDef>> parseFieldList(const QString &fieldText, QString *why)
{
    // Split on the commas between fields, not on those inside N(5,1).
    QStringList items;
    QString item;
    // In 'name C(10), score N(5,1)' the comma after C(10) is met at depth 0 and splits; the one in
    // N(5,1) is met at depth 1 and stays in its item.
    int depth = 0;
    for (const QChar c : fieldText) {
        if (c == u'(')
            ++depth;
        else if (c == u')')
            --depth;
        if (c == u',' && depth == 0) {
            items << item;
            item.clear();
        } else {
            item += c;
        }
    }
    // The last field has no comma after it. An empty list or a trailing comma gives an empty item
    // here, which the pattern below refuses.
    items << item;

    // The groups are name, type letter, width and decimals. The last two may be missing, in which
    // case their captured length is 0 and they convert to 0.
    static const QRegularExpression re(
        u"^\\s*([A-Za-z_][A-Za-z0-9_]*)\\s+([CNDLcndl])\\s*(?:\\(\\s*(\\d+)\\s*(?:,\\s*(\\d+)\\s*)?\\))?\\s*$"_s);
    QList<FieldDef> fields;
    for (const QString &text : items) {
        const QRegularExpressionMatch m = re.match(text);
        if (!m.hasMatch()) {
            *why =
                u"欄位定義「"_s + text.trimmed() +
                u"」看不懂，應寫成 名稱 型態(寬度[,小數])，例如 name C(10)、score N(5,1)、born D、ok L。"_s;
            return std::nullopt;
        }
        FieldDef f;
        // Lower case here makes the check for repeated names ignore case, so Name and NAME count
        // as the same field.
        f.name = m.captured(1).toLower();
        f.type = m.captured(2).toUpper().at(0).toLatin1();
        const bool hasWidth = m.capturedLength(3) > 0;
        // A width too large for an int converts to 0 and is refused by the range checks below,
        // just like a written 0.
        const int width = m.captured(3).toInt();
        const int decimals = m.captured(4).toInt();
        // A DBF field descriptor has room for ten characters of name.
        if (f.name.size() > 10) {
            *why = u"欄位名稱「"_s + f.name + u"」超過 10 個字元。"_s;
            return std::nullopt;
        }
        for (const FieldDef &other : fields) {
            if (other.name == f.name) {
                *why = u"欄位名稱「"_s + f.name + u"」重複。"_s;
                return std::nullopt;
            }
        }
        // The pattern lets only these four letters through, so no default case is needed.
        switch (f.type) {
        case 'C':
            if (!hasWidth || width < 1 || width > 254 || m.capturedLength(4) > 0) {
                *why = u"文字欄位「"_s + f.name + u"」要有 1 到 254 的寬度，例如 C(10)。"_s;
                return std::nullopt;
            }
            f.width = width;
            break;
        case 'N':
            // Two places are kept for a digit and the decimal point. N(5,1) can hold 999.9, while
            // N(3,2) is refused because 2 is more than 3 - 2.
            if (!hasWidth || width < 1 || width > 19 || (decimals > 0 && decimals > width - 2)) {
                *why = u"數字欄位「"_s + f.name +
                       u"」要有 1 到 19 的寬度，小數位數至少比寬度少 2，例如 N(5,1)。"_s;
                return std::nullopt;
            }
            f.width = width;
            f.decimals = decimals;
            break;
        case 'D':
            // Both D and D(8) are accepted; the width is set to 8 either way.
            if ((hasWidth && width != 8) || m.capturedLength(4) > 0) {
                *why = u"日期欄位「"_s + f.name + u"」的寬度固定為 8。"_s;
                return std::nullopt;
            }
            f.width = 8;
            break;
        case 'L':
            if ((hasWidth && width != 1) || m.capturedLength(4) > 0) {
                *why = u"邏輯欄位「"_s + f.name + u"」的寬度固定為 1。"_s;
                return std::nullopt;
            }
            f.width = 1;
            break;
        }
        fields << f;
    }
    return fields;
}

QDate parseDate(const QString &text)
{
    // Accepts 2024-3-5 with short months and days, while the form without hyphens needs exactly
    // eight digits, as in 20240305.
    static const QRegularExpression iso(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})$"_s);
    static const QRegularExpression compact(u"^(\\d{4})(\\d{2})(\\d{2})$"_s);
    QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    // Matching the pattern does not make a date: 2024-13-01 gives an invalid QDate, which
    // convertCell then reports.
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    if (text.contains(u'/'))
        return RocDate::parse(text);
    return {};
}

// Converts one cell for its field; an empty QVariant is a blank field.
QVariant convertCell(const FieldDef &f, const QString &raw, QString *problem)
{
    // An empty result has two meanings: with a problem text the cell is refused, without one the
    // field stays blank. Callers must therefore look at the problem before the value.
    switch (f.type) {
    case 'C': {
        // Only trailing spaces go, since a DBF pads its text fields with spaces and could not tell
        // them apart. Leading spaces are kept.
        QString v = raw;
        while (v.endsWith(u' '))
            v.chop(1);
        QString bad;
        if (!Big5::canEncode(v, &bad)) {
            *problem = Big5::quoted(bad) + u"無法以 Big5 字碼儲存，請換成 Big5 有的字。"_s;
            return {};
        }
        // The width is counted in Big5 bytes, not characters: two Chinese characters take 4 bytes,
        // so they fit C(4) but not C(3).
        const int w = Big5::width(v);
        if (w > f.width) {
            *problem = u"內容「"_s + v + u"」有 "_s + QString::number(w) + u" 位元組，超過欄寬 "_s +
                       QString::number(f.width) + u"。"_s;
            return {};
        }
        return v.isEmpty() ? QVariant() : QVariant(v);
    }
    case 'N': {
        const QString v = raw.trimmed();
        if (v.isEmpty())
            return {};
        bool ok = false;
        // The C locale keeps the decimal point a point, whatever the system's regional settings
        // are.
        const double d = QLocale::c().toDouble(v, &ok);
        if (!ok) {
            *problem = u"「"_s + v + u"」不是數字。"_s;
            return {};
        }
        // It is the text to be stored that must fit, not the text typed: with one decimal, 1000
        // takes six characters as 1000.0 and does not fit N(5,1).
        const QString stored = Dbf::numberText(d, f.decimals);
        if (stored.size() > f.width) {
            *problem = u"數字 "_s + v + u" 放不進 N("_s + QString::number(f.width) + u',' +
                       QString::number(f.decimals) + u")。"_s;
            return {};
        }
        return d;
    }
    case 'D': {
        const QString v = raw.trimmed();
        if (v.isEmpty())
            return {};
        const QDate d = parseDate(v);
        if (!d.isValid()) {
            *problem =
                u"「"_s + v + u"」不是日期，請寫成 YYYY-MM-DD、YYYYMMDD 或民國 yyy/mm/dd。"_s;
            return {};
        }
        return d;
    }
    case 'L': {
        const QString v = raw.trimmed().toUpper();
        if (v.isEmpty())
            return {};
        if (v == u"T"_s || v == u"Y"_s || v == u"TRUE"_s || v == u"1"_s || v == u"是"_s)
            return true;
        if (v == u"F"_s || v == u"N"_s || v == u"FALSE"_s || v == u"0"_s || v == u"否"_s)
            return false;
        *problem = u"「"_s + raw.trimmed() + u"」不是邏輯值，請寫 T 或 F。"_s;
        return {};
    }
    }
    // Reached only for a type other than the four above, which parseFieldList never produces.
    return {};
}

// Returns the exit code, so that a command can refuse with return fail(...). takeRecords ignores
// the code and hands back false, upon which create itself returns 1.
int fail(const QString &message)
{
    err() << message << u'\n';
    err().flush();
    return 1;
}

int create(const QString &outPath, const QString &fieldText)
{
    QString why;
    const std::optional<QList<FieldDef>> fields = parseFieldList(fieldText, &why);
    if (!fields)
        return fail(why);

    // A table in a data folder that the program holds is not replaced under it: its next write
    // would go into a file that is gone.
    const QFileInfo target(outPath);
    // Declared before the writer and therefore released after it, so the lock covers the whole of
    // the writing, commit included. It stays empty when the target is not in a data folder.
    std::optional<DataFolderLock> lock;
    if (DataFolderLock::isDataFolder(target.absolutePath()))
        lock.emplace(target.absolutePath());

    QFile in;
    if (!in.open(stdin, QIODevice::ReadOnly))
        return fail(u"無法讀取標準輸入。"_s);

    TableDef def;
    def.name = target.completeBaseName().toLower();
    def.fields = *fields;
    def.inDatabase = false;
    // Rows go to the file as they are read, so a large spreadsheet is never held whole; a
    // refusal on any line leaves no file behind and an existing one as it was.
    DbfWriter writer(outPath, def);
    // Resolved once, so that the loop over the cells does not look up a name for every value.
    QList<FieldRef> targets; // the fields of the new file, in the order of the list
    for (const FieldDef &f : *fields)
        targets << writer.ref(f.name);

    CsvReader csv;
    // These outlive a single call of takeRecords: the header comes with the first records, and
    // rows from later pieces are still measured against it.
    bool haveHeader = false;
    int headerCells = 0;
    QList<int> columnOf; // per field, its CSV column
    // Takes the records read so far; false once one is refused.
    const auto takeRecords = [&]() -> bool {
        for (const CsvRecord &rec : csv.ready()) {
            if (!haveHeader) {
                haveHeader = true;
                headerCells = int(rec.cells.size());
                // Columns by name, so the spreadsheet's order and extra columns do not matter.
                for (const FieldDef &f : *fields) {
                    int found = -1;
                    // The first match wins if the header repeats a name. With the header
                    // ID,Name,Note and the single field name, columnOf becomes {1}.
                    for (int c = 0; c < rec.cells.size(); ++c) {
                        if (rec.cells.at(c).trimmed().compare(f.name, Qt::CaseInsensitive) == 0) {
                            found = c;
                            break;
                        }
                    }
                    if (found < 0) {
                        fail(u"CSV 第 1 行的欄位名稱中沒有「"_s + f.name + u"」。"_s);
                        return false;
                    }
                    columnOf << found;
                }
                continue;
            }
            // In a CSV with a single column, a blank cell looks the same as an empty line and is
            // skipped too.
            if (rec.cells.size() == 1 && rec.cells.first().trimmed().isEmpty())
                continue; // an empty line
            // Only surplus cells are refused. A row shorter than the header is accepted, and the
            // cells it lacks are taken as empty below.
            if (rec.cells.size() > headerCells) {
                fail(u"CSV 第 "_s + QString::number(rec.line) + u" 行有 "_s +
                     QString::number(rec.cells.size()) + u" 欄，比第 1 行的 "_s +
                     QString::number(headerCells) + u" 欄多。"_s);
                return false;
            }
            Table &row = writer.appendBlank();
            for (int i = 0; i < fields->size(); ++i) {
                const int c = columnOf.at(i);
                const QString cell = c < rec.cells.size() ? rec.cells.at(c) : QString();
                QString problem;
                const QVariant value = convertCell(fields->at(i), cell, &problem);
                // Must come before the value is used, because a refused cell also gives an empty
                // QVariant and would otherwise pass as blank.
                if (!problem.isEmpty()) {
                    fail(u"CSV 第 "_s + QString::number(rec.line) + u" 行第 "_s +
                         QString::number(c + 1) + u" 欄（"_s + fields->at(i).name + u"）："_s +
                         problem);
                    return false;
                }
                // A blank cell writes nothing and leaves the field as appendBlank made it.
                if (value.isValid())
                    row.setValue(targets.at(i), value);
            }
        }
        // Without this the next call would take the same records again and write their rows twice.
        csv.ready().clear();
        return true;
    };

    const QString notUtf8 = u"CSV 不是 UTF-8 文字；請在試算表中以「CSV UTF-8」格式另存。"_s;
    QByteArray carried; // the start of a character the next piece finishes
    bool first = true;
    for (;;) {
        QByteArray bytes = in.read(1 << 16);
        if (bytes.isEmpty())
            break;
        bytes.prepend(carried);
        carried.clear();
        if (first) {
            if (bytes.size() < 3) { // not enough yet to tell a byte-order mark
                carried = bytes;
                continue;
            }
            if (bytes.startsWith("\xEF\xBB\xBF"))
                bytes.remove(0, 3);
            first = false;
        }
        // A piece may end inside a character. If 中 (E4 B8 AD) is cut after B8, the two bytes E4 B8
        // are held back and put in front of the next piece, which starts with AD.
        const qsizetype open = unfinishedUtf8(bytes);
        carried = bytes.right(open);
        bytes.chop(open);
        // Each piece now holds whole characters, so a new decoder can take it without earlier
        // state. Stateless also makes an incomplete sequence an error instead of something kept
        // for later.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(bytes);
        if (utf8.hasError())
            return fail(notUtf8);
        csv.feed(text);
        if (!takeRecords())
            return 1;
    }
    // Bytes still held back at the end of the input belong to a character that was never finished.
    // While first is still true they are a very short input instead, which the next block decodes.
    if (!carried.isEmpty() && !first)
        return fail(notUtf8);
    if (first && !carried.isEmpty()) {
        // A file of one or two bytes.
        QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
        const QString text = utf8.decode(carried);
        if (utf8.hasError())
            return fail(notUtf8);
        csv.feed(text);
    }
    // The last record may become ready only here, for instance when no line break follows it, so
    // takeRecords has to run once more afterwards.
    if (!csv.finish(&why))
        return fail(why);
    if (!takeRecords())
        return 1;
    if (!haveHeader)
        return fail(u"CSV 是空的：第一行要列出欄位名稱。"_s);

    // A header with no rows below it gets this far as well and makes a table of 0 records.
    writer.commit();
    out() << u"已寫入 "_s << writer.count() << u" 筆資料到 "_s << QDir::toNativeSeparators(outPath)
          << u"。\n"_s;
    out().flush();
    return 0;
}

// ---- sql ------------------------------------------------------------------------------

// The statements one after the other on the application folder's data, under its lock, so
// never beside a running program. A statement that fails stops the run; those before it stand.
int sql(const QString &appDir, const QStringList &statements)
{
    const QString dataDir = QDir(appDir).absoluteFilePath(u"data"_s);
    // Checked first, so that a wrong path is answered with a hint about which folder to give.
    if (!QFileInfo(dataDir).isDir()) {
        err() << u"找不到資料夾 "_s << QDir::toNativeSeparators(dataDir)
              << u"：請給應用程式資料夾（其中有 data 資料夾）。\n"_s;
        return 1;
    }
    Database db(dataDir);
    SqlSession session(db);

    struct Csv : SqlRowSink
    {
        // One sink serves all the statements, so the flag carries over and the empty line comes
        // before every result set but the first.
        bool first = true;
        void columns(const QStringList &names) override
        {
            // Result sets of several queries are told apart by an empty line.
            if (!first)
                out() << u'\n';
            first = false;
            QStringList cells;
            for (const QString &name : names)
                cells << csvField(name);
            out() << cells.join(u',') << u'\n';
        }
        void row(const QVariantList &values) override
        {
            QStringList cells;
            for (const QVariant &v : values)
                cells << csvField(sqlText(v));
            out() << cells.join(u',') << u'\n';
        }
    } csv;

    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QString statement = statements.at(i).trimmed();
        // The number is the position on the command line. Empty statements are skipped but still
        // counted, so the number always matches what was typed.
        const QString which = u"第 "_s + QString::number(i + 1) + u" 個指令："_s;
        if (statement.isEmpty())
            continue;
        SqlResult result;
        // Caught here and not left to main, so that the message can name the statement that
        // failed.
        try {
            result = session.run(statement, csv);
        } catch (const Error &e) {
            // Flushed first, so that rows already produced appear ahead of the message when both
            // streams go to the same terminal.
            out().flush();
            err() << which << statement << u'\n' << e.message() << u'\n';
            err().flush();
            return 1;
        }
        QString done;
        switch (result.kind) {
        case SqlKind::Update:
            done = u"已更新"_s;
            break;
        case SqlKind::Insert:
            done = u"已新增"_s;
            break;
        case SqlKind::Delete:
            done = u"已刪除"_s;
            break;
        // Other kinds get no count line; the rows of a query have already gone out through the
        // sink.
        default:
            break;
        }
        if (!done.isEmpty()) {
            out().flush();
            err() << which << done << u' ' << result.changed << u" 筆\n"_s;
            err().flush();
        }
    }
    out().flush();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    try {
        // The argument count must fit as well as the name. dump with two files, or sql without a
        // statement, falls through to the usage text and exit code 2.
        if (args.size() == 3 && args.at(1) == u"dump"_s)
            return dump(args.at(2));
        if (args.size() == 4 && args.at(1) == u"create"_s)
            return create(args.at(2), args.at(3));
        if (args.size() >= 4 && args.at(1) == u"sql"_s)
            return sql(args.at(2), args.mid(3));
    } catch (const Error &e) {
        err() << e.message() << u'\n';
        err().flush();
        return 1;
    }
    return usage();
}
