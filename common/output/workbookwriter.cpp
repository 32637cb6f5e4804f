// Writing a workbook as .xlsx with libxlsxwriter: the model's sheets row by row, the formulas'
// values worked out, the file put in place whole (data/filewriter.h). A workbook that streams
// sends its rows while the caller is still filling it (libxlsxwriter's constant-memory mode,
// rows in order per sheet), keeping of them only the numbers and the widest value of each
// column, for sums over them and autoFit.

#include "common/output/workbook_p.h"

#include "data/error.h"

#include "data/filewriter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xlsxwriter.h>

#include <cmath>
#include <deque>
#include <limits>
#include <map>
#include <utility>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane {

using namespace workbook;

// ---------------------------------------------------------------------------------------------
// Writing

// What a streamed sheet keeps of the rows it sent.
struct workbook::SheetOut
{
    lxw_worksheet *ws = nullptr;
    struct Column
    {
        std::deque<double> values; // [row - 1]; NaN where the row held no number
        std::vector<int> unknown;  // rows whose value a sum cannot take (an error, say)
    };
    std::map<int, Column> columns;
    std::map<int, double> widest; // column -> the widest value sent, for autoFit

    void record(int row, int col, double value)
    {
        Column &c = columns[col];
        if (c.values.size() < size_t(row - 1))
            c.values.resize(size_t(row - 1), std::numeric_limits<double>::quiet_NaN());
        c.values.push_back(value);
    }
};

namespace {

// Multi-row merges write cells below the current row, which the constant-memory mode refuses.
bool rowsInOrder(const Workbook::Impl &wb)
{
    auto single = [](const Sheet &s) {
        for (const Merge &m : s.merges) {
            if (m.lastRow != m.firstRow)
                return false;
        }
        return true;
    };
    if (!single(wb.model))
        return false;
    for (const Sheet &s : wb.sheets) {
        if (!single(s))
            return false;
    }
    return true;
}

class XlsxWriter
{
public:
    // path is the file written; messages name shownAs, the file the user asked for (the
    // writer works on a temporary name beside it).
    XlsxWriter(const Workbook::Impl &wb, const QString &path, const QString &shownAs)
        : m_wb(wb), m_path(shownAs)
    {
        lxw_workbook_options options{};
        // Rows go out in order, so the writer need not hold them all again.
        options.constant_memory = rowsInOrder(wb) ? LXW_TRUE : LXW_FALSE;
        m_tmpdir = QFile::encodeName(QFileInfo(path).absolutePath());
        options.tmpdir = m_tmpdir.data();
        m_fontName = m_wb.fontName.toUtf8();
        m_book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
        if (!m_book)
            fail(u"無法建立檔案"_s);
    }
    ~XlsxWriter()
    {
        if (m_book) // an error path: close to free it, the partial file is removed by the caller
            workbook_close(m_book);
    }
    XlsxWriter(const XlsxWriter &) = delete;
    XlsxWriter &operator=(const XlsxWriter &) = delete;

    // The whole workbook at once.
    void write()
    {
        for (const Sheet &sheet : m_wb.sheets) {
            lxw_worksheet *ws = addSheet(sheet);
            SheetValues values(sheet);
            writeRows(ws, sheet, 1, lastRowOf(sheet), values, nullptr);
            finishSheet(ws, sheet);
        }
        close();
    }

    // The last row with anything to write: cells, or a height.
    static int lastRowOf(const Sheet &sheet)
    {
        return std::max(sheet.endRow(), sheet.heights.empty() ? 0 : sheet.heights.rbegin()->first);
    }

    lxw_worksheet *addSheet(const Sheet &sheet)
    {
        const QByteArray name = sheet.name.toUtf8();
        lxw_worksheet *ws = workbook_add_worksheet(m_book, name.constData());
        if (!ws)
            fail(u"工作表名稱 "_s + sheet.name + u" 不能使用"_s);
        const PageSetup &p = sheet.page;
        if (p.landscape)
            worksheet_set_landscape(ws);
        if (p.paper > 0)
            worksheet_set_paper(ws, uint8_t(p.paper));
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
        return ws;
    }

    // What is set for the sheet as a whole once its rows are known: the column widths (the
    // file holds them ahead of the rows, but the writer puts them there when it closes).
    void finishSheet(lxw_worksheet *ws, const Sheet &sheet)
    {
        for (const auto &[col, width] : sheet.widths)
            check(worksheet_set_column(ws, lxw_col_t(col - 1), lxw_col_t(col - 1), width, nullptr));
        if (!sheet.breaks.empty()) {
            // The writer's list ends with a 0 and takes the row below the break, counted from 0.
            std::vector<lxw_row_t> breaks;
            for (int row : sheet.breaks)
                breaks.push_back(lxw_row_t(row - 1));
            breaks.push_back(0);
            check(worksheet_set_h_pagebreaks(ws, breaks.data()));
        }
    }

