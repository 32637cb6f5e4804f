#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QTableView;

namespace dorvane {

class Table;
class TableModel;

// The editable browse window of a table: every visible row in the active order, every field
// a column, edits written through as they are made. Modal; the caller's exec() returns when
// the user closes it.
class BrowseWindow : public QDialog
{
    Q_OBJECT
public:
    BrowseWindow(Table &table, const QString &title, std::function<void(const QString &)> onError,
                 QWidget *parent = nullptr, const QStringList &headings = {});

    QTableView *view() const { return m_view; }
    TableModel *model() const { return m_model; }

private:
    QTableView *m_view;
    TableModel *m_model;
};

} // namespace dorvane
