// Workbooks are kept in memory while a report fills them and written once, as .xlsx, by
// libxlsxwriter.
//
// Spreadsheet templates. A template "passstat.xlt" is the file passstat.xlt.json in the
// application folder, a JSON object:
//
//   {
//     "font": { "name": "新細明體", "size": 12 },          default font of every cell
//     "sheets": [                                          in order; names "Sheet1", "Sheet2", ...
//       {
//         "name": "Sheet1",
//         "columns": [ { "first": 1, "last": 3, "width": 12 }, { "col": 4, "width": 30 } ],
//         "rows":    [ { "row": 1, "height": 24 } ],       height in points
//         "cells":   [ { "row": 1, "col": 1, "text": "標題", "bold": true, "size": 16,
//                        "merge": "A1:F1", "align": "center" },
//                      { "row": 3, "col": 2, "number": 0 } ],
//         "page": {
//           "orientation": "landscape",                    or "portrait" (the default)
//           "paper": "A4",                                 A3, A4, A5, B4, B5, letter, legal
//           "margins": { "left": 15, "right": 15, "top": 20, "bottom": 20 },   millimetres
//           "header": "&C第 &P 頁", "footer": "&R&D",     the spreadsheet's own header codes
//           "repeatRows": [ 1, 3 ]                         rows printed on top of every page
//         }
//       }
//     ]
//   }
//
// Rows and columns count from 1 as the callers do. Only "sheets" is required; a sheet without a
// name is called "Sheet" and its place. Cell values written by a report replace the fixed cell
// of the template at the same place but keep its font and alignment.

#include "common/workbook.h"

#include "data/big5.h"
#include "data/error.h"
#include "data/files.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

// Formatting of a cell, kept as a value so that equal styles can be found and shared. The defaults
// describe a plain cell: regular weight, the workbook's font size, general alignment and no rule
// above.
struct CellStyle
{
    bool bold = false;
    double size = 0; // 0: the workbook's size
    int align = 0;   // 0 general, 1 left, 2 center, 3 right
    bool topBorder = false;

    // Compares the fields in turn. styleIndex() also uses it for equality, so a field added to the
    // struct has to be added to both tie lists, or two styles that differ in it alone would be
    // merged into one.
    bool operator<(const CellStyle &o) const
    {
        return std::tie(bold, size, align, topBorder) <
               std::tie(o.bold, o.size, o.align, o.topBorder);
    }
};

// A cell's content and the index of its style. kind decides which of number and text counts, so
// read it first: setText(), for instance, leaves an earlier number in place.
struct Cell
{
    // Empty means without a value, not without formatting. An Empty cell with a style other than 0
    // is still copied by copyRows() and written as a formatted blank.
    enum Kind : quint8 { Empty, Text, Number, Formula };
    Kind kind = Empty;
    quint16 style = 0; // index into Impl::styles; 0 is the plain style
    double number = 0;
    QString text; // text, or the A1 formula
};

// A rectangle of cells, both corners included and counted from 1. It also serves as the result of
// parseA1Range(), so ranges inside a SUM use it too.
struct Merge
{
    int firstRow, firstCol, lastRow, lastCol;
};

// Print settings of a sheet. The initial values stand for "not given", and writeSheet() passes on
// just what was set, leaving the rest to the writer's defaults.
struct PageSetup
{
    bool landscape = false;
    int paper = 0; // libxlsxwriter paper code, 0 = printer default
    double left = -1, right = -1, top = -1, bottom = -1; // mm, -1 = default
    QString header, footer;
    // First and last heading row, counted from 1; 0 means that no rows are repeated.
    int repeatFirst = 0, repeatLast = 0;
};

// A sheet in memory. Rows are ragged: each vector reaches only as far as the furthest cell touched
// in it, so code that walks the cells has to check the length of each row.
struct Sheet
{
    QString name;
    std::vector<std::vector<Cell>> rows; // [row-1][col-1]
    std::map<int, double> widths;        // column -> width in characters
    std::map<int, double> heights;       // row -> points
    QList<Merge> merges;
    PageSetup page;
    std::vector<int> breaks; // rows that begin a page, ascending

    // Looks a cell up without creating it and gives null outside the stored area. The pointer
    // lasts until rows or cells are added, since the vectors may then move.
    Cell *find(int row, int col)
    {
        if (row < 1 || col < 1 || row > int(rows.size()))
            return nullptr;
        auto &r = rows[size_t(row - 1)];
        return col <= int(r.size()) ? &r[size_t(col - 1)] : nullptr;
    }
    // The cast lets const callers share the lookup above, which changes nothing.
    const Cell *find(int row, int col) const { return const_cast<Sheet *>(this)->find(row, col); }
    // Creates what is lacking up to the cell: at(5, 3) on an empty sheet makes five rows, the
    // fifth with three cells. It checks no bounds, so row and col must already be at least 1 and
    // within the sheet's limits; writable() is the checked way in.
    Cell &at(int row, int col)
    {
        if (int(rows.size()) < row)
            rows.resize(size_t(row));
        auto &r = rows[size_t(row - 1)];
        if (int(r.size()) < col)
            r.resize(size_t(col));
        return r[size_t(col - 1)];
    }
};

// The row and column limits of an .xlsx sheet; column 16384 is XFD.
const int kMaxRows = 1048576;
const int kMaxCols = 16384;

QString defaultFontName()
{
    return u"新細明體"_s;
}

} // namespace

// The whole state of a workbook. sheets holds at least one entry whenever a caller can reach it:
// the constructor adds one and fromTemplate() refuses a template without sheets. sheet() relies on
// that when it indexes without a check.
struct Workbook::Impl
{
    QString templateName;
    QString outputName;
    QString fontName = defaultFontName();
    double fontSize = 12;
    std::vector<Sheet> sheets;
    // Index into sheets of the one that the cell, width, merge and page break calls work on. As it
    // is a position and not a name, renaming a sheet doesn't disturb it.
    int active = 0;
    // The distinct styles in use, with the plain one fixed at index 0. Entries are added but not
    // removed or reordered, because cells hold their positions.
    std::vector<CellStyle> styles{CellStyle{}};

    Sheet &sheet() { return sheets[size_t(active)]; }
    const Sheet &sheet() const { return sheets[size_t(active)]; }

