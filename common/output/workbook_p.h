#pragma once

// The workbook's model as its units share it: the cell store (workbookstore.cpp), the cells and
// sheets of workbook.cpp, the template reader of workbooktemplate.cpp, the writer of
// workbookwriter.cpp (streaming too), the formula values of workbookformula.cpp and the R1C1
// references of r1c1.cpp. Nothing outside common/output/ includes it.

#include "common/output/workbook.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <deque>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

namespace dorvane::workbook {

struct CellStyle
{
    bool bold = false;
    double size = 0; // 0: the workbook's size
    int align = 0;   // 0 general, 1 left, 2 center, 3 right
    bool topBorder = false;

    bool operator<(const CellStyle &o) const
    {
        return std::tie(bold, size, align, topBorder) <
               std::tie(o.bold, o.size, o.align, o.topBorder);
    }
};

// Where a text lies in its sheet's TextStore ({} is the empty text). Without member
// initializers, so that it can share a union with a number.
struct TextSpan
{
    quint32 offset;
    quint32 length;
};

// The texts of one sheet, one after the other in large blocks, so that a sheet of a million
// texts makes a few hundred allocations instead of a million strings. A block no cell uses any
// more (the rows of a streamed sheet once they are in the file) is given back.
class TextStore
{
public:
    TextStore() = default;
    TextStore(const TextStore &other);
    TextStore &operator=(const TextStore &other);
    TextStore(TextStore &&) noexcept = default;
    TextStore &operator=(TextStore &&) noexcept = default;

    TextSpan add(QStringView text);
    QStringView view(TextSpan span) const
    {
        if (span.length == 0)
            return {};
        return QStringView(m_blocks[span.offset / kBlock].data.get() + span.offset % kBlock,
                           qsizetype(span.length));
    }
    // Overwrites a text in its place; the new one must not be longer.
    void replace(TextSpan &span, QStringView text);
    void release(TextSpan span);

private:
    // 256 K characters (512 KB) a block; a cell's text (at most 32,767) never spans two.
    static constexpr quint32 kBlock = 1u << 18;
    struct Block
    {
        std::unique_ptr<char16_t[]> data;
        quint32 used = 0;
        quint32 live = 0; // texts in it still in use
    };
    std::vector<Block> m_blocks;
    std::vector<quint32> m_free; // blocks given back, to be used again
    quint32 m_current = 0xffffffffu;
};

// A cell in 16 bytes: its column, what it holds, its style, and the number or where its text
// (for a formula, the A1 form) lies in the sheet's TextStore.
struct Cell
{
    enum Kind : quint8 { Empty, Text, Number, Formula };
    quint16 col = 0; // from 1
    Kind kind = Empty;
    quint16 style = 0; // index into Impl::styles; 0 is the plain style
    union {
        double number = 0;
        TextSpan text;
    };
    bool hasText() const { return kind == Text || kind == Formula; }
};
static_assert(sizeof(Cell) == 16);

// A cell as a copy of it is handed around (another place, another sheet).
struct CellValue
{
    Cell::Kind kind = Cell::Empty;
    quint16 style = 0;
    double number = 0;
    QString text; // text, or the A1 formula
};

struct RowCells
{
    std::vector<Cell> cells; // in column order
    bool filled = false;     // the caller wrote a value into it (column formulas go there)

    const Cell *find(int col) const;
    Cell &at(int col); // made empty where there was none
    bool hasValue() const
    {
        for (const Cell &c : cells) {
            if (c.kind != Cell::Empty)
                return true;
        }
        return false;
    }
};

struct Merge
{
    int firstRow, firstCol, lastRow, lastCol;
};

struct PageSetup
{
    bool landscape = false;
    int paper = 0; // libxlsxwriter paper code, 0 = printer default
    double left = -1, right = -1, top = -1, bottom = -1; // mm, -1 = default
    QString header, footer;
    int repeatFirst = 0, repeatLast = 0;
};

// A formula of a template's column, written into every row the report filled from fromRow down.
struct ColumnFormula
{
    int col = 0;
    int fromRow = 0;
    QString formula;   // relative R1C1, "=IF(RC[-3]-RC[-2]=0,\"\",...)"
    QString numFormat; // the spreadsheet's number format of its cells ("0.0"), empty: General
};

struct SheetOut; // what a streamed sheet keeps of the rows sent (workbookwriter.cpp)

struct Sheet
{
    QString name;
    // Rows from firstRow on; those above went to the file (streamed) and are no longer held.
    std::deque<RowCells> rows;
    int firstRow = 1;
    int lastSentRow = 0; // the last row with a value among those sent
    TextStore texts;
    std::map<int, double> widths;  // column -> width in characters
    std::map<int, double> heights; // row -> points
    QList<Merge> merges;
    PageSetup page;
    std::vector<int> breaks; // rows that begin a page, ascending
    QList<ColumnFormula> columnFormulas;
    bool used = false;             // the caller wrote into it: removeUnusedSheets keeps it
    std::shared_ptr<SheetOut> out; // once it is in the file of a streaming workbook

    int endRow() const { return firstRow - 1 + int(rows.size()); } // last row held, or sent
    const RowCells *row(int r) const
    {
        if (r < firstRow || r > endRow())
            return nullptr;
        return &rows[size_t(r - firstRow)];
    }
    RowCells &rowAt(int r); // r >= firstRow
    const Cell *find(int r, int c) const
    {
        const RowCells *cells = row(r);
        return cells ? cells->find(c) : nullptr;
    }
    Cell &at(int r, int c) { return rowAt(r).at(c); }
    QStringView text(const Cell &c) const { return texts.view(c.text); }

