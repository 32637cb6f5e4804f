#pragma once

#include "common/forms/tablemodel.h"
#include "common/progress.h"

#include <QAbstractTableModel>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class Database;
class Table;
} // namespace dorvane

namespace dorvane::utilities {

struct CommandOptions
{
    // The list as the table holds it, in table order: line n is lines[n - 1]. Each line is run
    // without its leading and trailing blanks; blank lines are passed over.
    QStringList lines;
    // Rows of the last query kept for the result grid (all of them are counted).
    int shownRows = 10000;
    // Told before each line runs: the lines before it, of all the list's lines, and the
    // status "執行第 n 行 ..".
    Progress progress;
};

struct CommandResult
{
    int statements = 0; // lines run to their end
    int queryLine = 0;  // the line of the last statement that gave rows; 0 when none did
    QStringList columns;
    QList<QVariantList> rows; // its first shownRows rows
    qint64 rowCount = 0;      // all its rows
    QStringList changes;      // "第 3 行：已更新 12 筆", one line per changing statement
    qint64 changed = 0;       // rows changed by the whole run
    int failedLine = 0;
    QString failure;  // "第 n 行：<statement>\n<reason>"; empty when every line ran
    QString snapshot; // the copy taken before the run; empty when the run changes no table
};

// The statements of the list in `command`, in table order (blank rows included).
QStringList commandLines(const Table &command);

// Runs the list, line after line, on the data folder's tables. A run that changes a table
// first copies every table its lines change (one snapshot, "命令視窗", and one line in the job
// log); screens showing a changed table are told once, when the run ends. A line that fails
// stops the run: the lines before it stand, the failing one has changed nothing. Throws Error
// only when the copy cannot be taken, and then nothing has run.
CommandResult runCommands(Database &db, const CommandOptions &options);

// The list's grid: moving below the last row adds a row (a blank one when the last holds a
// statement), and Tab leaves the grid, since it has one column.
class CommandGrid : public QTableView
{
    Q_OBJECT
public:
    explicit CommandGrid(QWidget *parent = nullptr);

    // Adds a blank row; false when none was added.
    std::function<bool()> appendRow;
    // Writes what is being typed into a cell and closes its editor.
    void finishEditing();

protected:
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
};

// `command` as the grid shows it: one row per statement, numbered as the lines are; a
// statement wider than the field is refused whole, never cut.
class CommandListModel : public TableModel
{
    Q_OBJECT
public:
    CommandListModel(Table &table, std::function<void(const QString &)> onError,
                     QObject *parent = nullptr);

    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    std::function<void(const QString &)> m_onError;
};

// The rows of a query, read-only.
class ResultModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setRows(const QStringList &columns, const QList<QVariantList> &rows);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    QStringList m_columns;
    QList<QVariantList> m_rows;
};

// "命令視窗" (modeless): the statements kept in `command`, which it holds exclusively, run
// with "執行" against the open tables.
class command : public QWidget
{
    Q_OBJECT
public:
    explicit command(AppContext &ctx, QWidget *parent = nullptr);
    ~command() override;

    CommandGrid *grid;
    CommandListModel *list;
    QPushButton *runButton;
    QPushButton *clearButton;
    QLabel *statusText;
    QPlainTextEdit *resultText;
    QLabel *resultCount;
    QTableView *resultGrid;
    ResultModel *results;

    void run();
    void clear();

    QSize sizeHint() const override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void showResult(const CommandResult &result);

    AppContext &m_ctx;
    std::shared_ptr<Table> m_table;
};

void opencommand(AppContext &ctx);

} // namespace dorvane::utilities