    void close()
    {
        const lxw_error err = workbook_close(m_book);
        m_book = nullptr;
        if (err != LXW_NO_ERROR)
            fail(reason(err));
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

    // The cell style, with a column formula's number format where it has one.
    lxw_format *format(quint16 style, const QString &numFormat = {})
    {
        auto it = m_formats.find({style, numFormat});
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
        if (s.align != 0)
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        // A thin continuous rule above a sum: the line a total row is drawn with.
        if (s.topBorder)
            format_set_top(f, LXW_BORDER_THIN);
        if (!numFormat.isEmpty())
            format_set_num_format(f, numFormat.toUtf8().constData());
        m_formats.emplace(std::pair(style, numFormat), f);
        return f;
    }

    // Rows from..to of the sheet; a streamed sheet's `out` takes note of what they held.
    void writeRows(lxw_worksheet *ws, const Sheet &sheet, int from, int to, SheetValues &values,
                   SheetOut *out)
    {
        m_out = out;
        lxw_format *plain = format(0);
        for (int r = from; r <= to; ++r) {
            const lxw_row_t row = lxw_row_t(r - 1);
            const auto h = sheet.heights.find(r);
            if (h != sheet.heights.end())
                check(worksheet_set_row(ws, row, h->second, nullptr));
            const RowCells *cells = sheet.row(r);
            if (!cells)
                continue;
            // The row's cells and its column formulas, in column order; a formula in a column
            // where the row has a cell (a border only, say) is written with that cell's style.
            auto formulas = sheet.columnFormulas.cbegin();
            auto nextFormula = [&](int beforeCol) -> const ColumnFormula * {
                while (formulas != sheet.columnFormulas.cend()) {
                    const ColumnFormula &f = *formulas;
                    if (f.col >= beforeCol)
                        return nullptr;
                    ++formulas;
                    if (!cells->find(f.col) && sheet.columnFormulaAt(r, f.col) == &f)
                        return &f;
                }
                return nullptr;
            };
            for (const Cell &cell : cells->cells) {
                while (const ColumnFormula *f = nextFormula(cell.col))
                    writeColumnFormula(ws, values, r, *f);
                const lxw_col_t col = lxw_col_t(cell.col - 1);
                lxw_format *fmt = cell.style == 0 ? plain : format(cell.style);
                switch (cell.kind) {
                case Cell::Empty:
                    if (const ColumnFormula *f = sheet.columnFormulaAt(r, cell.col))
                        writeFormula(ws, r, cell.col, format(cell.style, f->numFormat),
                                     r1c1ToA1(f->formula, r, cell.col), values);
                    else if (cell.style != 0)
                        check(worksheet_write_blank(ws, row, col, fmt));
                    break;
                case Cell::Text:
                    writeText(ws, row, col, sheet.text(cell), fmt);
                    break;
                case Cell::Number:
                    check(worksheet_write_number(ws, row, col, cell.number, fmt));
                    if (m_out)
                        m_out->record(r, cell.col, cell.number);
                    break;
                case Cell::Formula:
                    writeFormula(ws, r, cell.col, fmt, sheet.text(cell).toString(), values);
                    break;
                }
            }
            while (const ColumnFormula *f = nextFormula(kMaxCols + 1))
                writeColumnFormula(ws, values, r, *f);
            for (const Merge &m : sheet.merges) {
                if (m.firstRow == r)
                    writeMerge(ws, sheet, values, m);
            }
            if (m_out)
                noteWidths(sheet, r, *cells);
        }
        m_out = nullptr;
    }

    void noteWidths(const Sheet &sheet, int r, const RowCells &cells)
    {
        for (const Cell &c : cells.cells) {
            const double w = cellFitWidth(m_wb, sheet, c);
            if (w <= 0 || mergedHeading(sheet, r, c.col))
                continue;
            double &widest = m_out->widest[c.col];
            widest = std::max(widest, w);
        }
    }

    void writeText(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, QStringView text, lxw_format *f)
    {
        m_utf8 = text.toUtf8();
        check(worksheet_write_string(ws, row, col, m_utf8.constData(), f));
    }

    // Spreadsheet programs that do not recalculate on opening (LibreOffice by default) show
    // the value stored with a formula, so it is worked out here; what cannot be told is stored
    // as 0 and left to the program.
    void writeFormula(lxw_worksheet *ws, int r, int c, lxw_format *f, const QString &a1,
                      SheetValues &values)
    {
        const lxw_row_t row = lxw_row_t(r - 1);
        const lxw_col_t col = lxw_col_t(c - 1);
        const QByteArray formula = a1.toUtf8();
        const Value v = values.formulaValue(r, c, a1);
        if (m_out) {
            if (v.kind == Value::Number || v.kind == Value::Bool)
                m_out->record(r, c, v.number);
            else if (v.kind == Value::Error || v.kind == Value::Unknown)
                m_out->columns[c].unknown.push_back(r);
        }
        if (v.kind == Value::Text || v.kind == Value::Error) {
            const QByteArray text = v.text.toUtf8();
            check(worksheet_write_formula_str(ws, row, col, formula.constData(), f,
                                              text.constData()));
        } else {
            check(worksheet_write_formula_num(ws, row, col, formula.constData(), f,
                                              v.kind == Value::Unknown ? 0 : v.number));
        }
    }

    // A column formula where the row has no cell: in the plain style, with its number format.
    void writeColumnFormula(lxw_worksheet *ws, SheetValues &values, int r, const ColumnFormula &f)
    {
        writeFormula(ws, r, f.col, format(0, f.numFormat), r1c1ToA1(f.formula, r, f.col), values);
    }

    // The merge writes its first cell again with the value the model holds there.
    void writeMerge(lxw_worksheet *ws, const Sheet &sheet, SheetValues &values, const Merge &m)
    {
        const Cell *first = sheet.find(m.firstRow, m.firstCol);
        lxw_format *f = format(first ? first->style : 0);
        const lxw_row_t r0 = lxw_row_t(m.firstRow - 1), r1 = lxw_row_t(m.lastRow - 1);
        const lxw_col_t c0 = lxw_col_t(m.firstCol - 1), c1 = lxw_col_t(m.lastCol - 1);
        const QByteArray text =
            first && first->kind == Cell::Text ? sheet.text(*first).toUtf8() : QByteArray();
        check(worksheet_merge_range(ws, r0, c0, r1, c1, text.constData(), f));
        if (first && first->kind == Cell::Number)
            check(worksheet_write_number(ws, r0, c0, first->number, f));
        else if (first && first->kind == Cell::Formula)
            writeFormula(ws, m.firstRow, m.firstCol, f, sheet.text(*first).toString(), values);
    }

    const Workbook::Impl &m_wb;
    QString m_path;
    QByteArray m_tmpdir;
    QByteArray m_fontName;
    QByteArray m_utf8;
    lxw_workbook *m_book = nullptr;
    std::map<std::pair<quint16, QString>, lxw_format *> m_formats; // style, number format
    SheetOut *m_out = nullptr;
};

} // namespace

// ---------------------------------------------------------------------------------------------
// Streaming

class workbook::Stream
{
public:
    // toOutput: target is the first name tried in the output folder; the next free one is
    // taken when it is there.
    Stream(const Workbook::Impl &wb, const QString &target, bool toOutput)
        : file(target, u"試算表"_s), writer(wb, file.temporaryPath(), target), toOutput(toOutput)
    {
    }

