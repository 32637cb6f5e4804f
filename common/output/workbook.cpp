// A workbook built in memory: its sheets and cells, what the callers read back, and the column
// widths of autoFit. The cells are kept in workbookstore.cpp, templates read in
// workbooktemplate.cpp, files written in workbookwriter.cpp, formulas turned
// into A1 references in r1c1.cpp and worked out in workbookformula.cpp.

#include "common/output/workbook_p.h"

#include "data/big5.h"
#include "data/error.h"

#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <charconv>
#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane {

using namespace workbook;

QString workbook::defaultFontName()
{
    return u"新細明體"_s;
}

Cell &Workbook::Impl::writable(int row, int col)
{
    if (row < 1 || col < 1 || row > kMaxRows || col > kMaxCols)
        throw Error(Error::BadValue,
                    u"儲存格位置超出工作表範圍：第 %1 列第 %2 欄"_s.arg(row).arg(col));
    Sheet &s = sheet();
    if (row < s.firstRow)
        throw Error(Error::BadValue,
                    u"工作表 "_s + s.name + u" 的第 %1 列已寫入檔案，不能再寫入"_s.arg(row));
    if (stream && row > s.firstRow)
        sendRowsBefore(*this, s, row);
    return s.at(row, col);
}

QString Workbook::Impl::describe() const
{
    return templateName.isEmpty() ? u"活頁簿"_s : u"試算表範本 "_s + templateName + u".xlt"_s;
}

namespace {

// Sheets a report may ask for beyond its template's: one per school or trade of an exam area
// is a few dozen; a mistyped number must not make a million.
constexpr int kMaxSheets = 1000;

[[noreturn]] void noSheet(const Workbook::Impl &d, const QString &name)
{
    throw Error(Error::Missing, d.describe() + u" 沒有工作表 "_s + name);
}

void checkSheetName(const Workbook::Impl &d, const QString &name, int except)
{
    if (!validSheetName(name))
        throw Error(Error::BadValue, u"工作表名稱「"_s + name +
                                         u"」不能使用：最多 31 個字，不可含 [ ] : * ? / \\"_s);
    const int other = d.sheetIndex(name);
    if (other >= 0 && other != except)
        throw Error(Error::BadValue, u"工作表名稱「"_s + name + u"」已經有了"_s);
}

Sheet copyOfModel(const Workbook::Impl &d, const QString &name)
{
    Sheet s = d.model;
    s.name = name;
    s.used = false;
    s.out.reset();
    return s;
}

} // namespace

int Workbook::Impl::provideSheet(const QString &name)
{
    const int i = sheetIndex(name);
    if (i >= 0)
        return i;
    // "Sheet7" when there are three: Sheet4 to Sheet7 are made, so that the N-th sheet is
    // SheetN as in a template that had them all.
    static const QRegularExpression numbered(u"^sheet([1-9][0-9]{0,3})$"_s,
                                             QRegularExpression::CaseInsensitiveOption);
    const auto m = numbered.match(name);
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (n <= int(sheets.size()) || n > kMaxSheets)
        noSheet(*this, name);
    for (int k = int(sheets.size()) + 1; k <= n; ++k) {
        const QString next = u"Sheet%1"_s.arg(k);
        checkSheetName(*this, next, -1);
        sheets.push_back(copyOfModel(*this, next));
    }
    return int(sheets.size()) - 1;
}

// ---------------------------------------------------------------------------------------------
// Construction

Workbook::Workbook() : d(std::make_unique<Impl>())
{
    d->model.name = u"Sheet1"_s;
    d->sheets.push_back(d->model);
}

Workbook::Workbook(const Workbook &o) : d(std::make_unique<Impl>(*o.d)) {}
Workbook::Workbook(Workbook &&o) noexcept = default;
Workbook &Workbook::operator=(const Workbook &o)
{
    if (this != &o)
        d = std::make_unique<Impl>(*o.d);
    return *this;
}
Workbook &Workbook::operator=(Workbook &&o) noexcept = default;
Workbook::~Workbook() = default;

// ---------------------------------------------------------------------------------------------
// Sheets

QString Workbook::templateName() const
{
    return d->templateName;
}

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

bool Workbook::hasSheet(const QString &name) const
{
    return d->sheetIndex(name) >= 0;
}

void Workbook::renameSheet(const QString &from, const QString &to)
{
    const int i = d->sheetIndex(from);
    if (i < 0)
        noSheet(*d, from);
    checkSheetName(*d, to, i);
    if (d->sheets[size_t(i)].out)
        throw Error(Error::BadValue, u"工作表 "_s + from + u" 已寫入檔案，不能再改名"_s);
    d->sheets[size_t(i)].name = to;
}