    // Ignores case, as spreadsheets do with sheet names; gives -1 when there is no such sheet.
    int sheetIndex(const QString &name) const
    {
        for (size_t i = 0; i < sheets.size(); ++i) {
            if (sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }

    // Returns the position of an equal style, adding it when it is new. Two styles are equal when
    // neither sorts before the other. A style with all defaults therefore comes back as 0, which
    // the writer and copyRows() treat as unformatted.
    quint16 styleIndex(const CellStyle &s)
    {
        for (size_t i = 0; i < styles.size(); ++i) {
            const CellStyle &o = styles[i];
            if (!(o < s) && !(s < o))
                return quint16(i);
        }
        styles.push_back(s);
        return quint16(styles.size() - 1);
    }

    // The cell to write to on the active sheet, created on demand. The bounds are tested before
    // at() is called, so a mistaken row number throws instead of allocating rows up to it. A newly
    // made cell stays Empty until the caller sets its kind.
    Cell &writable(int row, int col)
    {
        if (row < 1 || col < 1 || row > kMaxRows || col > kMaxCols)
            throw Error(Error::BadValue,
                        u"儲存格位置超出工作表範圍：第 %1 列第 %2 欄"_s.arg(row).arg(col));
        return sheet().at(row, col);
    }

    // Names the workbook in error messages: by its template when it came from one, otherwise by a
    // general word.
    QString describe() const
    {
        return templateName.isEmpty() ? u"活頁簿"_s : u"試算表範本 "_s + templateName + u".xlt"_s;
    }
};

// ---------------------------------------------------------------------------------------------
// Construction

Workbook::Workbook() : d(std::make_unique<Impl>())
{
    // A new workbook starts with one sheet, so cells can be set without selecting anything first.
    d->sheets.push_back(Sheet{});
    d->sheets.back().name = u"Sheet1"_s;
}

// Copies the whole Impl, so the two workbooks can be filled independently afterwards.
Workbook::Workbook(const Workbook &o) : d(std::make_unique<Impl>(*o.d)) {}
Workbook::Workbook(Workbook &&o) noexcept = default;
Workbook &Workbook::operator=(const Workbook &o)
{
    // The copy is complete before the old Impl is replaced, so if copying throws, this workbook
    // keeps its contents. Assigning a workbook to itself just skips the work.
    if (this != &o)
        d = std::make_unique<Impl>(*o.d);
    return *this;
}
Workbook &Workbook::operator=(Workbook &&o) noexcept = default;
// Defaulted here because Impl is a complete type only in this place, and destroying it requires
// that.
Workbook::~Workbook() = default;

namespace {

// Common exit for errors in a template's content. Being noreturn, it lets the checks below go
// straight on to use the value they have just tested.
[[noreturn]] void malformed(const QString &path, const QString &why)
{
    throw Error(Error::Malformed, u"試算表範本 "_s + path + u" 格式錯誤："_s + why);
}

// Turns a paper name into the writer's paper code, ignoring case and surrounding blanks. An
// unknown name gives -1, kept apart from 0, which PageSetup uses for "no paper given".
int paperCode(const QString &name)
{
    static const std::map<QString, int> codes = {
        {u"letter"_s, 1}, {u"legal"_s, 5}, {u"a3"_s, 8},  {u"a4"_s, 9},
        {u"a5"_s, 11},    {u"b4"_s, 12},   {u"b5"_s, 13},
    };
    const auto it = codes.find(name.trimmed().toLower());
    return it == codes.end() ? -1 : it->second;
}

// Gives the number stored in CellStyle::align. A missing alignment arrives as an empty string and
// becomes 0 (general); another word gives -1 for the caller to report. Unlike the paper names,
// these must be in lower case.
int alignCode(const QString &name)
{
    if (name == u"left")
        return 1;
    if (name == u"center")
        return 2;
    if (name == u"right")
        return 3;
    return name.isEmpty() ? 0 : -1;
}

// "A1:F2" -> rows and columns from 1; false when it is no range.
bool parseA1Range(const QString &text, Merge *m)
{
    // Both corners are required, and a $ before either part is accepted and dropped. cachedValue()
    // therefore writes a single cell B5 as B5:B5 before it calls this.
    static const QRegularExpression re(
        u"^\\$?([A-Za-z]{1,3})\\$?(\\d+):\\$?([A-Za-z]{1,3})\\$?(\\d+)$"_s);
    const auto match = re.match(text.trimmed());
    if (!match.hasMatch())
        return false;
    // Reads the letters as a number in base 26 with digits 1 to 26: "AB" is 1 * 26 + 2 = 28.
    // columnLetters() is the reverse.
    auto col = [](const QString &letters) {
        int c = 0;
        for (QChar ch : letters)
            c = c * 26 + (ch.toUpper().unicode() - 'A' + 1);
        return c;
    };
    m->firstCol = col(match.captured(1));
    m->firstRow = match.captured(2).toInt();
    m->lastCol = col(match.captured(3));
    m->lastRow = match.captured(4).toInt();
    // Reversed corners such as F2:A1 are refused rather than swapped. A row number too long for an
    // int was read as 0 by toInt() and fails the first test.
    return m->firstRow >= 1 && m->firstCol >= 1 && m->lastRow >= m->firstRow &&
           m->lastCol >= m->firstCol && m->lastRow <= kMaxRows && m->lastCol <= kMaxCols;
}

// Rows and columns beyond the largest sheet are refused here, naming the template, rather
// than when the workbook is written (or built column by column up to a mistyped number).
int positiveInt(const QJsonObject &o, const char *key, const QString &path, const QString &where,
                int max)
{
    // JSON numbers are doubles, so a missing key, a string, 0 and 2.5 all have to be caught here.
    // The comparison with max is made on the double, before toInt(), because a value such as 1e12
    // has no int form.
    const QJsonValue v = o.value(QLatin1StringView(key));
    if (!v.isDouble() || v.toDouble() < 1 || v.toDouble() != std::floor(v.toDouble()))
        malformed(path, where + u"的 "_s + QLatin1StringView(key) + u" 不是正整數"_s);
    if (v.toDouble() > max)
        malformed(path, where + u"的 "_s + QLatin1StringView(key) + u" 超出工作表範圍"_s);
    return v.toInt();
}

// Applies the spreadsheet's rules for sheet names. An apostrophe is refused only at either end,
// since formulas put apostrophes around a sheet name.
bool validSheetName(const QString &name)
{
    static const QRegularExpression bad(u"[\\[\\]:*?/\\\\]"_s);
    return !name.isEmpty() && name.size() <= 31 && !name.contains(bad) && !name.startsWith(u'\'') &&
           !name.endsWith(u'\'');
}

} // namespace

// Builds a complete workbook from a template or throws. All of it goes into a local workbook, so a
// mistake in the last sheet leaves nothing half loaded. The ending .xlt is optional: "passstat"
// and "passstat.xlt" open the same template.
Workbook Workbook::fromTemplate(const QString &appDir, const QString &templateName)
{
    QString base = templateName.trimmed();
    if (base.endsWith(u".xlt"_s, Qt::CaseInsensitive))
        base.chop(4);
    const QString path = QDir(appDir).filePath(base + u".xlt.json"_s);
    QFile file(path);
    // Tested apart from open() so that the caller can tell a template that is absent (Missing)
    // from one that can't be read (Unreadable).
    if (!file.exists())
        throw Error(Error::Missing, u"找不到試算表範本 "_s + path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(Error::Unreadable,
                    u"無法讀取試算表範本 "_s + path + u"："_s + file.errorString());
    QJsonParseError perr;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
    if (perr.error != QJsonParseError::NoError)
        malformed(path, perr.errorString() + u"（位置 %1）"_s.arg(perr.offset));
    if (!doc.isObject())
        malformed(path, u"內容不是 JSON 物件"_s);
    const QJsonObject root = doc.object();
    const QJsonArray sheets = root.value(u"sheets"_s).toArray();
    // toArray() gives an empty array when the key is absent or holds something else, so this one
    // test covers those cases as well as an empty list.
    if (sheets.isEmpty())
        malformed(path, u"沒有任何工作表（sheets）"_s);

    Workbook wb;
    Impl &d = *wb.d;
    // Drops the sheet that the constructor made. Otherwise it would stay in front of the
    // template's sheets, and a template sheet named "Sheet1" would be reported as a duplicate.
    d.sheets.clear();
    d.templateName = base;
    const QJsonObject font = root.value(u"font"_s).toObject();
    if (font.contains(u"name"_s))
        d.fontName = font.value(u"name"_s).toString();
    if (font.contains(u"size"_s)) {
        d.fontSize = font.value(u"size"_s).toDouble();
        if (d.fontSize <= 0)
            malformed(path, u"預設字型大小不正確"_s);
    }

    for (int s = 0; s < sheets.size(); ++s) {
        const QJsonObject so = sheets.at(s).toObject();
        const QString where = u"第 %1 個工作表"_s.arg(s + 1);
        // For an entry that is no object, toObject() gave an empty one, which would pass as a
        // blank sheet with a default name; hence the test on the entry itself.
        if (!sheets.at(s).isObject())
            malformed(path, where + u"不是 JSON 物件"_s);
        Sheet sheet;
        sheet.name = so.value(u"name"_s).toString(u"Sheet%1"_s.arg(s + 1));
        if (!validSheetName(sheet.name))
            malformed(path, u"工作表名稱「"_s + sheet.name +
                                u"」不能使用：最多 31 個字，不可含 [ ] : * ? / \\"_s);
        // Names that differ just in case count as the same, matching sheetIndex(), which would
        // otherwise find only the first of the two.
        for (const Sheet &other : d.sheets) {
            if (other.name.compare(sheet.name, Qt::CaseInsensitive) == 0)
                malformed(path, u"工作表名稱 "_s + sheet.name + u" 重複"_s);
        }
        for (const QJsonValue &cv : so.value(u"columns"_s).toArray()) {
            const QJsonObject c = cv.toObject();
            const QString cw = where + u"的欄寬"_s;
            int first, last;
            // "col" names a single column and takes precedence; without it both "first" and "last"
            // are required.
            if (c.contains(u"col"_s)) {
                first = last = positiveInt(c, "col", path, cw, kMaxCols);
            } else {
                first = positiveInt(c, "first", path, cw, kMaxCols);
                last = positiveInt(c, "last", path, cw, kMaxCols);
            }
            // The default of -1 makes a missing or non-numeric width fail the test below, so the
            // width is required. 0 is accepted, and 255 is the widest a spreadsheet column can be.
            const double w = c.value(u"width"_s).toDouble(-1);
            if (w < 0 || w > 255 || last < first)
                malformed(path, cw + u"不正確"_s);
            // One map entry for each column, so a later item of the list overrides an earlier one
            // where their ranges overlap.
            for (int col = first; col <= last; ++col)
                sheet.widths[col] = w;
        }
        for (const QJsonValue &rv : so.value(u"rows"_s).toArray()) {
            const QJsonObject r = rv.toObject();
            const int row = positiveInt(r, "row", path, where + u"的列高"_s, kMaxRows);
            const double h = r.value(u"height"_s).toDouble(-1);
            if (h < 0)
                malformed(path, where + u"的列高不正確"_s);
            sheet.heights[row] = h;
        }
        const QJsonArray cells = so.value(u"cells"_s).toArray();
        for (int i = 0; i < cells.size(); ++i) {
            const QJsonObject c = cells.at(i).toObject();
            const QString cw = where + u"的第 %1 個儲存格"_s.arg(i + 1);
            const int row = positiveInt(c, "row", path, cw, kMaxRows);
            const int col = positiveInt(c, "col", path, cw, kMaxCols);
            // Absent keys give the default of each field, so a cell without formatting gets the
            // plain style 0.
            CellStyle style;
            style.bold = c.value(u"bold"_s).toBool();
            style.size = c.value(u"size"_s).toDouble(0);
            style.align = alignCode(c.value(u"align"_s).toString());
            if (style.align < 0)
                malformed(path, cw + u"的對齊方式不正確"_s);
            // The cell is created even when it has neither text nor number. It then stays Empty
            // but carries its style, which a value written there by a report takes on.
            Cell &cell = sheet.at(row, col);
            cell.style = d.styleIndex(style);
            // When a cell has both, the text wins and the number is ignored.
            if (c.contains(u"text"_s)) {
                cell.kind = Cell::Text;
                cell.text = c.value(u"text"_s).toString();
            } else if (c.contains(u"number"_s)) {
                if (!c.value(u"number"_s).isDouble())
                    malformed(path, cw + u"的數值不正確"_s);
                cell.kind = Cell::Number;
                cell.number = c.value(u"number"_s).toDouble();
            }
            // The range is taken as written and isn't compared with the cell's own row and column.
            // It should begin at this cell, because writeMerge() takes the content and style of a
            // merged area from its first cell.
            if (c.contains(u"merge"_s)) {
                Merge m;
                if (!parseA1Range(c.value(u"merge"_s).toString(), &m))
                    malformed(path, cw + u"的合併範圍不正確"_s);
                sheet.merges.append(m);
            }
        }
        // Without a "page" object every lookup below falls back to its default: portrait, the
        // printer's paper, the writer's margins, no header or footer and no repeated rows.
        const QJsonObject page = so.value(u"page"_s).toObject();
        const QString orientation = page.value(u"orientation"_s).toString(u"portrait"_s);
        if (orientation != u"portrait" && orientation != u"landscape")
            malformed(path, where + u"的列印方向不正確"_s);
        sheet.page.landscape = orientation == u"landscape";
        if (page.contains(u"paper"_s)) {
            sheet.page.paper = paperCode(page.value(u"paper"_s).toString());
            if (sheet.page.paper < 0)
                malformed(path, where + u"的紙張大小不正確"_s);
        }
        const QJsonObject margins = page.value(u"margins"_s).toObject();
        // Each side is optional by itself; -1 marks one that was not given, which keeps its
        // default margin.
        sheet.page.left = margins.value(u"left"_s).toDouble(-1);
        sheet.page.right = margins.value(u"right"_s).toDouble(-1);
        sheet.page.top = margins.value(u"top"_s).toDouble(-1);
        sheet.page.bottom = margins.value(u"bottom"_s).toDouble(-1);
        sheet.page.header = page.value(u"header"_s).toString();
        sheet.page.footer = page.value(u"footer"_s).toString();
        const QJsonArray repeat = page.value(u"repeatRows"_s).toArray();
        if (!repeat.isEmpty()) {
            // One number alone repeats that single row: [ 2 ] becomes 2 to 2. toInt() gives 0 for
            // an entry that is no whole number, and the test below then rejects it.
            sheet.page.repeatFirst = repeat.at(0).toInt();
            sheet.page.repeatLast = repeat.size() > 1 ? repeat.at(1).toInt() : repeat.at(0).toInt();
            if (sheet.page.repeatFirst < 1 || sheet.page.repeatLast < sheet.page.repeatFirst)
                malformed(path, where + u"的標題列範圍不正確"_s);
        }
        d.sheets.push_back(std::move(sheet));
    }
    return wb;
}

// ---------------------------------------------------------------------------------------------
// Sheets and cells

QString Workbook::templateName() const
{
    return d->templateName;
}

// The stem that saveToOutput() builds its file name on: the name set by the caller, else the
// template's, else a general word.
QString Workbook::outputName() const
{
    if (!d->outputName.isEmpty())
        return d->outputName;
    return d->templateName.isEmpty() ? u"workbook"_s : d->templateName;
}

void Workbook::setOutputName(const QString &name)
{
    d->outputName = name;
}

QString Workbook::fontName() const
{
    return d->fontName;
}

double Workbook::fontSize() const
{
    return d->fontSize;
}

QStringList Workbook::sheetNames() const
{
    QStringList names;
    for (const Sheet &s : d->sheets)
        names.append(s.name);
    return names;
}

// Checks everything before changing the name, so a refused rename leaves the workbook as it was.
void Workbook::renameSheet(const QString &from, const QString &to)
{
    const int i = d->sheetIndex(from);
    if (i < 0)
        throw Error(Error::Missing, d->describe() + u" 沒有工作表 "_s + from);
    if (!validSheetName(to))
        throw Error(Error::BadValue,
                    u"工作表名稱「"_s + to + u"」不能使用：最多 31 個字，不可含 [ ] : * ? / \\"_s);
    // Finding the sheet itself is no conflict, which allows a rename that changes only the case,
    // such as "list" to "List".
    const int other = d->sheetIndex(to);
    if (other >= 0 && other != i)
        throw Error(Error::BadValue, u"工作表名稱「"_s + to + u"」已經有了"_s);
    d->sheets[size_t(i)].name = to;
}

// Makes the named sheet the target of the calls that take no sheet name. When the name isn't found
// it throws, and the earlier choice stays.
void Workbook::selectSheet(const QString &name)
{
    const int i = d->sheetIndex(name);
    if (i < 0)
        throw Error(Error::Missing, d->describe() + u" 沒有工作表 "_s + name);
    d->active = i;
}

QString Workbook::activeSheet() const
{
    return d->sheet().name;
}

// Replaces the content and keeps the cell's style. The length is tested before the cell is
// fetched, so refused text doesn't enlarge the sheet. 32767 is the most characters a spreadsheet
// cell can hold.
void Workbook::setText(int row, int col, const QString &text)
{
    if (text.size() > 32767)
        throw Error(Error::BadValue,
                    u"第 %1 列第 %2 欄的文字超過試算表儲存格的 32767 字"_s.arg(row).arg(col));
    Cell &c = d->writable(row, col);
    c.kind = Cell::Text;
    c.text = text;
}

void Workbook::setNumber(int row, int col, double value)
{
    // Infinity and NaN have no form as a cell number in .xlsx, so they are refused here, where row
    // and column can still be named.
    if (!std::isfinite(value))
        throw Error(Error::BadValue, u"第 %1 列第 %2 欄的數值不正確"_s.arg(row).arg(col));
    Cell &c = d->writable(row, col);
    c.kind = Cell::Number;
    c.number = value;
    c.text.clear();
}

// Takes the formula in R1C1 form but stores it in A1 form, worked out for this cell; cell()
// therefore returns the A1 text. The conversion comes first, so a reference outside the sheet
// throws before the cell is touched.
void Workbook::setFormulaR1C1(int row, int col, const QString &formula)
{
    const QString a1 = r1c1ToA1(formula, row, col);
    Cell &c = d->writable(row, col);
    c.kind = Cell::Formula;
    c.text = a1;
}

// Adds the rule to whatever style each cell already has, keeping its font and alignment. Cells
// that don't exist yet are created, so the line runs unbroken across columns without a value.
void Workbook::topBorder(int row, int firstCol, int lastCol)
{
    for (int col = firstCol; col <= lastCol; ++col) {
        Cell &c = d->writable(row, col);
        // Copied rather than referenced: styleIndex() may add to the styles vector and move its
        // elements.
        CellStyle s = d->styles[c.style];
        s.topBorder = true;
        c.style = d->styleIndex(s);
    }
}

double Workbook::fitWidth(const QString &text, double pointSize)
{
    // Column widths count the width of a digit of the default font (about 7 pixels); a Big5
    // half-width character of a Ming face at p points is 2p/3 pixels wide, a Chinese one twice
    // that. The one character more keeps the text off the cell's edges.
    return widthForBytes(Big5::width(text), pointSize);
}

// Width for a count of half-width characters. One is 2p/3 pixels wide and a width unit is 7
// pixels, which gives p / 10.5 units each. Ten characters at 12 points need 10 * 12 / 10.5 + 1,
// about 12.4. Nothing to show gives 0, which autoFit() reads as "leave the column alone".
double Workbook::widthForBytes(int bytes, double pointSize)
{
    return bytes == 0 ? 0 : bytes * pointSize / 10.5 + 1.0;
}

namespace {

// The characters a number takes as the spreadsheet shows it (15 significant digits); an
// export of 100,000 rows measures a million of them, so no QString is made for each.
int numberWidth(double value)
{
    // The longest result, with sign, 15 digits, decimal point and exponent or leading zeros, fits
    // well within 32 characters. 87.5 counts as 4.
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return res.ec == std::errc() ? int(res.ptr - buf) : 15;
}

} // namespace

// Sets each column from firstCol to lastCol of the active sheet to its widest text or number. Call
// it after the cells are filled, as it measures what is there at that moment. firstCol must be at
// least 1, since col - 1 is used as an index.
void Workbook::autoFit(int firstCol, int lastCol)
{
    Sheet &sheet = d->sheet();
    // Columns of a long export repeat the same texts; each is measured once.
    QHash<QString, int> measured;
    // Plain ASCII text takes one half-width unit per character, so its length is the answer and
    // neither the hash nor Big5 is needed. Other text is measured once and remembered.
    auto big5Width = [&measured](const QString &text) {
        bool ascii = true;
        for (QChar ch : text) {
            if (ch.unicode() >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (ascii)
            return int(text.size());
        auto it = measured.constFind(text);
        if (it == measured.constEnd())
            it = measured.insert(text, Big5::width(text));
        return it.value();
    };
    // One entry per column, the first belonging to firstCol. The max() keeps a reversed range from
    // turning into a huge unsigned size.
    std::vector<double> widest(size_t(std::max(0, lastCol - firstCol + 1)), 0.0);
    // Merged headings span several columns; they would widen their first one needlessly, and
    // the spreadsheet's own auto-fit leaves them out too.
    QSet<QPair<int, int>> merged;
    for (const Merge &m : sheet.merges) {
        // Merges within one column are still measured, since their text has just that column's
        // width to fit in.
        if (m.lastCol > m.firstCol)
            merged.insert({m.firstRow, m.firstCol});
    }
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto &row = sheet.rows[r];
        // Stops at the end of the stored row, because rows differ in length.
        for (int col = firstCol; col <= lastCol && col <= int(row.size()); ++col) {
            if (!merged.isEmpty() && merged.contains({int(r) + 1, col}))
                continue;
            const Cell &c = row[size_t(col - 1)];
            int bytes;
            if (c.kind == Cell::Text)
                bytes = big5Width(c.text);
            else if (c.kind == Cell::Number)
                bytes = numberWidth(c.number);
            else
                continue;
            // The style's own size counts before the workbook's, so a large heading widens its
            // column accordingly; bold text is reckoned a tenth wider.
            const CellStyle &s = d->styles[c.style];
            double w = widthForBytes(bytes, s.size > 0 ? s.size : d->fontSize);
            if (s.bold)
                w *= 1.1;
            widest[size_t(col - firstCol)] = std::max(widest[size_t(col - firstCol)], w);
        }
    }
    for (int col = firstCol; col <= lastCol; ++col) {
        const double w = widest[size_t(col - firstCol)];
        // A column in which nothing was measured keeps the width it had, for example from the
        // template. 255 is the largest width a column may have.
        if (w > 0)
            sheet.widths[col] = std::min(255.0, w);
    }
}

void Workbook::setColumnWidth(int col, double width)
{
    if (col < 1 || col > kMaxCols || width < 0 || width > 255)
        throw Error(Error::BadValue, u"第 %1 欄的欄寬不正確"_s.arg(col));
    d->sheet().widths[col] = width;
}

namespace {

// Reads a cell without creating it. A position outside the stored area and an Empty cell both give
// an invalid QVariant, whereas text that was set to an empty string gives a valid one.
QVariant cellValue(const Sheet &sheet, int row, int col)
{
    const Cell *c = sheet.find(row, col);
    if (!c)
        return {};
    switch (c->kind) {
    case Cell::Text:
    case Cell::Formula:
        return c->text;
    case Cell::Number:
        return c->number;
    case Cell::Empty:
        break;
    }
    return {};
}

} // namespace

QVariant Workbook::cell(int row, int col) const
{
    return cellValue(d->sheet(), row, col);
}

QVariant Workbook::cell(const QString &sheet, int row, int col) const
{
    const int i = d->sheetIndex(sheet);
    if (i < 0)
        throw Error(Error::Missing, d->describe() + u" 沒有工作表 "_s + sheet);
    return cellValue(d->sheets[size_t(i)], row, col);
}

// Searches upwards from the last stored row for one that holds a value. Cells with formatting
// alone don't count, so a template's prepared but empty rows are ignored; 0 means that the sheet
// has no values.
int Workbook::lastRow() const
{
    const auto &rows = d->sheet().rows;
    for (int r = int(rows.size()); r >= 1; --r) {
        for (const Cell &c : rows[size_t(r - 1)]) {
            if (c.kind != Cell::Empty)
                return r;
        }
    }
    return 0;
}

double Workbook::columnWidth(int col) const
{
    const auto &w = d->sheet().widths;
    const auto it = w.find(col);
    return it == w.end() ? 8.43 : it->second; // the spreadsheet's default width
}

bool Workbook::hasTopBorder(int row, int col) const
{
    const Cell *c = d->sheet().find(row, col);
    return c && d->styles[c->style].topBorder;
}

// ---------------------------------------------------------------------------------------------
// Pages laid out by the caller

void Workbook::addPageBreak(int row)
{
    // The spreadsheet formats hold at most 1023 manual breaks on a sheet.
    std::vector<int> &breaks = d->sheet().breaks;
    if (row < 2 || row > kMaxRows)
        throw Error(Error::BadValue, u"分頁位置超出工作表範圍：第 %1 列"_s.arg(row));
    // The list stays ascending and without duplicates. The test for an existing break precedes the
    // one for the limit, so repeating a break is harmless even on a sheet that already has 1023.
    const auto at = std::lower_bound(breaks.begin(), breaks.end(), row);
    if (at != breaks.end() && *at == row)
        return;
    if (breaks.size() >= 1023)
        throw Error(Error::BadValue, u"工作表的分頁超過 1023 頁"_s);
    breaks.insert(at, row);
}

QList<int> Workbook::pageBreaks() const
{
    const std::vector<int> &breaks = d->sheet().breaks;
    return QList<int>(breaks.begin(), breaks.end());
}

// Repeats a block of rows further on the active sheet, with heights, values, styles and merges.
// Page breaks aren't copied; the caller adds those. copyRows(1, 3, 11) puts rows 1 to 3 at 11 to
// 13.
void Workbook::copyRows(int firstRow, int lastRow, int toRow)
{
    if (firstRow < 1 || lastRow < firstRow || toRow < 1 || toRow + (lastRow - firstRow) > kMaxRows)
        throw Error(Error::BadValue, u"複製的列超出工作表範圍：第 %1 列"_s.arg(toRow));
    Sheet &sheet = d->sheet();
    for (int r = firstRow; r <= lastRow; ++r) {
        const int target = toRow + (r - firstRow);
        const auto h = sheet.heights.find(r);
        // A source row without a height of its own leaves the target's height unchanged.
        if (h != sheet.heights.end())
            sheet.heights[target] = h->second;
        if (r > int(sheet.rows.size()))
            continue;
        // A copy is needed: at() below may enlarge the rows vector, which would invalidate a
        // reference to the source row.
        const std::vector<Cell> cells = sheet.rows[size_t(r - 1)];
        for (size_t c = 0; c < cells.size(); ++c) {
            // Cells with neither value nor style are skipped, so what the target holds in those
            // places remains.
            if (cells[c].kind != Cell::Empty || cells[c].style != 0)
                sheet.at(target, int(c) + 1) = cells[c];
        }
    }
    // The loop appends to sheet.merges, so it runs over a copy; otherwise it would iterate over a
    // list that changes beneath it.
    const QList<Merge> merges = sheet.merges;
    for (const Merge &m : merges) {
        // Only merges wholly inside the block are repeated. When rows 1 to 3 go to row 11 the
        // offset is 10, so A2:F2 is repeated as A12:F12.
        if (m.firstRow >= firstRow && m.lastRow <= lastRow) {
            Merge moved = m;
            moved.firstRow += toRow - firstRow;
            moved.lastRow += toRow - firstRow;
            sheet.merges.append(moved);
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Writing

namespace {

// Turns an Impl into one .xlsx file through libxlsxwriter. Construct it, call write() once and let
// it go. It keeps a reference to the Impl, which must outlive it.
class XlsxWriter
{
public:
    // path is the file written; messages name shownAs, the file the user asked for (the
    // writer works on a temporary name beside it).
    XlsxWriter(const Workbook::Impl &wb, const QString &path, const QString &shownAs)
        : m_wb(wb), m_path(shownAs)
    {
        lxw_workbook_options options{};
        // Rows go out in order from the model, so the writer need not hold them all again.
        options.constant_memory = canStream() ? LXW_TRUE : LXW_FALSE;
        // The writer's temporary files go into the folder of the workbook itself. The encoded name
        // is a member so that the pointer handed over in options stays valid.
        m_tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
        options.tmpdir = m_tmpdir.data();
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            fail(u"無法建立檔案"_s);
    }
    ~XlsxWriter()
    {
        if (m_book) // an error path: close to free it, the partial file is removed by the caller
            workbook_close(m_book);
    }

    void write()
    {
        for (const Sheet &sheet : m_wb.sheets)
            writeSheet(sheet);
        // Closing is what assembles the file, so a full disk may show up only now; the result has
        // to be checked before the workbook counts as written.
        const lxw_error err = workbook_close(m_book);
        // workbook_close() frees the workbook even when it reports an error. Clearing the pointer
        // before fail() can throw keeps the destructor from closing it a second time.
        m_book = nullptr;
        if (err != LXW_NO_ERROR)
            fail(reason(err));
    }

private:
    // Merges over several rows need cells behind the current row, which streaming cannot do.
    bool canStream() const
    {
        // Streaming is a setting of the whole workbook, so a single merge such as A1:A2 on one
        // sheet turns it off for all of them, while A1:F1 doesn't.
        for (const Sheet &s : m_wb.sheets) {
            for (const Merge &m : s.merges) {
                if (m.lastRow != m.firstRow)
                    return false;
            }
        }
        return true;
    }

    [[noreturn]] void fail(const QString &why) const
    {
        throw Error(Error::WriteFailed, u"無法寫入試算表 "_s + m_path + u"："_s + why);
    }

    void check(lxw_error err) const
    {
        if (err != LXW_NO_ERROR)
            fail(reason(err));
    }

    // The writer's own texts are English; the user is told in Chinese.
    static QString reason(lxw_error err)
    {
        switch (err) {
        case LXW_ERROR_MEMORY_MALLOC_FAILED:
            return u"記憶體不足"_s;
        case LXW_ERROR_CREATING_XLSX_FILE:
        case LXW_ERROR_CREATING_TMPFILE:
            return u"無法建立檔案"_s;
        case LXW_ERROR_READING_TMPFILE:
        case LXW_ERROR_ZIP_FILE_OPERATION:
        case LXW_ERROR_ZIP_FILE_ADD:
        case LXW_ERROR_ZIP_CLOSE:
            return u"磁碟已滿或無法寫入"_s;
        case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED:
            return u"儲存格的文字超過 32767 字"_s;
        case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE:
            return u"儲存格超出工作表的範圍"_s;
        default:
            return u"試算表寫入錯誤（代碼 %1）"_s.arg(int(err));
        }
    }

    // Gives the writer's format for a style index, creating it on first use. m_fontName must be
    // set before the first call, as writeSheet() does. The formats belong to the workbook and are
    // freed when it closes.
    lxw_format *format(quint16 style)
    {
        auto it = m_formats.find(style);
        if (it != m_formats.end())
            return it->second;
        const CellStyle &s = m_wb.styles[style];
        lxw_format *f = workbook_add_format(m_book);
        format_set_font_name(f, m_fontName.constData());
        format_set_font_size(f, s.size > 0 ? s.size : m_wb.fontSize);
        if (s.bold)
            format_set_bold(f);
        if (s.align == 1)
            format_set_align(f, LXW_ALIGN_LEFT);
        else if (s.align == 2)
            format_set_align(f, LXW_ALIGN_CENTER);
        else if (s.align == 3)
            format_set_align(f, LXW_ALIGN_RIGHT);
        // A cell with an alignment of its own is also centred vertically; cells with general
        // alignment keep the default position.
        if (s.align != 0)
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        // A thin continuous rule above a sum: the line a total row is drawn with.
        if (s.topBorder)
            format_set_top(f, LXW_BORDER_THIN);
        m_formats.emplace(style, f);
        return f;
    }

    void writeSheet(const Sheet &sheet)
    {
        m_formats.clear(); // formats belong to the workbook, but the cache is cheap to refill
        m_fontName = m_wb.fontName.toUtf8();
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(m_book, name.constData());
        if (!ws)
            fail(u"工作表名稱 "_s + sheet.name + u" 不能使用"_s);
        lxw_format *plain = format(0);
        for (const auto &[col, width] : sheet.widths)
            check(worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr));
        const PageSetup &p = sheet.page;
        if (p.landscape)
            worksheet_set_landscape(ws);
        if (p.paper > 0)
            worksheet_set_paper(ws, uint8_t(p.paper));
        // The margins are held in millimetres and the writer expects inches: 25.4 mm become 1.0. A
        // negative value tells it to keep its default for that side.
        auto inch = [](double mm) { return mm < 0 ? -1.0 : mm / 25.4; };
        if (p.left >= 0 || p.right >= 0 || p.top >= 0 || p.bottom >= 0)
            worksheet_set_margins(ws, inch(p.left), inch(p.right), inch(p.top), inch(p.bottom));
        if (!p.header.isEmpty())
            check(worksheet_set_header(ws, p.header.toUtf8().constData()));
        if (!p.footer.isEmpty())
            check(worksheet_set_footer(ws, p.footer.toUtf8().constData()));
        if (p.repeatFirst > 0)
            check(worksheet_repeat_rows(ws, lxw_row_t(p.repeatFirst - 1),
                                        lxw_row_t(p.repeatLast - 1)));
        if (!sheet.breaks.empty()) {
            // The writer's list ends with a 0 and takes the row below the break, counted from 0.
            std::vector<lxw_row_t> breaks;
            for (int row : sheet.breaks)
                breaks.push_back(lxw_row_t(row - 1));
            breaks.push_back(0);
            check(worksheet_set_h_pagebreaks(ws, breaks.data()));
        }

        // A row may have a height and no cells, so the count goes up to the further of the two.
        // The map is sorted, so its last key is the lowest row with a height.
        const int rowCount = std::max(int(sheet.rows.size()),
                                      sheet.heights.empty() ? 0 : sheet.heights.rbegin()->first);
        QByteArray utf8;
        for (int r = 1; r <= rowCount; ++r) {
            const lxw_row_t row = lxw_row_t(r - 1);
            const auto h = sheet.heights.find(r);
            // In streaming mode a row is flushed once a later one begins, so its height has to be
            // set in the same turn as its cells.
            if (h != sheet.heights.end())
                check(worksheet_set_row(ws, row, h->second, nullptr));
            if (r > int(sheet.rows.size()))
                continue;
            const auto &cells = sheet.rows[size_t(r - 1)];
            for (size_t c = 0; c < cells.size(); ++c) {
                const Cell &cell = cells[c];
                const lxw_col_t col = lxw_col_t(c);
                lxw_format *f = cell.style == 0 ? plain : format(cell.style);
                switch (cell.kind) {
                case Cell::Empty:
                    // A blank is written for the sake of its format, such as the rule above a
                    // total in a column without a sum.
                    if (cell.style != 0)
                        check(worksheet_write_blank(ws, row, col, f));
                    break;
                case Cell::Text:
                    utf8 = cell.text.toUtf8();
                    check(worksheet_write_string(ws, row, col, utf8.constData(), f));
                    break;
                case Cell::Number:
                    check(worksheet_write_number(ws, row, col, cell.number, f));
                    break;
                case Cell::Formula:
                    utf8 = cell.text.toUtf8();
                    check(worksheet_write_formula_num(ws, row, col, utf8.constData(), f,
                                                      cachedValue(sheet, cell.text, 0)));
                    break;
                }
            }
            // Merges follow the row's cells because writing a merge fills its area again, which
            // would otherwise be overwritten by the plain cells.
            for (const Merge &m : sheet.merges) {
                if (m.firstRow == r)
                    writeMerge(ws, sheet, m);
            }
        }
    }

    // Spreadsheet programs that do not recalculate on opening (LibreOffice by default) show
    // the value stored with a formula, so sums are worked out here; other formulas are left
    // to the program (0 until it recalculates).
    static double cachedValue(const Sheet &sheet, const QString &formula, int depth)
    {
        static const QRegularExpression sum(u"^=SUM\\((.*)\\)$"_s,
                                            QRegularExpression::CaseInsensitiveOption);
        // The pattern also takes in "=SUM(A1)+SUM(B1)", but what it captures, "A1)+SUM(B1", is no
        // range, so such a formula ends with 0 below. The depth limit stops formulas that refer to
        // each other in a circle.
        const auto m = sum.match(formula.trimmed());
        if (!m.hasMatch() || depth > 8)
            return 0;
        double total = 0;
        for (const QString &arg : m.captured(1).split(u',')) {
            Merge r;
            // Each argument is brought into the form that parseA1Range() reads: "$B$5" becomes
            // "B5" and then "B5:B5".
            QString a = arg.trimmed().remove(u'$');
            if (!a.contains(u':'))
                a = a + u':' + a;
            if (!parseA1Range(a, &r))
                return 0;
            // Ends at the last stored row, so a sum over a very long range costs no more than the
            // rows in use.
            for (int row = r.firstRow; row <= r.lastRow && row <= int(sheet.rows.size()); ++row) {
                for (int col = r.firstCol; col <= r.lastCol; ++col) {
                    const Cell *c = sheet.find(row, col);
                    if (c && c->kind == Cell::Number)
                        total += c->number;
                    else if (c && c->kind == Cell::Formula)
                        total += cachedValue(sheet, c->text, depth + 1);
                }
            }
        }
        return total;
    }

    // The merge writes its first cell again with the value the model holds there.
    void writeMerge(lxw_worksheet *ws, const Sheet &sheet, const Merge &m)
    {
        // The first cell may not exist when the merge covers an untouched area; it is then written
        // empty in the plain style.
        const Cell *first = sheet.find(m.firstRow, m.firstCol);
        lxw_format *f = format(first ? first->style : 0);
        const lxw_row_t r0 = lxw_row_t(m.firstRow - 1), r1 = lxw_row_t(m.lastRow - 1);
        const lxw_col_t c0 = lxw_col_t(m.firstCol - 1), c1 = lxw_col_t(m.lastCol - 1);
        const QByteArray text =
            first && first->kind == Cell::Text ? first->text.toUtf8() : QByteArray();
        // The merge call accepts text only. For a number or formula the area is merged with empty
        // text first, and the value is then written over its first cell, which keeps it a real
        // number or formula.
        check(worksheet_merge_range(ws, r0, c0, r1, c1, text.constData(), f));
        if (first && first->kind == Cell::Number)
            check(worksheet_write_number(ws, r0, c0, first->number, f));
        else if (first && first->kind == Cell::Formula)
            check(worksheet_write_formula_num(ws, r0, c0, first->text.toUtf8().constData(), f,
                                              cachedValue(sheet, first->text, 0)));
    }

    const Workbook::Impl &m_wb;
    // The name shown in messages, not the temporary one being written.
    QString m_path;
    QByteArray m_tmpdir;
    QByteArray m_fontName;
    lxw_workbook *m_book = nullptr;
    std::map<quint16, lxw_format *> m_formats;
};

// A name beside the target, so the final rename stays on one file system.
QString temporaryBeside(const QString &target)
{
    QTemporaryFile tmp(QFileInfo(target).absolutePath() + u"/.dorvane-XXXXXX.xlsx"_s);
    // Without this the file would vanish when tmp goes out of scope at the end of the function.
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw Error(
            Error::WriteFailed,
            u"無法寫入試算表 "_s + target + u"："_s +
                (QFileInfo(target).absoluteDir().exists() ? u"無法建立檔案"_s : u"資料夾不存在"_s));
    const QString name = tmp.fileName();
    tmp.close();
    return name;
}

} // namespace

// Writes the workbook to path and either leaves a finished file there or throws with the file
// removed. shownAs serves for messages alone.
void Workbook::writeFile(const QString &path, const QString &shownAs) const
{
    try {
        XlsxWriter writer(*d, path, shownAs);
        writer.write();
    } catch (...) {
        // By now the writer has been destroyed and has closed the file, so it can also be removed
        // on systems that refuse to delete an open one.
        QFile::remove(path);
        throw;
    }
    // The temporary it was written into is private (0600); the workbook is the user's, readable
    // like the tables beside it.
    Files::setUsualPermissions(path);
}

// Writes to a temporary file first and puts it in place at the end, so an error while writing
// leaves an existing workbook at path untouched.
void Workbook::save(const QString &path) const
{
    const QString tmp = temporaryBeside(path);
    writeFile(tmp, path);
    // rename() replaces the old file in one step where the system allows it.
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        // Reached where rename() doesn't replace an existing file: the old one is removed first
        // and the new one then takes its name. If either step fails, the temporary file is cleaned
        // up and the message depends on whether the old file is still there.
        if (!QFile::remove(path) || !QFile::rename(tmp, path)) {
            QFile::remove(tmp);
            throw Error(Error::WriteFailed, u"無法寫入試算表 "_s + path +
                                                (QFile::exists(path) ? u"：無法取代原有的檔案"_s
                                                                     : u"：無法建立檔案"_s));
        }
    }
}

// Saves under a new name in the folder "output" below appDir, creating it if needed, and returns
// the full path that was used.
QString Workbook::saveToOutput(const QString &appDir) const
{
    const QString dir = QDir(appDir).filePath(u"output"_s);
    if (!QDir().mkpath(dir))
        throw Error(Error::WriteFailed, u"無法建立資料夾 "_s + dir);
    // Name and time to the second. Two workbooks of the same name saved within one second would
    // clash, which the numbered suffixes below resolve.
    const QString stem = QDir(dir).filePath(
        outputName() + u"_"_s + QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s));
    const QString tmp = temporaryBeside(stem + u".xlsx"_s);
    writeFile(tmp, stem + u".xlsx"_s);
    // QFile::rename never replaces an existing file, so a workbook already there is kept and
    // the next free suffix taken.
    for (int n = 1; n < 1000; ++n) {
        // The first attempt has no suffix; the following ones are -2, -3 and so on up to -999.
        const QString target = n == 1 ? stem + u".xlsx"_s : stem + u"-%1.xlsx"_s.arg(n);
        if (QFile::exists(target))
            continue;
        // A failed rename also moves on to the next number, which covers a file that appeared
        // after the exists() test.
        if (QFile::rename(tmp, target))
            return target;
    }
    QFile::remove(tmp);
    throw Error(Error::WriteFailed, u"無法寫入試算表 "_s + stem + u".xlsx"_s);
}

// ---------------------------------------------------------------------------------------------
// Formulas

QString columnLetters(int col)
{
    QString s;
    while (col > 0) {
        const int rem = (col - 1) % 26;
        s.prepend(QChar(u'A' + rem));
        col = (col - 1) / 26;
    }
    return s;
}

// Rewrites the references of a formula for the cell at row and col and copies the rest unchanged.
// In row 5, column 2, "=R[-1]C*R1C3" becomes "=B4*$C$1": offsets are counted from the cell, and
// plain numbers become absolute references with $.
QString r1c1ToA1(const QString &formula, int row, int col)
{
    // A reference is R and/or C, each followed by [offset] (relative) or a number (absolute);
    // a lone R or C is the formula cell's own row or column. Letters or digits around it make it
    // part of a name (ROUND, RC2X), which is left alone, as are quoted strings.
    static const QRegularExpression ref(
        u"(?<![A-Za-z0-9_.$])(?:R(?:\\[(-?\\d+)\\]|(\\d+))?C(?:\\[(-?\\d+)\\]|(\\d+))?|"
        u"R(?:\\[(-?\\d+)\\]|(\\d+))|C(?:\\[(-?\\d+)\\]|(\\d+)))(?![A-Za-z0-9_(!])"_s,
        QRegularExpression::CaseInsensitiveOption);
    // Throws, so the lambdas below return only positions that exist on a sheet.
    auto outOfRange = [&] {
        throw Error(Error::BadValue,
                    u"公式 "_s + formula +
                        u" 在第 %1 列第 %2 欄參照到工作表範圍之外"_s.arg(row).arg(col));
    };
    // For a formula in row 10, an offset of -3 gives "7", the absolute number 5 gives "$5", and
    // with neither the result is the cell's own row, "10".
    auto rowPart = [&](const QString &rel, const QString &abs, bool present) -> QString {
        if (!abs.isEmpty()) {
            const int r = abs.toInt();
            if (r < 1 || r > kMaxRows)
                outOfRange();
            return u"$"_s + QString::number(r);
        }
        const int r = row + (present && !rel.isEmpty() ? rel.toInt() : 0);
        if (r < 1 || r > kMaxRows)
            outOfRange();
        return QString::number(r);
    };
    // The same for columns, with letters: from column 2 an offset of 2 gives "D", and the absolute
    // number 3 gives "$C".
    auto colPart = [&](const QString &rel, const QString &abs, bool present) -> QString {
        if (!abs.isEmpty()) {
            const int c = abs.toInt();
            if (c < 1 || c > kMaxCols)
                outOfRange();
            return u"$"_s + columnLetters(c);
        }
        const int c = col + (present && !rel.isEmpty() ? rel.toInt() : 0);
        if (c < 1 || c > kMaxCols)
            outOfRange();
        return columnLetters(c);
    };

    QString out;
    out.reserve(formula.size());
    int i = 0;
    while (i < formula.size()) {
        if (formula.at(i) == u'"') { // copy a string literal through ("" is an escaped quote)
            int j = i + 1;
            while (j < formula.size()) {
                if (formula.at(j) == u'"') {
                    if (j + 1 < formula.size() && formula.at(j + 1) == u'"') {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // Includes the closing quote. When that is missing, j stands at the end of the
            // formula, mid() returns the remainder and the loop ends.
            out += formula.mid(i, j - i + 1);
            i = j + 1;
            continue;
        }
        // Matched at position i of the whole formula rather than on a cut-off piece, so the
        // pattern's look at the preceding character still works.
        const auto m = ref.match(formula, i, QRegularExpression::NormalMatch,
                                 QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch() && m.capturedLength() > 0) {
            // Groups 5 and 6 belong to a row without a column, 7 and 8 to a column without a row.
            // In "R1:R3" each end is handled alone, giving "$1:$3".
            if (m.capturedLength(5) || m.capturedLength(6)) { // whole row
                out += rowPart(m.captured(5), m.captured(6), true);
            } else if (m.capturedLength(7) || m.capturedLength(8)) { // whole column
                out += colPart(m.captured(7), m.captured(8), true);
            } else {
                // A1 form puts the column before the row, the reverse of R1C1, so the later groups
                // are written first.
                out += colPart(m.captured(3), m.captured(4), true);
                out += rowPart(m.captured(1), m.captured(2), true);
            }
            i += int(m.capturedLength());
            continue;
        }
        // Skip a whole name so that its inner letters are not read as references.
        if (formula.at(i).isLetterOrNumber() || formula.at(i) == u'_' || formula.at(i) == u'.') {
            // Takes the name as a whole, with dots, underscores and $ signs. The match at i has
            // already failed, so this is a function name such as SUM, a plain number or a
            // reference in A1 form.
            int j = i;
            while (j < formula.size() &&
                   (formula.at(j).isLetterOrNumber() || formula.at(j) == u'_' ||
                    formula.at(j) == u'.' || formula.at(j) == u'$'))
                ++j;
            out += formula.mid(i, j - i);
            i = j;
            continue;
        }
        out += formula.at(i);
        ++i;
    }
    return out;
}

} // namespace dorvane
