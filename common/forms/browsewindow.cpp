/*
 * Shows a table in a modal, editable grid by putting a TableModel over it. The model gets its
 * error handler before the view is attached, and the view opens on the table's current record.
 */
#include "common/forms/browsewindow.h"

#include "common/forms/tablemodel.h"
#include "data/table.h"

#include <QHeaderView>
#include <QTableView>
#include <QVBoxLayout>

namespace dorvane {

BrowseWindow::BrowseWindow(Table &table, const QString &title,
                           std::function<void(const QString &)> onError, QWidget *parent,
                           const QStringList &headings)
    : QDialog(parent), m_view(new QTableView(this)), m_model(new TableModel(table, headings, this))
{
    setWindowTitle(title.isEmpty() ? table.name() : title);
    setModal(true);
    m_model->setErrorHandler(std::move(onError));
    m_view->setModel(m_model);
    m_view->setAccessibleName(windowTitle());
    m_view->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                            QAbstractItemView::AnyKeyPressed);
    m_view->verticalHeader()->setDefaultSectionSize(m_view->fontMetrics().height() + 8);
    // Measures the cells, so it has to follow setModel().
    m_view->resizeColumnsToContents();
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);
    resize(760, 480);
    // Start on the table's current row, where the caller left the pointer.
    const int row = m_model->rowOf(table.recno());
    // rowOf() gives a negative number when the model does not show the current record; the view
    // then starts without a current cell.
    if (row >= 0)
        m_view->setCurrentIndex(m_model->index(row, 0));
}

} // namespace dorvane
