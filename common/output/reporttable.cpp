// Running a layout over a table (its visible rows in their current order and under its filter,
// with the calling screen's named values in front of the table's fields) or over a work cursor.

#include "common/output/report.h"

#include "common/settings.h"

#include "data/table.h"

#include <QDir>
#include <QHash>

#include <utility>

namespace dorvane {

namespace {

// Feeds layoutPages from a table. The row numbers are fixed at construction, so a later change of
// filter or order does not reach a running layout, while cell contents are read from the table on
// each call. The table and the named values are held by reference and must outlive the object;
// layoutReport builds it on the stack for one call.
class TableRows : public RowSource
{
public:
    TableRows(const Table &table, const NamedValues &values)
        : TableRows(table, table.select(), values)
    {
    }
    TableRows(const Table &table, QList<int> recnos, const NamedValues &values)
        : m_table(table), m_values(values), m_recnos(std::move(recnos))
    {
    }

    int count() const override { return int(m_recnos.size()); }

    // A named value wins over a field of the same name, but only when it is valid; an invalid one
    // falls through to the field. A name known to neither gives an invalid QVariant, not an error.
    QVariant value(int index, const QString &name) const override
    {
        const int recno = m_recnos.at(index);
        if (m_values) {
            const QVariant v = m_values(name, m_table.rowAt(recno));
            if (v.isValid())
                return v;
        }
        // Each field looked up once, read by handle on every row after.
        auto it = m_fields.constFind(name);
        // Unknown names are stored too, as an empty handle, so hasField() is not asked again on
        // every row.
        if (it == m_fields.constEnd())
            it = m_fields.insert(name, m_table.hasField(name) ? m_table.ref(name) : FieldRef());
        if (!it.value().isValid())
            return {};
        QVariant v = m_table.rowAt(recno).value(it.value());
        if (v.typeId() == QMetaType::QString) {
            // Fixed-width text: the padding is not part of what is printed.
            QString s = v.toString();
            // Only trailing spaces go: "  AB  " becomes "  AB", and a field of nothing but spaces
            // becomes an empty string.
            qsizetype n = s.size();
            while (n > 0 && s.at(n - 1) == u' ')
                --n;
            s.truncate(n);
            return s;
        }
        return v;
    }

private:
    const Table &m_table;
    const NamedValues &m_values;
    QList<int> m_recnos;
    // Filled from the const value() without a lock, so one object must not be read from two
    // threads at once.
    mutable QHash<QString, FieldRef> m_fields;
};

} // namespace

std::shared_ptr<PageModel> layoutReport(const QString &appDir, const Settings &settings,
                                        const QString &layoutName, const Table &table,
                                        const NamedValues &values)
{
    const Layout layout = loadLayout(appDir, layoutName);
    const TableRows rows(table, values);
    return layoutPages(layout, rows, calibration(settings, layoutName));
}

// Here the caller's list decides rows and order: neither the table's filter nor its sorting is
// consulted, and a record number given twice counts as two rows.
std::shared_ptr<PageModel> layoutReport(const QString &appDir, const Settings &settings,
                                        const QString &layoutName, const Table &table,
                                        const QList<int> &recnos, const NamedValues &values)
{
    const Layout layout = loadLayout(appDir, layoutName);
    const TableRows rows(table, recnos, values);
    return layoutPages(layout, rows, calibration(settings, layoutName));
}

namespace {

// A PDF kept from the preview goes where the program's workbooks and PDF files go.
QString pdfTarget(const QString &appDir, const QString &layoutName, ReportDest dest,
                  const QString &pdfPath)
{
    // For a preview of layout "list" without a path this gives output/list.pdf under appDir. Other
    // destinations keep the empty path; presentReport throws on it for Pdf and does not look at it
    // for Printer.
    return pdfPath.isEmpty() && dest == ReportDest::Preview
               ? QDir(appDir).filePath(QStringLiteral("output/") + layoutName +
                                       QStringLiteral(".pdf"))
               : pdfPath;
}

} // namespace

void printReport(Desktop &desktop, const QString &appDir, const Settings &settings,
                 const QString &layoutName, const Table &table, const NamedValues &values,
                 ReportDest dest, const QString &pdfPath)
{
    // The pages are laid out in full before showReport is called, so a layout that throws shows
    // nothing.
    desktop.showReport(layoutName, layoutReport(appDir, settings, layoutName, table, values), dest,
                       pdfTarget(appDir, layoutName, dest, pdfPath));
}

// Unlike TableRows, a name present in the row wins even if its value is invalid; m_shared is asked
// only when the row lacks the name. Text is returned unpadded by nobody: trailing spaces stay.
QVariant CursorRows::value(int index, const QString &name) const
{
    const Values &row = m_rows.at(index);
    auto it = row.constFind(name);
    if (it != row.constEnd())
        return it.value();
    return m_shared.value(name);
}

std::shared_ptr<PageModel> layoutReport(const QString &appDir, const Settings &settings,
                                        const QString &layoutName, const RowSource &rows)
{
    return layoutPages(loadLayout(appDir, layoutName), rows, calibration(settings, layoutName));
}

void printReport(Desktop &desktop, const QString &appDir, const Settings &settings,
                 const QString &layoutName, const RowSource &rows, ReportDest dest,
                 const QString &pdfPath)
{
    desktop.showReport(layoutName, layoutReport(appDir, settings, layoutName, rows), dest,
                       pdfTarget(appDir, layoutName, dest, pdfPath));
}

} // namespace dorvane
