// Running a layout over a table: its visible rows in their current order and under its filter,
// with the calling screen's named values in front of the table's fields.

#include "common/output/report.h"

#include "common/settings.h"

#include "data/table.h"

#include <QDir>
#include <QHash>

namespace dorvane {

namespace {

class TableRows : public RowSource
{
public:
    TableRows(const Table &table, const NamedValues &values)
        : m_table(table), m_values(values), m_recnos(table.select())
    {
    }

    int count() const override { return int(m_recnos.size()); }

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
        if (it == m_fields.constEnd())
            it = m_fields.insert(name, m_table.hasField(name) ? m_table.ref(name) : FieldRef());
        if (!it.value().isValid())
            return {};
        QVariant v = m_table.rowAt(recno).value(it.value());
        if (v.typeId() == QMetaType::QString) {
            // Fixed-width text: the padding is not part of what is printed.
            QString s = v.toString();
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

void printReport(Desktop &desktop, const QString &appDir, const Settings &settings,
                 const QString &layoutName, const Table &table, const NamedValues &values,
                 ReportDest dest, const QString &pdfPath)
{
    // A PDF kept from the preview goes where the program's workbooks and PDF files go.
    const QString pdf =
        pdfPath.isEmpty() && dest == ReportDest::Preview
            ? QDir(appDir).filePath(QStringLiteral("output/") + layoutName + QStringLiteral(".pdf"))
            : pdfPath;
    desktop.showReport(layoutName, layoutReport(appDir, settings, layoutName, table, values), dest,
                       pdf);
}

} // namespace dorvane
