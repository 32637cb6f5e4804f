// A workbook built in memory: its sheets and cells, what the callers read back, and the column
// widths of autoFit. Templates are read in workbooktemplate.cpp, files written in
// workbookwriter.cpp, formulas turned into A1 references in r1c1.cpp.

#include "common/output/workbook_p.h"

#include "data/big5.h"
#include "data/error.h"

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
    return sheet().at(row, col);
}

QString Workbook::Impl::describe() const
{
    return templateName.isEmpty() ? u"活頁簿"_s : u"試算表範本 "_s + templateName + u".xlt"_s;
}

// ---------------------------------------------------------------------------------------------
// Construction

Workbook::Workbook() : d(std::make_unique<Impl>())
{
    d->sheets.push_back(Sheet{});
    d->sheets.back().name = u"Sheet1"_s;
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
// Sheets and cells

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

void Workbook::renameSheet(const QString &from, const QString &to)
{
    const int i = d->sheetIndex(from);
    if (i < 0)
        throw Error(Error::Missing, d->describe() + u" 沒有工作表 "_s + from);
    if (!validSheetName(to))
        throw Error(Error::BadValue,
                    u"工作表名稱「"_s + to + u"」不能使用：最多 31 個字，不可含 [ ] : * ? / \\"_s);
    const int other = d->sheetIndex(to);
    if (other >= 0 && other != i)
        throw Error(Error::BadValue, u"工作表名稱「"_s + to + u"」已經有了"_s);
    d->sheets[size_t(i)].name = to;
}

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
    if (!std::isfinite(value))
        throw Error(Error::BadValue, u"第 %1 列第 %2 欄的數值不正確"_s.arg(row).arg(col));
    Cell &c = d->writable(row, col);
    c.kind = Cell::Number;
    c.number = value;
    c.text.clear();
}

void Workbook::setFormulaR1C1(int row, int col, const QString &formula)
{
    const QString a1 = r1c1ToA1(formula, row, col);
    Cell &c = d->writable(row, col);
    c.kind = Cell::Formula;
    c.text = a1;
}

void Workbook::topBorder(int row, int firstCol, int lastCol)
{
    for (int col = firstCol; col <= lastCol; ++col) {
        Cell &c = d->writable(row, col);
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

} // namespace

void Workbook::autoFit(int firstCol, int lastCol)
{
    Sheet &sheet = d->sheet();
    // Columns of a long export repeat the same texts; each is measured once.
    QHash<QString, int> measured;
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
    std::vector<double> widest(size_t(std::max(0, lastCol - firstCol + 1)), 0.0);
    // Merged headings span several columns; they would widen their first one needlessly, and
    // the spreadsheet's own auto-fit leaves them out too.
    QSet<QPair<int, int>> merged;
    for (const Merge &m : sheet.merges) {
        if (m.lastCol > m.firstCol)
            merged.insert({m.firstRow, m.firstCol});
    }
    for (size_t r = 0; r < sheet.rows.size(); ++r) {
        const auto &row = sheet.rows[r];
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
            const CellStyle &s = d->styles[c.style];
            double w = widthForBytes(bytes, s.size > 0 ? s.size : d->fontSize);
            if (s.bold)
                w *= 1.1;
            widest[size_t(col - firstCol)] = std::max(widest[size_t(col - firstCol)], w);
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
        if (r > int(sheet.rows.size()))
            continue;
        const std::vector<Cell> cells = sheet.rows[size_t(r - 1)];
        for (size_t c = 0; c < cells.size(); ++c) {
            if (cells[c].kind != Cell::Empty || cells[c].style != 0)
                sheet.at(target, int(c) + 1) = cells[c];
        }
    }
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
