/*
 * Runs a stored list of SQL lines against the data tables and shows what they did. runCommands
 * numbers the lines, reads them once to learn which tables they write, has BulkChange copy those
 * tables, then runs the lines in order until one fails. The screen edits the list through its grid
 * and model, passes the table's lines to runCommands and spreads the returned CommandResult over
 * the change text, the result grid and the status label. Text still in a cell editor is not in the
 * table yet, so finishEditing has to come before the table is read, emptied or closed.
 */
#include "utilities/command.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/sqltables.h"
#include "data/table.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSet>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::utilities {

namespace {

const QString jobName = u"命令視窗"_s;

QString lineWord(int line)
{
    return u"第 "_s + QString::number(line) + u" 行："_s;
}

QString changeText(int line, SqlKind kind, qint64 rows)
{
    const QString done = kind == SqlKind::Insert   ? u"已新增 "_s
                         : kind == SqlKind::Delete ? u"已刪除 "_s
                                                   : u"已更新 "_s;
    return lineWord(line) + done + QString::number(rows) + u" 筆"_s;
}

// The rows of one statement: the first few kept for the grid, all of them counted.
class KeptRows : public SqlRowSink
{
public:
    // A negative limit counts as 0: no row is kept, yet the rows are still counted.
    explicit KeptRows(int limit) : m_limit(std::max(0, limit)) {}

    void columns(const QStringList &names) override
    {
        m_columns = names;
        // Set by the column names and not by the first row, so a query that names its columns but
        // finds nothing still replaces the result of an earlier one.
        m_gaveRows = true;
    }
    void row(const QVariantList &values) override
    {
        // With a limit of 2 and five rows, m_rows ends with the first two and m_count with 5.
        if (m_rows.size() < m_limit)
            m_rows.append(values);
        ++m_count;
    }

    bool gaveRows() const { return m_gaveRows; }
    QStringList m_columns;
    QList<QVariantList> m_rows;
    qint64 m_count = 0;

private:
    int m_limit;
    bool m_gaveRows = false;
};

// A statement with its place in the whole list, counted from 1 with the blank lines included, so
// the number still matches the grid's row header once blanks are dropped.
struct Line
{
    int number;
    QString text;
};

// The tables the lines will change, learnt before anything runs. Lines that make things of the
// connection's own (a temporary table, a view) are run on a connection of their own, so that
// the lines naming those things can be read too. The reading stops at a line that cannot be
// read: the run will stop there.
QSet<QString> tablesWritten(Database &db, const QList<Line> &lines)
{
    QSet<QString> writes;
    SqlSession scratch(db);
    for (const Line &l : lines) {
        try {
            const SqlPlan plan = scratch.describe(l.text);
            for (const QString &t : plan.writes)
                writes.insert(t);
            // Neither a query nor a change to a table: such a line has to be carried out here, or
            // describe would fail on a later line that names what it makes.
            if (plan.kind == SqlKind::Other && plan.writes.isEmpty())
                scratch.run(l.text);
        } catch (const Error &) {
            // Tables written after this line stay out of the set. If the real run gets further
            // than the reading did, the before-write hook in runCommands refuses them.
            break;
        }
    }
    return writes;
}

} // namespace

QStringList commandLines(const Table &command)
{
    QStringList lines;
    // Blank rows must stay: runCommands takes the index plus 1 as the line number, so dropping one
    // here would shift the numbers of the lines after it.
    for (int recno : command.select())
        lines << command.rowAt(recno).str(u"fld");
    return lines;
}

