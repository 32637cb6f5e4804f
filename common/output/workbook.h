#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <memory>

namespace dorvane {

class FileWriter;
class Table;

// A workbook built in memory and written as .xlsx. It starts from a template of the
// application folder ("mirva1.xlt" is read from appDir/mirva1.xlt.json), whose sheets are named
// "Sheet1", "Sheet2", ...; cells are addressed with row and column from 1, as callers count.
//
// Sheets beyond the template's: the template's first sheet is the model of every sheet a report
// asks for beyond those the template has. selectSheet(u"Sheet7") (or addSheet()) on a template
// of one sheet makes Sheet2 to Sheet7, in order, each a copy of the model as the template gave
// it (fixed cells, column widths, row heights, merges, page set-up, rows repeated on every
// page, column formulas). removeSheet() takes one away and removeUnusedSheets() every sheet
// nothing was written into (a value or a border), so a report ends with exactly the sheets it
// used.
//
// Column formulas: a template sheet may give formulas for whole columns (the template key
// "columnFormulas"); the workbook writes them into every row the report filled from their first
// row down (a row is filled when the caller wrote a text, number or formula into it), with
// their values stored beside them, so programs that do not recalculate on opening show them.
//
// Streaming: a workbook of a long sequential export need not be held whole. After streamTo() or
// streamToOutput() each row goes to the file as soon as the caller writes into a row below it;
// finish() writes what is left and puts the file in place. The calls stay the same, with these
// rules: rows of a sheet are written from the top down (a row already in the file cannot be
// written again: Error(BadValue)); cell() reads only the rows not yet in the file; a sheet whose
// rows began going to the file can no longer be renamed or removed (nor those before it: the
// file keeps the workbook's order). autoFit() counts every row written, those in the file
// included, and the values of formulas are worked out from the rows above them as in a
// workbook held whole (the texts of rows in the file are not kept: a formula reading one is
// stored as 0 and left to the program). Memory stays small: the rows held, and eight bytes a
// row for each column that has numbers.
class Workbook
{
public:
    // Throws Error(Missing/Malformed) with a message naming the template file.
    static Workbook fromTemplate(const QString &appDir, const QString &templateName);
    // A template file at any path, for a screen on which the user picks it: "x.xlt.json" (a
    // path ending in ".xlt" stands for the ".xlt.json" beside it when only that exists).
    // Throws Error(Missing/Malformed) naming the file.
    static Workbook fromTemplateFile(const QString &path);
    Workbook();                 // one empty sheet "Sheet1", the model of any further sheet
    Workbook(const Workbook &); // throws Error(Other) for a workbook that streams
    Workbook(Workbook &&) noexcept;
    Workbook &operator=(const Workbook &);
    Workbook &operator=(Workbook &&) noexcept;
    ~Workbook(); // a workbook streamed but never finished leaves no file

    QString templateName() const; // "mirva1" (without .xlt), or empty
    // The first part of the file name saveToOutput gives: the template name, else the name set
    // here (exports use the table's name), else "workbook".
    QString outputName() const;
    void setOutputName(const QString &name);
    QString fontName() const; // the default font of the cells, from the template
    double fontSize() const;

    QStringList sheetNames() const;
    bool hasSheet(const QString &name) const;
    void renameSheet(const QString &from, const QString &to);
    // Becomes the active sheet for the cell calls; "Sheet"+N beyond the sheets there are is
    // made from the model (see above). Throws Error(Missing) for any other name it lacks.
    void selectSheet(const QString &name);
    QString activeSheet() const;
    // Appends a copy of the model named `name`, or "Sheet" + its place, and returns the name.
    QString addSheet(const QString &name = {});
    // Throws Error(Missing) for a sheet it lacks, Error(BadValue) for the only sheet left. The
    // active sheet, when it goes, becomes the one before it.
    void removeSheet(const QString &name);
    // Removes every sheet that no cell was written into (the model's fixed cells do not
    // count); a workbook with none written keeps its first. Returns how many went.
    int removeUnusedSheets();

    void setText(int row, int col, const QString &text);
    void setNumber(int row, int col, double value);
    // "=SUM(R[-3]C:R[-1]C)": relative R1C1, written as its A1 form with its value.
    void setFormulaR1C1(int row, int col, const QString &formula);
    // Top edge of cells A to C (or the given columns) of one row.
    void topBorder(int row, int firstCol = 1, int lastCol = 3);
    // Widths of the columns from the Big5 width of their texts (a Chinese character is two).
    void autoFit(int firstCol, int lastCol);
    void setColumnWidth(int col, double width);

    // Reports that lay out pages themselves: a page that begins at the row (a manual page
    // break above it), and a copy of rows (their cells with their look, row heights and the
    // merges inside them) to another place, as a template's heading rows of the first page
    // are repeated on the next pages.
    void addPageBreak(int row);
    QList<int> pageBreaks() const; // of the active sheet, rows in ascending order
    void copyRows(int firstRow, int lastRow, int toRow);

    // What was set, for callers and tests: QString, double, or the formula text ("=SUM(A1:A3)"),
    // a column formula's included.
    QVariant cell(int row, int col) const;
    QVariant cell(const QString &sheet, int row, int col) const;
    int lastRow() const;               // of the active sheet, 0 when empty
    double columnWidth(int col) const; // 8.43, the spreadsheet's default, when never set
    bool hasTopBorder(int row, int col) const;

    // The column width autoFit gives a text in a font of that size (0 for an empty text).
    static double fitWidth(const QString &text, double pointSize);
    static double widthForBytes(int big5Bytes, double pointSize);

    // Writes the .xlsx file. Throws Error(WriteFailed); Error(Other) while it streams.
    void save(const QString &path) const;
    // Writes into appDir/output/ as template name + time stamp + ".xlsx" and returns the path.
    // Never replaces a file: a name already taken gets "-2", "-3", ... before ".xlsx".
    QString saveToOutput(const QString &appDir) const;

    // Streaming (see above): the file save(path) or saveToOutput(appDir) would write, written
    // as the rows come. Throws Error(WriteFailed) when it cannot be made.
    void streamTo(const QString &path);
    void streamToOutput(const QString &appDir);
    bool isStreaming() const;
    // Writes the rest, puts the file in place and returns its path; the workbook is left empty
    // (one empty sheet) and no longer streams. Throws Error(WriteFailed), and then leaves no
    // file.
    QString finish();

    struct Impl; // the writer in workbookwriter.cpp reads it

private:
    void writeFile(const QString &path, const QString &shownAs) const;
    QString outputStem(const QString &appDir) const; // appDir/output/<name>_<time>
    static QString commitToOutput(FileWriter &file); // under the first free name
    std::unique_ptr<Impl> d;
};

// "=SUM(R[-3]C:R[-1]C)" at row 5, column 2 gives "=SUM(B2:B4)".
QString r1c1ToA1(const QString &formula, int row, int col);
QString columnLetters(int col); // 1 -> "A", 27 -> "AA"

// The table's visible rows in its active order: field names in row 1, text as text, numbers
// as numbers, dates as ROC date texts.
Workbook tableToWorkbook(const Table &table);
// The same written to path as the rows are read, never held whole. Throws Error(WriteFailed).
void saveTableWorkbook(const Table &table, const QString &path);

// The first sheet's cells as text ([row][col], from 0), from .xlsx or .xls. Throws Error.
QList<QStringList> readSpreadsheet(const QString &path);

} // namespace dorvane
