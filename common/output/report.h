#pragma once

#include "common/seam/desktop.h"

#include <QFont>
#include <QHash>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

#include <QMarginsF>

class QPainter;
class QPagedPaintDevice;
class QWidget;

namespace dorvane {

class Row;
class Settings;
class Table;

// One laid-out text, line or QR code; positions and sizes in millimetres from the page's top
// left. A QR code's text is what it encodes; the renderer draws its modules as filled squares
// inside the rect (a square), with a quiet zone of two modules.
struct PageItem
{
    enum Kind { Text, Line, Qr } kind = Text;
    QRectF rect; // for a line: from topLeft to bottomRight
    QString text;
    QString fontFamily;
    double pointSize = 10;
    bool bold = false;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    double lineWidth = 0.2; // mm, lines only
};

struct Page
{
    QList<PageItem> items;
};

// What a layout run produces, before any renderer sees it; tests read it.
struct PageModel
{
    QSizeF pageSize; // mm
    bool landscape = false;
    QList<Page> pages;

    QStringList texts(int page) const; // every text item of a page, in the order laid out
};

// ---------------------------------------------------------------------------------------------
// Layout definitions: form/<name>.json, read into these (the file format is described at the
// top of common/output/reportlayout.cpp).

struct LayoutFont
{
    QString family; // resolved family name (the aliases "print" and "screen" already replaced)
    double pointSize = 10;
    bool bold = false;
};

struct LayoutElement
{
    enum Kind { Text, Field, Line, Qr } kind = Text; // Qr: a field's value as a QR code
    QRectF rect;  // mm from the band's (or label's) top left; a line runs topLeft -> bottomRight
    QString text; // fixed text; "{name}" in it is replaced by that value
    QString name; // the value a field shows
    LayoutFont font;
    Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter;
    int decimals = -1;      // numbers: digits after the point; -1 as the value comes
    int width = 0;          // numbers: right-aligned in this many characters
    bool optional = false;  // a name the rows do not have shows nothing instead of failing
    double lineWidth = 0.2; // mm
};

struct LayoutBand
{
    bool present = false;
    double height = 0; // mm
    QList<LayoutElement> elements;
};

struct LayoutGroup
{
    QString field; // a new group starts where this value changes
    LayoutBand header;
    LayoutBand footer;
    bool newPage = false;      // each group on a page of its own
    bool repeatHeader = false; // the header again on top of a page the group runs on to
};

struct Layout
{
    enum Kind { Report, Label } kind = Report;
    QString name;
    QString file;              // "form/sit.json", as messages name it
    QSizeF pageSize{210, 297}; // mm, in the orientation printed (landscape: wider than high)
    bool landscape = false;
    QMarginsF margins{10, 10, 10, 10}; // mm
    // reports
    LayoutBand title, pageHeader, detail, pageFooter, summary;
    QList<LayoutGroup> groups; // outermost first
    // labels
    QSizeF labelSize;
    int columns = 1, rows = 1;
    double gapX = 0, gapY = 0;
    LayoutBand label; // the elements of one label

    int labelsPerSheet() const { return columns * rows; }
};

// Throws Error(Missing) naming "form/<name>.json", Error(Malformed) with what is wrong.
Layout loadLayout(const QString &appDir, const QString &name);
Layout parseLayout(const QByteArray &json, const QString &name, const QString &file);

// This installation's placement of a layout on its printer and stock: a shift in mm and a
// scale in per cent, kept in the settings under "s_cal_<layout>" as "dx,dy,scale".
struct Calibration
{
    double dx = 0, dy = 0, scale = 100;
    bool isIdentity() const { return dx == 0 && dy == 0 && scale == 100; }
};
Calibration calibration(const Settings &settings, const QString &layoutName);
void setCalibration(Settings &settings, const QString &layoutName, const Calibration &cal);
QString calibrationKey(const QString &layoutName); // "s_cal_sitlab"

// The rows a layout runs over. value() is asked for field names and named values; the engine
// answers the special names itself.
class RowSource
{
public:
    virtual ~RowSource() = default;
    virtual int count() const = 0;
    // An invalid QVariant for a name it does not know.
    virtual QVariant value(int index, const QString &name) const = 0;
};

// A work cursor: rows of named values that are not a table (the roster's lines of ten
// candidates, counts per school and trade), built by a screen and run through a layout like
// a table. Each row is a set of values by name; a name a row lacks is taken from the values
// every row shares (a title, the area name), and a name neither has is unknown (the layout's
// field then fails unless it is optional).
//
//     CursorRows lines;
//     lines.setShared({{u"school"_s, schoolName}});
//     lines.append({{u"p_name1"_s, name}, {u"p_id1"_s, regno}});
//     printReport(desktop, appDir, settings, u"passlst"_s, lines, ReportDest::Preview);
class CursorRows : public RowSource
{
public:
    using Values = QHash<QString, QVariant>;