CommandResult runCommands(Database &db, const CommandOptions &options)
{
    QList<Line> todo;
    for (qsizetype i = 0; i < options.lines.size(); ++i) {
        const QString text = options.lines.at(i).trimmed();
        if (!text.isEmpty())
            todo.append({int(i + 1), text});
    }
    CommandResult result;
    // Leaves before a table is opened or copied. The screen knows this case by statements and
    // failedLine both being 0.
    if (todo.isEmpty())
        return result;

    // Has to come before the guard is made, since the set decides which tables are copied and,
    // later, which may be written.
    const QSet<QString> writes = tablesWritten(db, todo);
    // The tables the lines change, held by the guard: copied first, written in batches with
    // the screens on them silent, and told once when the run ends, finished or failed (a
    // statement that changes thousands of rows would otherwise redraw every grid row by row).
    std::vector<std::shared_ptr<Table>> held;
    // Stays empty for a list that writes no table, so plain queries make no copy. Declared after
    // held so that it is destroyed first: it works with raw pointers to the tables that held keeps
    // open.
    std::optional<BulkChange> bulk;
    if (!writes.isEmpty()) {
        QStringList names(writes.cbegin(), writes.cend());
        // A QSet has no fixed order; sorting gives the same order of opening and copying on each
        // run.
        names.sort();
        QList<Table *> tables;
        for (const QString &name : std::as_const(names)) {
            held.push_back(db.open(name));
            tables << held.back().get();
        }
        bulk.emplace(jobName, tables);
        // Stored before the first line runs, so a run that fails later still names the copy to go
        // back to.
        result.snapshot = bulk->snapshot().name;
    }

    SqlSession session(db);
    // The hook reads writes by reference, so the set has to live as long as the session does.
    session.setBeforeWrite([&](const QString &table) {
        // Every table a run changes has its copy; one the reading beforehand missed is not
        // changed at all.
        if (!writes.contains(table))
            throw Error(Error::Other,
                        u"資料表 "_s + table + u" 沒有在執行前備份，這個指令沒有執行"_s);
    });
    for (const Line &l : std::as_const(todo)) {
        if (options.progress)
            options.progress(l.number - 1, int(options.lines.size()),
                             u"執行第 "_s + QString::number(l.number) + u" 行 .."_s);
        // A new sink for each line, so rows gathered by a query that then fails do not replace the
        // result of the last one that succeeded.
        KeptRows rows(options.shownRows);
        SqlResult r;
        try {
            r = session.run(l.text, rows);
        } catch (const Error &e) {
            // The failure is returned, not thrown, so the caller also receives the changes and
            // rows of the lines before it.
            result.failedLine = l.number;
            result.failure = lineWord(l.number) + l.text + u'\n' + e.message();
            // The log never quotes a statement: it may hold a name or an ID.
            const QString why = e.code() == Error::Other ? u"SQL 指令無法執行"_s : e.message();
            // The earlier lines' changes stand, so their total goes into the log with the reason.
            // Without a guard the failure is told through the result alone.
            if (bulk)
                bulk->fail(lineWord(l.number) + why + u"；前面各行變更 "_s +
                           QString::number(result.changed) + u" 筆"_s);
            return result;
        }
        // Reached after success alone: when the third statement fails, this stays at 2.
        ++result.statements;
        if (rows.gaveRows()) {
            result.queryLine = l.number;
            result.columns = rows.m_columns;
            result.rows = std::move(rows.m_rows);
            result.rowCount = rows.m_count;
        }
        // Other kinds add to the statement count but give no change text. An update that matches
        // nothing still gets its line, with 0 rows.
        if (r.kind == SqlKind::Update || r.kind == SqlKind::Insert || r.kind == SqlKind::Delete) {
            result.changes << changeText(l.number, r.kind, r.changed);
            result.changed += r.changed;
        }
    }
    if (bulk)
        bulk->finish(result.changed);
    return result;
}

// --- The list's grid --------------------------------------------------------------------------

CommandGrid::CommandGrid(QWidget *parent) : QTableView(parent)
{
    setTabKeyNavigation(false);
}

void CommandGrid::finishEditing()
{
    // Makes the call harmless when no cell is being edited, so callers need not ask first.
    if (state() != EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        // The text must reach the model's setData before the editor is closed, since closing by
        // itself stores nothing. NoHint keeps the view from opening another editor afterwards.
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QModelIndex CommandGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const int rows = model() ? model()->rowCount() : 0;
    const QModelIndex at = currentIndex();
    // Two cases add a row: an empty list, which has no current cell, and Down pressed on the last
    // row. Other moves go to the base class.
    if (action == MoveDown && appendRow && (rows == 0 || (at.isValid() && at.row() == rows - 1))) {
        // What is being typed into the last line decides whether it is blank.
        finishEditing();
        // The new row becomes the cursor's target. When appendRow refuses, the ordinary move below
        // leaves the cursor on the last row.
        if (appendRow())
            return model()->index(model()->rowCount() - 1, 0);
    }
    return QTableView::moveCursor(action, modifiers);
}

CommandListModel::CommandListModel(Table &table, std::function<void(const QString &)> onError,
                                   QObject *parent)
    : TableModel(table, {u"SQL指令集"_s}, parent), m_onError(std::move(onError))
{
    // Passes the member, because the parameter has been moved from by now. The model keeps the
    // handler as well, for the refusal it makes itself in setData.
    setErrorHandler(m_onError);
}

bool CommandListModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role == Qt::EditRole && index.isValid()) {
        // Cut to the field, a statement would lose its end, and a WHERE with it.
        QString text = value.toString();
        // Trailing spaces are left out of the measuring, so they cannot make a statement too long.
        // The value handed to the base class is still the one typed.
        while (text.endsWith(u' '))
            text.chop(1);
        const int room = table().fields().at(fieldIndexOf(index.column())).width;
        const int width = Big5::width(text);
        // Both sides are in bytes, not characters: in a field of 10, five Chinese characters fit
        // exactly, and one more letter makes 11 and is refused.
        if (width > room) {
            if (m_onError)
                m_onError(u"指令太長：一行最多 "_s + QString::number(room) +
                          u" 個位元組（中文字算 2 個），這個指令有 "_s + QString::number(width) +
                          u" 個位元組，沒有存入。"_s);
            return false;
        }
    }
    return TableModel::setData(index, value, role);
}

