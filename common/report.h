#pragma once

#include "common/desktop.h"

#include <QFont>
#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

class QWidget;

namespace dorvane {

class Row;
class Settings;
class Table;

// One laid-out text or line; positions and sizes in millimetres from the page's top left.
struct PageItem
{
    enum Kind { Text, Line } kind = Text;
    QRectF rect;            // for a line: from topLeft to bottomRight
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

// A value of the row source that is not a table field: the calling screen computes it
// (school name, class text, area name, today's ROC date). Return an invalid QVariant for a
// name the caller does not know; the engine then reads a table field of that name.
using NamedValues = std::function<QVariant(const QString &name, const Row &row)>;

// Lays the named layout (appDir/form/<name>.json) out over the table's visible rows in its
// active order, applies this installation's calibration of the layout, and hands the pages to
// the desktop for preview, printer or PDF. Throws Error(Missing) naming a layout that has no
// file, Error(Malformed) for one that cannot be read.
void printReport(Desktop &desktop, const QString &appDir, const Settings &settings,
                 const QString &layoutName, const Table &table, const NamedValues &values,
                 ReportDest dest, const QString &pdfPath = {});

// The same lay-out without handing it over (tests and benchmarks).
std::shared_ptr<PageModel> layoutReport(const QString &appDir, const Settings &settings,
                                        const QString &layoutName, const Table &table,
                                        const NamedValues &values);

// Renders laid-out pages for the desktop seam: a print preview (with a "PDF" choice that keeps a
// file), straight to the default printer without a dialog, or to a PDF file. Throws Error when
// there is no printer or the file cannot be written.
void presentReport(QWidget *parent, const QString &layoutName, const PageModel &pages,
                   ReportDest dest, const QString &pdfPath = {});

} // namespace dorvane