    FileWriter file;
    XlsxWriter writer;
    bool toOutput;
    int begun = 0; // the sheets in the file so far, from the first
};

Workbook::Impl::Impl() = default;
Workbook::Impl::~Impl() = default;

// Every member but the stream: a workbook's file has one writer.
Workbook::Impl::Impl(const Impl &o)
    : templateName(o.templateName), outputName(o.outputName), fontName(o.fontName),
      fontSize(o.fontSize), sheets(o.sheets), model(o.model), active(o.active), styles(o.styles)
{
    if (o.stream)
        throw Error(Error::Other, u"活頁簿正在寫入檔案，不能複製"_s);
}

namespace {

// The sheets up to the index go into the file: a sheet is added to it when its first rows
// are sent, and every one before it with it, so that the file keeps the workbook's order.
void beginThrough(Workbook::Impl &wb, int index)
{
    Stream &st = *wb.stream;
    for (; st.begun <= index; ++st.begun) {
        Sheet &s = wb.sheets[size_t(st.begun)];
        s.out = std::make_shared<SheetOut>();
        s.out->ws = st.writer.addSheet(s);
    }
}

void sendRows(Workbook::Impl &wb, Sheet &sheet, int before)
{
    const int index = int(&sheet - wb.sheets.data());
    beginThrough(wb, index);
    const int last = std::min(before - 1, XlsxWriter::lastRowOf(sheet));
    if (last >= sheet.firstRow) {
        SheetValues values(sheet);
        wb.stream->writer.writeRows(sheet.out->ws, sheet, sheet.firstRow, last, values,
                                    sheet.out.get());
        for (int r = last; r >= sheet.firstRow; --r) {
            const RowCells *cells = sheet.row(r);
            if (cells && (cells->hasValue() || cells->filled)) {
                sheet.lastSentRow = std::max(sheet.lastSentRow, r);
                break;
            }
        }
    }
    sheet.dropRowsBefore(before);
}

} // namespace

void workbook::sendRowsBefore(Workbook::Impl &wb, Sheet &sheet, int row)
{
    sendRows(wb, sheet, row);
}

Value workbook::sentValue(const Sheet &sheet, int row, int col)
{
    if (!sheet.out)
        return Value::unknown();
    const auto it = sheet.out->columns.find(col);
    if (it == sheet.out->columns.end() || size_t(row) > it->second.values.size())
        return Value::unknown(); // a text or nothing: not kept
    const double v = it->second.values[size_t(row - 1)];
    return std::isnan(v) ? Value::unknown() : Value::num(v);
}

Value workbook::sentSum(const Sheet &sheet, int firstRow, int firstCol, int lastRow, int lastCol)
{
    double total = 0;
    if (!sheet.out)
        return Value::num(0);
    const auto &columns = sheet.out->columns;
    for (auto it = columns.lower_bound(firstCol); it != columns.end() && it->first <= lastCol;
         ++it) {
        const SheetOut::Column &c = it->second;
        for (int r : c.unknown) {
            if (r >= firstRow && r <= lastRow)
                return Value::unknown();
        }
        const size_t end = std::min(size_t(lastRow), c.values.size());
        for (size_t i = size_t(firstRow - 1); i < end; ++i) {
            if (!std::isnan(c.values[i]))
                total += c.values[i];
        }
    }
    return Value::num(total);
}

double workbook::sentWidest(const Sheet &sheet, int col)
{
    if (!sheet.out)
        return 0;
    const auto it = sheet.out->widest.find(col);
    return it == sheet.out->widest.end() ? 0 : it->second;
}

void Workbook::streamTo(const QString &path)
{
    if (d->stream)
        throw Error(Error::Other, u"活頁簿已在寫入檔案 "_s + d->stream->file.target());
    d->stream = std::make_unique<Stream>(*d, path, false);
}

void Workbook::streamToOutput(const QString &appDir)
{
    if (d->stream)
        throw Error(Error::Other, u"活頁簿已在寫入檔案 "_s + d->stream->file.target());
    d->stream = std::make_unique<Stream>(*d, outputStem(appDir) + u".xlsx"_s, true);
}

bool Workbook::isStreaming() const
{
    return bool(d->stream);
}

QString Workbook::finish()
{
    if (!d->stream)
        throw Error(Error::Other, u"活頁簿沒有在寫入檔案"_s);
    // Whatever goes wrong, the stream goes with the workbook's rows: no file is left.
    struct Reset
    {
        Workbook &wb;
        ~Reset()
        {
            wb.d = std::make_unique<Impl>();
            wb.d->model.name = u"Sheet1"_s;
            wb.d->sheets.push_back(wb.d->model);
        }
    } reset{*this};
    Stream &st = *d->stream;
    for (size_t i = 0; i < d->sheets.size(); ++i)
        sendRows(*d, d->sheets[i], kMaxRows + 1);
    for (Sheet &s : d->sheets)
        st.writer.finishSheet(s.out->ws, s);
    st.writer.close();
    if (!st.toOutput) {
        st.file.commit();
        return st.file.target();
    }
    return commitToOutput(st.file);
}

void Workbook::writeFile(const QString &path, const QString &shownAs) const
{
    XlsxWriter writer(*d, path, shownAs);
    writer.write();
}

void Workbook::save(const QString &path) const
{
    if (d->stream)
        throw Error(Error::Other, u"活頁簿正在寫入檔案 "_s + d->stream->file.target());
    FileWriter file(path, u"試算表"_s);
    writeFile(file.temporaryPath(), path);
    file.commit();
}

QString Workbook::outputStem(const QString &appDir) const
{
    const QString dir = QDir(appDir).filePath(u"output"_s);
    if (!QDir().mkpath(dir))
        throw Error(Error::WriteFailed, u"無法建立資料夾 "_s + dir);
    return QDir(dir).filePath(outputName() + u"_"_s +
                              QDateTime::currentDateTime().toString(u"yyyyMMdd-HHmmss"_s));
}

QString Workbook::commitToOutput(FileWriter &file)
{
    // A workbook already there is kept and the next free suffix taken.
    QString stem = file.target();
    stem.chop(5); // ".xlsx"
    for (int n = 1; n < 1000; ++n) {
        const QString target = n == 1 ? stem + u".xlsx"_s : stem + u"-%1.xlsx"_s.arg(n);
        if (file.commitIfFree(target))
            return target;
    }
    file.fail(u"無法建立檔案"_s);
}

QString Workbook::saveToOutput(const QString &appDir) const
{
    if (d->stream)
        throw Error(Error::Other, u"活頁簿正在寫入檔案 "_s + d->stream->file.target());
    FileWriter file(outputStem(appDir) + u".xlsx"_s, u"試算表"_s);
    writeFile(file.temporaryPath(), file.target());
    return commitToOutput(file);
}

} // namespace dorvane
