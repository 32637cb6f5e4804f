// The cells of a sheet: rows of 16-byte cells in column order, their texts in the sheet's
// blocks. A report of a hundred thousand rows holds its cells in a fraction of what a string
// per cell would take, and a streamed sheet gives its rows and texts back once they are in the
// file.

#include "common/output/workbook_p.h"

#include "data/error.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace dorvane::workbook {

// ---------------------------------------------------------------------------------------------
// Texts

TextStore::TextStore(const TextStore &other) : m_free(other.m_free), m_current(other.m_current)
{
    // Block numbers, the free list and the current block carry over unchanged, so a span taken
    // from the source reads the same text in the copy. Blocks on the free list have no array and
    // stay without one.
    m_blocks.resize(other.m_blocks.size());
    for (size_t i = 0; i < other.m_blocks.size(); ++i) {
        const Block &from = other.m_blocks[i];
        Block &to = m_blocks[i];
        to.used = from.used;
        to.live = from.live;
        if (from.data) {
            to.data = std::make_unique<char16_t[]>(kBlock);
            std::memcpy(to.data.get(), from.data.get(), from.used * sizeof(char16_t));
        }
    }
}

TextStore &TextStore::operator=(const TextStore &other)
{
    if (this != &other) {
        // The copy is built in full first, so a failed allocation leaves this store as it was.
        TextStore copy(other);
        *this = std::move(copy);
    }
    return *this;
}

TextSpan TextStore::add(QStringView text)
{
    const auto length = quint32(text.size());
    if (length == 0)
        return {};
    // A text lies whole in one block; if it does not fit in what is left, the tail stays unused.
    if (m_current == 0xffffffffu || m_blocks[m_current].used + length > kBlock) {
        // The block being left is given back at once if its texts have all gone already.
        if (m_current != 0xffffffffu && m_blocks[m_current].live == 0) {
            // release() never frees the current block, so it is done here. Being last on the free
            // list, the same block is taken again just below with a new array.
            m_blocks[m_current].data.reset();
            m_blocks[m_current].used = 0;
            m_free.push_back(m_current);
        }
        if (!m_free.empty()) {
            m_current = m_free.back();
            m_free.pop_back();
        } else {
            // Offsets are 32-bit and count through all blocks, so the number of blocks is capped
            // before an offset could wrap.
            if (m_blocks.size() >= 0xffffffffu / kBlock)
                throw Error(Error::BadValue, u"活頁簿的文字太多，超過可寫入的範圍"_s);
            m_current = quint32(m_blocks.size());
            m_blocks.emplace_back();
        }
        Block &b = m_blocks[m_current];
        b.data = std::make_unique<char16_t[]>(kBlock);
        b.used = 0;
        b.live = 0;
    }
    Block &b = m_blocks[m_current];
    std::memcpy(b.data.get() + b.used, text.utf16(), length * sizeof(char16_t));
    // Text starting at 10 in block 2 gets offset 2 * kBlock + 10; dividing by kBlock gives back
    // the block, the remainder the place in it.
    const TextSpan span{m_current * kBlock + b.used, length};
    b.used += length;
    ++b.live;
    return span;
}

void TextStore::replace(TextSpan &span, QStringView text)
{
    Q_ASSERT(quint32(text.size()) <= span.length && span.length > 0);
    if (text.isEmpty()) {
        // Empty spans are not counted in live, so the old text must be counted out here.
        release(span);
        span = {};
        return;
    }
    Block &b = m_blocks[span.offset / kBlock];
    std::memcpy(b.data.get() + span.offset % kBlock, text.utf16(),
                size_t(text.size()) * sizeof(char16_t));
    // The spare room is forgotten: once 10 characters are replaced by 4, a later text of 8 needs a
    // new place.
    span.length = quint32(text.size());
}

// Call once for each span from add(), and drop the span afterwards: a second call would count out
// another text and could free a block still in use.
void TextStore::release(TextSpan span)
{
    if (span.length == 0)
        return;
    const quint32 i = span.offset / kBlock;
    Block &b = m_blocks[i];
    // The current block is kept even with no live texts, because add() goes on appending to it.
    if (--b.live == 0 && i != m_current) {
        b.data.reset();
        b.used = 0;
        m_free.push_back(i);
    }
}