void Workbook::selectSheet(const QString &name)
{
    d->active = d->provideSheet(name);
}

QString Workbook::activeSheet() const
{
    return d->sheet().name;
}

QString Workbook::addSheet(const QString &name)
{
    if (int(d->sheets.size()) >= kMaxSheets)
        throw Error(Error::BadValue, d->describe() + u" 的工作表已達 %1 個"_s.arg(kMaxSheets));
    const QString n = name.isEmpty() ? u"Sheet%1"_s.arg(d->sheets.size() + 1) : name;
    checkSheetName(*d, n, -1);
    d->sheets.push_back(copyOfModel(*d, n));
    return n;
}

void Workbook::removeSheet(const QString &name)
{
    const int i = d->sheetIndex(name);
    if (i < 0)
        noSheet(*d, name);
    if (d->sheets.size() == 1)
        throw Error(Error::BadValue, u"工作表 "_s + name + u" 是活頁簿僅有的工作表，不能刪除"_s);
    if (d->sheets[size_t(i)].out)
        throw Error(Error::BadValue, u"工作表 "_s + name + u" 已寫入檔案，不能刪除"_s);
    d->sheets.erase(d->sheets.begin() + i);
    if (d->active > i || (d->active == i && i > 0))
        --d->active;
}

int Workbook::removeUnusedSheets()
{
    bool anyUsed = false;
    for (const Sheet &s : d->sheets)
        anyUsed = anyUsed || s.used || s.out;
    int removed = 0;
    for (int i = int(d->sheets.size()) - 1; i >= 0; --i) {
        const Sheet &s = d->sheets[size_t(i)];
        // Nothing written anywhere: the first sheet stays, a workbook has one at least. A
        // sheet already in the file stays as well.
        if (s.used || s.out || (!anyUsed && i == 0))
            continue;
        const QString name = s.name;
        removeSheet(name);
        ++removed;
    }
    return removed;
}

// ---------------------------------------------------------------------------------------------
// Cells

void Workbook::setText(int row, int col, const QString &text)
{
    if (text.size() > 32767)
        throw Error(Error::BadValue,
                    u"第 %1 列第 %2 欄的文字超過試算表儲存格的 32767 字"_s.arg(row).arg(col));
    Cell &c = d->writable(row, col);
    Sheet &s = d->sheet();
    s.setText(c, Cell::Text, text);
    s.rowAt(row).filled = true;
    s.used = true;
}

void Workbook::setNumber(int row, int col, double value)
{
    if (!std::isfinite(value))
        throw Error(Error::BadValue, u"第 %1 列第 %2 欄的數值不正確"_s.arg(row).arg(col));
    Cell &c = d->writable(row, col);
    Sheet &s = d->sheet();
    s.setNumber(c, value);
    s.rowAt(row).filled = true;
    s.used = true;
}

void Workbook::setFormulaR1C1(int row, int col, const QString &formula)
{
    const QString a1 = r1c1ToA1(formula, row, col);
    Cell &c = d->writable(row, col);
    Sheet &s = d->sheet();
    s.setText(c, Cell::Formula, a1);
    s.rowAt(row).filled = true;
    s.used = true;
}

void Workbook::topBorder(int row, int firstCol, int lastCol)
{
    for (int col = firstCol; col <= lastCol; ++col) {
        Cell &c = d->writable(row, col);
        CellStyle s = d->styles[c.style];
        s.topBorder = true;
        c.style = d->styleIndex(s);
    }
    d->sheet().used = true;
}

double Workbook::fitWidth(const QString &text, double pointSize)
{
    // Column widths count the width of a digit of the default font (about 7 pixels); a Big5
    // half-width character of a Ming face at p points is 2p/3 pixels wide, a Chinese one twice
    // that. The one character more keeps the text off the cell's edges.
    return widthForBytes(Big5::width(text), pointSize);
}

double Workbook::widthForBytes(int bytes, double pointSize)
{
    return bytes == 0 ? 0 : bytes * pointSize / 10.5 + 1.0;
}

namespace {

// The characters a number takes as the spreadsheet shows it (15 significant digits); an
// export of 100,000 rows measures a million of them, so no QString is made for each.
int numberWidth(double value)
{
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::general, 15);
    return res.ec == std::errc() ? int(res.ptr - buf) : 15;
}

int textWidth(QStringView text)
{
    for (QChar ch : text) {
        if (ch.unicode() >= 0x80) {
            // A view of the cell's own characters: nothing is copied to measure it.
            return Big5::width(QString::fromRawData(text.data(), text.size()));
        }
    }
    return int(text.size());
}

} // namespace