    void append(Values row) { m_rows.append(std::move(row)); }
    void setShared(Values shared) { m_shared = std::move(shared); }
    const Values &row(int index) const { return m_rows.at(index); }
    const Values &shared() const { return m_shared; }

    int count() const override { return int(m_rows.size()); }
    QVariant value(int index, const QString &name) const override;

private:
    QList<Values> m_rows;
    Values m_shared;
};

// Lays the rows out; the calibration moves and scales every item. Throws Error(NoSuchField)
// for a field the rows do not have.
std::shared_ptr<PageModel> layoutPages(const Layout &layout, const RowSource &rows,
                                       const Calibration &cal = {});

// A page of the layout's size with a frame and crosses at known positions, their coordinates
// written beside, placed by the layout's calibration: printed and measured with a ruler, it
// tells how far the printer is off. Label layouts also show the outlines of their labels.
PageModel calibrationPage(const Layout &layout, const Calibration &cal);
PageModel calibrationPage(const Layout &layout, const Settings &settings);

// The modules of the QR code of a text (error correction level M), row by row, dark true, and
// its side in modules; empty for an empty text. Throws Error(BadValue) for a text too long.
QList<bool> qrModules(const QString &text, int *side);

// Paints one page of the model on a painter of a paged device (printer, PDF).
void paintPage(QPainter &painter, const PageModel &model, int page);
// The PDF file of the pages, written beside the target and renamed into place. Throws
// Error(WriteFailed).
void writePdf(const QString &path, const PageModel &pages, const QString &title = {});

// A value of the row source that is not a table field: the calling screen computes it
// (school name, class text, area name, today's ROC date). Return an invalid QVariant for a
// name the caller does not know; the engine then reads a table field of that name.
using NamedValues = std::function<QVariant(const QString &name, const Row &row)>;

// Lays the named layout (appDir/form/<name>.json) out over the table's visible rows in its
// active order, applies this installation's calibration of the layout, and hands the pages to
// the desktop for preview, printer or PDF. A preview offers to keep a PDF in the application
// folder's output/ unless pdfPath names another file. Throws Error(Missing) naming a layout that
// has no file, Error(Malformed) for one that cannot be read.
void printReport(Desktop &desktop, const QString &appDir, const Settings &settings,
                 const QString &layoutName, const Table &table, const NamedValues &values,
                 ReportDest dest, const QString &pdfPath = {});

// The same lay-out without handing it over (tests and benchmarks).
std::shared_ptr<PageModel> layoutReport(const QString &appDir, const Settings &settings,
                                        const QString &layoutName, const Table &table,
                                        const NamedValues &values);

// The same over chosen records of the table, in the order given (a run that needs no filter,
// one of several that go into one print job).
std::shared_ptr<PageModel> layoutReport(const QString &appDir, const Settings &settings,
                                        const QString &layoutName, const Table &table,
                                        const QList<int> &recnos, const NamedValues &values);

// The same over rows that are not a table: a work cursor (CursorRows) or a screen's own
// RowSource, in the order it gives them.
void printReport(Desktop &desktop, const QString &appDir, const Settings &settings,
                 const QString &layoutName, const RowSource &rows, ReportDest dest,
                 const QString &pdfPath = {});
std::shared_ptr<PageModel> layoutReport(const QString &appDir, const Settings &settings,
                                        const QString &layoutName, const RowSource &rows);

// Renders laid-out pages for the desktop seam: a print preview (with a "PDF" choice that keeps a
// file; its save dialog starts on pdfPath when one is given), straight to the default printer
// without a dialog, or to a PDF file. Throws Error when there is no printer or the file cannot be
// written.
void presentReport(QWidget *parent, const QString &layoutName, const PageModel &pages,
                   ReportDest dest, const QString &pdfPath = {});

} // namespace dorvane
