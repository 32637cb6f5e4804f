#pragma once

// A table of ours as a native SQLite table, for the benchmarks that time the same job on both.

#include "data/table.h"

#include <QString>

struct sqlite3;

namespace dorvane::bench {

// Runs a statement that returns nothing; a failure ends the benchmark with SQLite's words.
void execOrExit(sqlite3 *db, const QString &statement);

// Creates `name` with the table's columns (text without its padding, numbers as INTEGER or
// REAL, NULL when blank, dates as 'YYYY-MM-DD', logicals as 0/1) and copies every row shown,
// in one transaction. Indexes are the caller's.
void copyIntoSqlite(sqlite3 *db, const Table &t, const QString &name);

} // namespace dorvane::bench
