#pragma once

#include "data/error.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

namespace dorvane {

class Database;

// What a statement does to the tables, as the command window reports it.
enum class SqlKind { Select, Update, Insert, Delete, Other };

struct SqlResult
{
    SqlKind kind = SqlKind::Other;
    QStringList columns;      // of a statement that gives rows
    QList<QVariantList> rows; // qlonglong, double, QString or QByteArray; invalid for NULL
    qint64 changed = 0;       // rows updated, inserted or deleted by an Update, Insert or Delete
};

// What a statement would do, learnt without running it.
struct SqlPlan
{
    SqlKind kind = SqlKind::Other;
    QStringList writes; // tables of the data folder it would change, lower case, sorted
    QStringList reads;  // tables of the data folder it reads
};

// Receives a statement's result as it comes: the column names once (for a statement that gives
// rows, even when it gives none), then each row.
class SqlRowSink
{
public:
    virtual ~SqlRowSink() = default;
    virtual void columns(const QStringList &names) = 0;
    virtual void row(const QVariantList &values) = 0;
};

// SQL over the open tables of a data folder. Every table of the database and every DBF file
// of the folder is a table of the same name whose columns are its fields: text without its
// padding blanks (TEXT), numbers as INTEGER when they have no decimals and REAL otherwise (a
// blank number is NULL), dates as TEXT 'YYYY-MM-DD' (NULL when empty), logicals as 0 or 1. The
// rowid is the record number. Rows marked deleted are not there; a screen's filter hides
// nothing, and no statement moves a table's current row, order or filter.
//
// Statements change the very tables the screens show, through the table layer and its checks
// (Big5, field widths, numbers, dates); an INSERT appends, a DELETE marks rows deleted. A
// statement is all or nothing: its changes are held until it has run to its end, every value
// checked, and only then written, so one that fails changes no row.
//
// The connection has no database file of its own, loads no extensions, and refuses ATTACH,
// DETACH, VACUUM INTO, writable-schema pragmas and transactions of several statements.
//
// The tables are taken from the database while a statement runs and handed back when it ends,
// so a session may stay open beside screens that open tables exclusively. The folder's DBF
// files are listed when the session is made: a file copied in later needs a new session.
class SqlSession
{
public:
    explicit SqlSession(Database &db);
    ~SqlSession();
    SqlSession(const SqlSession &) = delete;
    SqlSession &operator=(const SqlSession &) = delete;

    // The tables statements can name, lower case, sorted.
    QStringList tableNames() const;

    // Compiles the statement without running it. Throws Error as run() does for a statement
    // that cannot be compiled.
    SqlPlan describe(const QString &statement);

    // Runs one statement. Throws Error: with the table layer's reason in Chinese (a value a
    // field cannot hold, with the table, row and field named; a table another screen holds
    // exclusively), the refusal in Chinese for what the connection does not allow, SQLite's
    // own text for anything else (a syntax error, an unknown column).
    SqlResult run(const QString &statement);
    // The same, handing the rows to the sink as they come instead of keeping them in the result.
    SqlResult run(const QString &statement, SqlRowSink &sink);

    // Called with a table's name when a statement has run to its end and its changes are
    // about to be written to that table (a safety copy can be taken then). What it throws fails
    // the statement with nothing written to that table.
    void setBeforeWrite(std::function<void(const QString &table)> hook);

    struct Impl;

private:
    std::unique_ptr<Impl> d;
};

// A value of a result as SQLite writes it: 60.0, 12, the text itself, X'0A1B' for a blob, an
// empty text for NULL.
QString sqlText(const QVariant &value);

} // namespace dorvane