    void setText(Cell &c, Cell::Kind kind, QStringView text);
    void setNumber(Cell &c, double value);
    CellValue value(int r, int c) const;
    void put(int r, int c, const CellValue &v);
    // The column formula that applies at the place (its row filled, no value of its own).
    const ColumnFormula *columnFormulaAt(int r, int c) const;
    // Rows above r are in the file: their cells go.
    void dropRowsBefore(int r);
};

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// The cells' font where a template names none (workbook.cpp).
QString defaultFontName();

// "A1:F2" -> rows and columns from 1; false when it is no range (r1c1.cpp).
bool parseA1Range(const QString &text, Merge *m);
// A name a spreadsheet program takes for a sheet (workbooktemplate.cpp).
bool validSheetName(const QString &name);
// A heading merged over several columns starts at the place: autoFit leaves it out, as the
// spreadsheet's own auto-fit does (workbook.cpp).
bool mergedHeading(const Sheet &sheet, int row, int col);

// ---------------------------------------------------------------------------------------------
// Formula values (workbookformula.cpp)

struct Value
{
    enum Kind : quint8 { Blank, Number, Text, Bool, Error, Unknown };
    Kind kind = Blank;
    double number = 0; // also a Bool's 1 or 0
    QString text;      // a Text, or an Error's "#DIV/0!"

    static Value num(double v) { return {Number, v, {}}; }
    static Value unknown() { return {Unknown, 0, {}}; }
};

// The cells a formula reads. A source answers Unknown where it cannot tell (a text of a
// streamed sheet's row no longer held, a reference into another sheet).
class CellSource
{
public:
    virtual ~CellSource() = default;
    virtual Value value(int row, int col) = 0;
    // SUM over the range: the numbers in it, formulas' numbers included, text and blanks left
    // out; an Error in it is the result.
    virtual Value sum(int firstRow, int firstCol, int lastRow, int lastCol) = 0;
};

// The value of an A1 formula ("=IF(D4-E4=0,\"\",ROUND(F4/(D4-E4)*100,1))") as a spreadsheet
// program computes it: numbers, texts, cell references, + - * / ^ &, comparisons, IF, ROUND,
// SUM. Anything else is Unknown.
Value evaluateFormula(QStringView a1, CellSource &source);
// Empty when the formula reads as one; else what is wrong with it (for template checks).
QString formulaProblem(QStringView formula);

// A sheet's values: its cells, its column formulas, and for a streamed sheet what it kept of
// the rows sent. Formula values are worked out once.
class SheetValues : public CellSource
{
public:
    explicit SheetValues(const Sheet &sheet) : m_sheet(sheet) {}
    Value value(int row, int col) override;
    Value sum(int firstRow, int firstCol, int lastRow, int lastCol) override;
    // The value stored with the formula at the place: the cell's own, or its column's.
    Value formulaValue(int row, int col, QStringView a1);

private:
    const Sheet &m_sheet;
    std::map<std::pair<int, int>, Value> m_known;
    std::vector<std::pair<int, int>> m_busy; // formulas being worked out (circular ones)
};

// Sends the sheet's rows above `row` into the file of a streaming workbook (workbookwriter.cpp).
// A sheet begins in the file with its first row sent, and those before it with it.
void sendRowsBefore(Workbook::Impl &wb, Sheet &sheet, int row);

// What a streamed sheet kept of its rows sent (workbookwriter.cpp): the numbers of each column,
// and the widest value for autoFit.
Value sentValue(const Sheet &sheet, int row, int col);
Value sentSum(const Sheet &sheet, int firstRow, int firstCol, int lastRow, int lastCol);
double sentWidest(const Sheet &sheet, int col); // 0 when none

// The width autoFit gives a value of the cell (0 when it is no text or number).
double cellFitWidth(const Workbook::Impl &wb, const Sheet &sheet, const Cell &cell);

} // namespace dorvane::workbook

namespace dorvane {

namespace workbook {
class Stream; // a workbook's file while it streams (workbookwriter.cpp)
}

struct Workbook::Impl
{
    Impl();
    Impl(const Impl &other); // throws Error(Other) for a workbook that streams
    ~Impl();

    QString templateName;
    QString outputName;
    QString fontName = workbook::defaultFontName();
    double fontSize = 12;
    std::vector<workbook::Sheet> sheets;
    // The template's first sheet as read: the sheets asked for beyond the template's are
    // copies of it.
    workbook::Sheet model;
    int active = 0;
    std::vector<workbook::CellStyle> styles{workbook::CellStyle{}};
    std::unique_ptr<workbook::Stream> stream;

    workbook::Sheet &sheet() { return sheets[size_t(active)]; }
    const workbook::Sheet &sheet() const { return sheets[size_t(active)]; }

    int sheetIndex(const QString &name) const
    {
        for (size_t i = 0; i < sheets.size(); ++i) {
            if (sheets[i].name.compare(name, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        return -1;
    }
    // The sheet of that name; "Sheet"+N beyond the sheets there are is made (with those
    // before it) from the model. Throws Error(Missing).
    int provideSheet(const QString &name);

    quint16 styleIndex(const workbook::CellStyle &s)
    {
        for (size_t i = 0; i < styles.size(); ++i) {
            const workbook::CellStyle &o = styles[i];
            if (!(o < s) && !(s < o))
                return quint16(i);
        }
        styles.push_back(s);
        return quint16(styles.size() - 1);
    }

    // The cell a caller writes: throws Error(BadValue) for a place beyond the largest sheet
    // or, while streaming, in a row already in the file; rows above it go to the file then.
    workbook::Cell &writable(int row, int col);
    // How messages name the workbook: "活頁簿", or "試算表範本 mirva1.xlt".
    QString describe() const;
};

} // namespace dorvane