QVariant CommandListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    // A statement wider than the column is read whole from its tooltip.
    if (role == Qt::ToolTipRole)
        return TableModel::data(index, Qt::DisplayRole);
    return TableModel::data(index, role);
}

QVariant CommandListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Numbered as the lines the messages name.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section >= 0 && section < rowCount() ? QVariant(section + 1) : QVariant();
    return TableModel::headerData(section, orientation, role);
}

// --- The query's rows -------------------------------------------------------------------------

void ResultModel::setRows(const QStringList &columns, const QList<QVariantList> &rows)
{
    // Columns and rows change together, so attached views have to drop all they know of the old
    // shape; a reset is the signal that covers both.
    beginResetModel();
    m_columns = columns;
    m_rows = rows;
    endResetModel();
}

int ResultModel::rowCount(const QModelIndex &parent) const
{
    // A cell has no children in a flat table, so a valid parent must give 0; columnCount keeps the
    // same rule.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int ResultModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ResultModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const QVariantList &row = m_rows.at(index.row());
    // A row with fewer values than there are columns shows empty cells at its end instead of being
    // read out of range.
    const QVariant value = index.column() < row.size() ? row.at(index.column()) : QVariant();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return sqlText(value);
    case Qt::TextAlignmentRole: {
        const int type = value.typeId();
        // Whole numbers and doubles go to the right so their digits line up; other types, text and
        // missing values included, go to the left.
        const bool number = type == QMetaType::LongLong || type == QMetaType::Double;
        return QVariant::fromValue(Qt::AlignVCenter | (number ? Qt::AlignRight : Qt::AlignLeft));
    }
    default:
        return {};
    }
}

QVariant ResultModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < m_columns.size() ? QVariant(m_columns.at(section))
                                                      : QVariant();
}

// --- The screen -------------------------------------------------------------------------------

command::command(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(u"command"_s);
    setWindowTitle(u"命令視窗"_s);
    m_table = ctx.db.openExclusive(u"command"_s);
    // Order and filter are cleared so that the grid and commandLines go through the rows alike;
    // otherwise the row numbers would not match the numbers in the messages.
    m_table->setOrder(QString());
    m_table->clearFilter();
    // A blank line ready for typing, after the statements kept from before.
    m_table->appendBlank();

    list = new CommandListModel(
        *m_table, [&ctx](const QString &why) { ctx.desktop.error(why); }, this);
    grid = new CommandGrid(this);
    grid->setObjectName(u"grid"_s);
    grid->setAccessibleName(u"SQL指令集"_s);
    grid->setModel(list);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->horizontalHeader()->setStretchLastSection(true);
    // One line of text a row, so that a list of some length is seen whole.
    const int rowHeight = fontMetrics().height() + 8;
    grid->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    grid->verticalHeader()->setDefaultSectionSize(rowHeight);
    grid->setWordWrap(false);
    grid->setToolTip(u"每行一個 SQL 指令；在最後一行按 ↓ 可以再加一行"_s);
    grid->appendRow = [this] {
        const int rows = list->rowCount();
        // A blank last row is already ready for typing, so pressing Down again does not pile up
        // empty lines.
        if (rows > 0 && list->data(list->index(rows - 1, 0)).toString().trimmed().isEmpty())
            return false;
        // Becomes true only once appendBlank has returned, so an error in it is reported to the
        // grid as no row added.
        bool added = false;
        guarded(m_ctx.desktop, [&] {
            m_table->appendBlank();
            added = true;
        });
        return added;
    };

    runButton = new QPushButton(caption(u"執行"_s, 'G'), this);
    clearButton = new QPushButton(caption(u"清除"_s, 'C'), this);
    for (QPushButton *b : {runButton, clearButton})
        b->setAutoDefault(false);
    connect(runButton, &QPushButton::clicked, this, &command::run);
    connect(clearButton, &QPushButton::clicked, this, &command::clear);

    statusText = new QLabel(this);
    statusText->setObjectName(u"statusText"_s);

    auto *textLabel = new QLabel(u"[執行結果]"_s, this);
    resultText = new QPlainTextEdit(this);
    resultText->setObjectName(u"resultText"_s);
    resultText->setReadOnly(true);
    resultText->setLineWrapMode(QPlainTextEdit::NoWrap);
    bindLabel(textLabel, resultText);

    auto *gridLabel = new QLabel(u"[查詢結果]"_s, this);
    resultCount = new QLabel(this);
    resultCount->setObjectName(u"resultCount"_s);
    results = new ResultModel(this);
    resultGrid = new QTableView(this);
    resultGrid->setObjectName(u"resultGrid"_s);
    resultGrid->setModel(results);
    resultGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    resultGrid->setWordWrap(false);
    resultGrid->verticalHeader()->setDefaultAlignment(Qt::AlignRight | Qt::AlignVCenter);
    resultGrid->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    resultGrid->verticalHeader()->setDefaultSectionSize(rowHeight);
    bindLabel(gridLabel, resultGrid);

    auto *buttons = new QVBoxLayout;
    buttons->addWidget(runButton);
    buttons->addWidget(clearButton);
    buttons->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(grid, 1);
    top->addLayout(buttons);

    auto *countRow = new QHBoxLayout;
    countRow->addWidget(gridLabel);
    countRow->addWidget(resultCount, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 3);
    layout->addWidget(statusText);
    layout->addWidget(textLabel);
    layout->addWidget(resultText, 1);
    layout->addLayout(countRow);
    layout->addWidget(resultGrid, 3);

    setMinimumSize(fontMetrics().horizontalAdvance(u'M') * 50, fontMetrics().height() * 24);

    // The last row is the blank one appended above, so the screen opens ready for a new statement.
    const QModelIndex last = list->index(list->rowCount() - 1, 0);
    grid->setCurrentIndex(last);
    grid->scrollTo(last);
    setFocusProxy(grid);
}