bool workbook::mergedHeading(const Sheet &sheet, int row, int col)
{
    for (const Merge &m : sheet.merges) {
        if (m.firstRow == row && m.firstCol == col && m.lastCol > m.firstCol)
            return true;
    }
    return false;
}

double workbook::cellFitWidth(const Workbook::Impl &wb, const Sheet &sheet, const Cell &c)
{
    int bytes;
    if (c.kind == Cell::Text)
        bytes = textWidth(sheet.text(c));
    else if (c.kind == Cell::Number)
        bytes = numberWidth(c.number);
    else
        return 0;
    const CellStyle &s = wb.styles[c.style];
    const double w = Workbook::widthForBytes(bytes, s.size > 0 ? s.size : wb.fontSize);
    return s.bold ? w * 1.1 : w;
}

void Workbook::autoFit(int firstCol, int lastCol)
{
    Sheet &sheet = d->sheet();
    std::vector<double> widest(size_t(std::max(0, lastCol - firstCol + 1)), 0.0);
    for (int col = firstCol; col <= lastCol; ++col)
        widest[size_t(col - firstCol)] = sentWidest(sheet, col);
    // Merged headings span several columns; they would widen their first one needlessly, and
    // the spreadsheet's own auto-fit leaves them out too.
    QSet<QPair<int, int>> merged;
    for (const Merge &m : sheet.merges) {
        if (m.lastCol > m.firstCol)
            merged.insert({m.firstRow, m.firstCol});
    }
    for (int r = sheet.firstRow; r <= sheet.endRow(); ++r) {
        for (const Cell &c : sheet.row(r)->cells) {
            if (c.col < firstCol || c.col > lastCol)
                continue;
            if (!merged.isEmpty() && merged.contains({r, int(c.col)}))
                continue;
            double &w = widest[size_t(c.col - firstCol)];
            w = std::max(w, cellFitWidth(*d, sheet, c));
        }
    }
    for (int col = firstCol; col <= lastCol; ++col) {
        const double w = widest[size_t(col - firstCol)];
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

QVariant cellValue(const Sheet &sheet, int row, int col)
{
    if (const Cell *c = sheet.find(row, col)) {
        switch (c->kind) {
        case Cell::Text:
        case Cell::Formula:
            return sheet.text(*c).toString();
        case Cell::Number:
            return c->number;
        case Cell::Empty:
            break;
        }
    }
    if (const ColumnFormula *f = sheet.columnFormulaAt(row, col))
        return r1c1ToA1(f->formula, row, col);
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
        noSheet(*d, sheet);
    return cellValue(d->sheets[size_t(i)], row, col);
}

int Workbook::lastRow() const
{
    const Sheet &s = d->sheet();
    for (int r = s.endRow(); r >= s.firstRow && r > s.lastSentRow; --r) {
        if (s.row(r)->hasValue())
            return r;
    }
    return s.lastSentRow;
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

void Workbook::copyRows(int firstRow, int lastRow, int toRow)
{
    if (firstRow < 1 || lastRow < firstRow || toRow < 1 || toRow + (lastRow - firstRow) > kMaxRows)
        throw Error(Error::BadValue, u"複製的列超出工作表範圍：第 %1 列"_s.arg(toRow));
    Sheet &sheet = d->sheet();
    for (int r = firstRow; r <= lastRow; ++r) {
        const int target = toRow + (r - firstRow);
        const auto h = sheet.heights.find(r);
        if (h != sheet.heights.end())
            sheet.heights[target] = h->second;
        const RowCells *source = sheet.row(r);
        if (!source)
            continue;
        // Values first: putting into the target may move the row store under the source.
        const bool filled = source->filled;
        std::vector<std::pair<int, CellValue>> cells;
        for (const Cell &c : source->cells) {
            if (c.kind != Cell::Empty || c.style != 0)
                cells.emplace_back(int(c.col), sheet.value(r, int(c.col)));
        }
        for (const auto &[col, value] : cells)
            sheet.put(target, col, value);
        if (filled)
            sheet.rowAt(target).filled = true;
    }
    sheet.used = true;
    const QList<Merge> merges = sheet.merges;
    for (const Merge &m : merges) {
        if (m.firstRow >= firstRow && m.lastRow <= lastRow) {
            Merge moved = m;
            moved.firstRow += toRow - firstRow;
            moved.lastRow += toRow - firstRow;
            sheet.merges.append(moved);
        }
    }
}

} // namespace dorvane
