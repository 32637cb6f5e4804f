#pragma once

// The workbook's model as its units share it: the cells and sheets of workbook.cpp, the
// template reader of workbooktemplate.cpp, the writer of workbookwriter.cpp and the formulas of
// r1c1.cpp. Nothing outside common/output/ includes it.

#include "common/output/workbook.h"

#include <QList>
#include <QString>

#include <map>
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

struct Cell
{
    enum Kind : quint8 { Empty, Text, Number, Formula };
    Kind kind = Empty;
    quint16 style = 0; // index into Impl::styles; 0 is the plain style
    double number = 0;
    QString text; // text, or the A1 formula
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

struct Sheet
{
    QString name;
    std::vector<std::vector<Cell>> rows; // [row-1][col-1]
    std::map<int, double> widths;        // column -> width in characters
    std::map<int, double> heights;       // row -> points
    QList<Merge> merges;
    PageSetup page;
    std::vector<int> breaks; // rows that begin a page, ascending

    Cell *find(int row, int col)
    {
        if (row < 1 || col < 1 || row > int(rows.size()))
            return nullptr;
        auto &r = rows[size_t(row - 1)];
        return col <= int(r.size()) ? &r[size_t(col - 1)] : nullptr;
    }
    const Cell *find(int row, int col) const { return const_cast<Sheet *>(this)->find(row, col); }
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

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

// The cells' font where a template names none (workbook.cpp).
QString defaultFontName();

// "A1:F2" -> rows and columns from 1; false when it is no range (r1c1.cpp).
bool parseA1Range(const QString &text, Merge *m);
// A name a spreadsheet program takes for a sheet (workbooktemplate.cpp).
bool validSheetName(const QString &name);

} // namespace dorvane::workbook

namespace dorvane {

struct Workbook::Impl
{
    QString templateName;
    QString outputName;
    QString fontName = workbook::defaultFontName();
    double fontSize = 12;
    std::vector<workbook::Sheet> sheets;
    int active = 0;
    std::vector<workbook::CellStyle> styles{workbook::CellStyle{}};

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

    // Throws Error(BadValue) for a place beyond the largest sheet.
    workbook::Cell &writable(int row, int col);
    // How messages name the workbook: "活頁簿", or "試算表範本 mirva1.xlt".
    QString describe() const;
};

} // namespace dorvane