command::~command() = default;

QSize command::sizeHint() const
{
    // Room for a statement of a good length and a query's rows under it.
    return QSize(fontMetrics().horizontalAdvance(u'M') * 84, fontMetrics().height() * 44);
}

void command::run()
{
    // Alt+G leaves the focus where it is: a statement still being typed is in the list first.
    grid->finishEditing();
    guarded(m_ctx.desktop, [this] {
        CommandOptions options;
        options.lines = commandLines(*m_table);
        options.progress = [this](int, int, const QString &status) {
            // The run holds the event loop, so setText alone would not be drawn until the end;
            // repaint draws the label at once and lets no other event in.
            statusText->setText(status);
            statusText->repaint();
        };
        // Empties the previous result first, so old rows do not stand beside the status of the new
        // run.
        showResult({});
        CommandResult result;
        try {
            result = runCommands(m_ctx.db, options);
        } catch (...) {
            // The status may still name a line. It is cleared here, and the error goes on to
            // guarded.
            statusText->clear();
            throw;
        }
        showResult(result);
        // Must follow showResult, which clears the status when nothing ran and nothing failed.
        if (result.statements == 0 && result.failedLine == 0)
            statusText->setText(u"沒有要執行的指令"_s);
        if (!result.failure.isEmpty())
            m_ctx.desktop.error(result.failure);
    });
}

// An empty CommandResult blanks the whole output, which is how run and clear use it.
void command::showResult(const CommandResult &r)
{
    resultText->setPlainText(r.changes.join(u'\n'));
    results->setRows(r.columns, r.rows);
    if (r.queryLine > 0) {
        QString count = lineWord(r.queryLine) + QString::number(r.rowCount) + u" 筆"_s;
        if (r.rowCount > r.rows.size())
            count += u"，只列出前 "_s + QString::number(r.rows.size()) + u" 筆"_s;
        resultCount->setText(count);
        resultGrid->resizeColumnsToContents();
        // A long text does not push the other columns out of sight.
        const int widest = resultGrid->viewport()->width() / 2;
        // Columns are fitted to their contents first and then capped: in a view 800 wide, one of
        // 1200 becomes 400 and one of 90 stays. The tooltip still gives the whole text.
        for (int c = 0; c < results->columnCount(); ++c)
            resultGrid->setColumnWidth(c, std::min(resultGrid->columnWidth(c), widest));
    } else {
        resultCount->clear();
    }
    // Failure is asked first, since a failed run may also have statements that succeeded.
    if (r.failedLine > 0)
        statusText->setText(u"第 "_s + QString::number(r.failedLine) + u" 行的指令失敗，已執行 "_s +
                            QString::number(r.statements) + u" 個指令"_s);
    else if (r.statements > 0)
        statusText->setText(u"已執行 "_s + QString::number(r.statements) + u" 個指令"_s);
    else
        statusText->clear();
}

void command::clear()
{
    // The editor is closed before its row disappears with the zap.
    grid->finishEditing();
    guarded(m_ctx.desktop, [this] { m_table->zap(); });
    showResult({});
    grid->setFocus();
}

void command::closeEvent(QCloseEvent *event)
{
    // A statement still being typed is stored before the screen goes.
    grid->finishEditing();
    QWidget::closeEvent(event);
}

void opencommand(AppContext &ctx)
{
    // Made without a parent, so where showModeless is not set it opens as a window of its own.
    auto *screen = new command(ctx);
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::utilities