// ---------------------------------------------------------------------------------------------
// Rows

const Cell *RowCells::find(int col) const
{
    // Rows are written from left to right: the last cell is the likeliest.
    if (cells.empty() || cells.back().col < col)
        return nullptr;
    if (cells.back().col == col)
        return &cells.back();
    const auto it = std::lower_bound(cells.begin(), cells.end(), col,
                                     [](const Cell &c, int v) { return c.col < v; });
    return it != cells.end() && it->col == col ? &*it : nullptr;
}

Cell &RowCells::at(int col)
{
    if (cells.empty() || cells.back().col < col) {
        cells.emplace_back();
        cells.back().col = quint16(col);
        return cells.back();
    }
    if (cells.back().col == col)
        return cells.back();
    auto it = std::lower_bound(cells.begin(), cells.end(), col,
                               [](const Cell &c, int v) { return c.col < v; });
    if (it == cells.end() || it->col != col) {
        // With columns 1, 3 and 7, asking for 5 inserts before 7, keeping the order find()
        // searches by. Inserting may move other cells, so references to them must not be kept.
        it = cells.emplace(it);
        it->col = quint16(col);
    }
    return *it;
}

// ---------------------------------------------------------------------------------------------
// Sheets

RowCells &Sheet::rowAt(int r)
{
    Q_ASSERT(r >= firstRow);
    // With firstRow 101, row 103 is index 2; missing rows up to it are created empty.
    const size_t i = size_t(r - firstRow);
    if (rows.size() <= i)
        rows.resize(i + 1);
    return rows[i];
}

void Sheet::setText(Cell &c, Cell::Kind kind, QStringView text)
{
    if (c.hasText() && c.text.length >= quint32(text.size()) && c.text.length > 0) {
        texts.replace(c.text, text);
    } else {
        if (c.hasText())
            texts.release(c.text);
        c.text = texts.add(text);
    }
    c.kind = kind;
}

void Sheet::setNumber(Cell &c, double value)
{
    // The text is given back while the cell still holds its span; otherwise its block would never
    // be freed.
    if (c.hasText())
        texts.release(c.text);
    c.kind = Cell::Number;
    c.number = value;
}

CellValue Sheet::value(int r, int c) const
{
    CellValue v;
    const Cell *cell = find(r, c);
    if (!cell)
        return v;
    v.kind = cell->kind;
    v.style = cell->style;
    if (cell->kind == Cell::Number)
        v.number = cell->number;
    else if (cell->hasText())
        v.text = text(*cell).toString();
    return v;
}

void Sheet::put(int r, int c, const CellValue &v)
{
    Cell &cell = at(r, c);
    cell.style = v.style;
    switch (v.kind) {
    case Cell::Empty:
        if (cell.hasText())
            texts.release(cell.text);
        cell.kind = Cell::Empty;
        cell.number = 0;
        break;
    case Cell::Number:
        setNumber(cell, v.number);
        break;
    case Cell::Text:
    case Cell::Formula:
        setText(cell, v.kind, v.text);
        break;
    }
}

const ColumnFormula *Sheet::columnFormulaAt(int r, int c) const
{
    if (columnFormulas.isEmpty())
        return nullptr;
    const RowCells *cells = row(r);
    if (!cells || !cells->filled)
        return nullptr;
    for (const ColumnFormula &f : columnFormulas) {
        if (f.col == c && r >= f.fromRow) {
            const Cell *own = cells->find(c);
            // An Empty cell, holding only a style, does not block the formula; a number, text or
            // formula of its own does.
            return own && own->kind != Cell::Empty ? nullptr : &f;
        }
    }
    return nullptr;
}

void Sheet::dropRowsBefore(int r)
{
    while (firstRow < r && !rows.empty()) {
        // Popping a row does not free its texts, so they are released first.
        for (const Cell &c : rows.front().cells) {
            if (c.hasText())
                texts.release(c.text);
        }
        rows.pop_front();
        ++firstRow;
    }
    // If rows 5 to 7 are held and r is 100, the loop stops at 8 and firstRow jumps to 100. It
    // never moves back.
    if (rows.empty())
        firstRow = std::max(firstRow, r);
}

} // namespace dorvane::workbook
