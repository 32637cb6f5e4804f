/*
 * Copies a table into SQLite: the field definitions become the column list, then one prepared
 * INSERT is bound afresh for each selected row. Statements without parameters go through
 * execOrExit, which ends the process on an error.
 */
#include "bench/support/nativetable.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>

using namespace Qt::StringLiterals;

namespace dorvane::bench {

void execOrExit(sqlite3 *db, const QString &statement)
{
    char *error = nullptr;
    if (sqlite3_exec(db, statement.toUtf8().constData(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", error);
        std::exit(1);
    }
}

void copyIntoSqlite(sqlite3 *db, const Table &t, const QString &name)
{
    // All three lists follow the field order, so refs[i] belongs to parameter i + 1. Fields A
    // (text) and B (N with 2 decimals) give "A TEXT, B REAL" and "?, ?".
    QStringList columns, marks;
    QList<FieldRef> refs;
    for (const FieldDef &f : t.fields()) {
        const char *type = f.type == 'N'   ? (f.decimals > 0 ? "REAL" : "INTEGER")
                           : f.type == 'L' ? "INTEGER"
                                           : "TEXT";
        columns << f.name + u' ' + QString::fromLatin1(type);
        marks << u"?"_s;
        refs << t.ref(f.name);
    }
    execOrExit(db, u"CREATE TABLE "_s + name + u" ("_s + columns.join(u", "_s) + u")"_s);
    // Outside a transaction SQLite would commit each insert by itself, which is far slower.
    execOrExit(db, u"BEGIN"_s);
    sqlite3_stmt *insert = nullptr;
    const QByteArray sql =
        (u"INSERT INTO "_s + name + u" VALUES ("_s + marks.join(u", "_s) + u")"_s).toUtf8();
    sqlite3_prepare_v2(db, sql.constData(), -1, &insert, nullptr);
    for (int recno : t.select()) {
        const Row r = t.rowAt(recno);
        for (int i = 0; i < refs.size(); ++i) {
            const FieldRef &f = refs.at(i);
            // Blank is tested before the type, or an empty number would be stored as a value
            // instead of NULL.
            if (r.isBlank(f)) {
                sqlite3_bind_null(insert, i + 1);
            } else if (f.type() == 'N' && f.decimals() > 0) {
                sqlite3_bind_double(insert, i + 1, r.num(f));
            } else if (f.type() == 'N') {
                sqlite3_bind_int64(insert, i + 1, sqlite3_int64(r.num(f)));
            } else if (f.type() == 'L') {
                sqlite3_bind_int(insert, i + 1, r.logical(f) ? 1 : 0);
            } else {
                // This text is gone before the step below runs, so SQLITE_TRANSIENT has SQLite
                // keep its own copy.
                const QByteArray text = f.type() == 'D'
                                            ? r.date(f).toString(u"yyyy-MM-dd"_s).toUtf8()
                                            : r.str(f).toUtf8();
                sqlite3_bind_text(insert, i + 1, text.constData(), int(text.size()),
                                  SQLITE_TRANSIENT);
            }
        }
        sqlite3_step(insert);
        // A reset keeps the old bindings; that does no harm because the loop binds every parameter
        // again, nulls included.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    execOrExit(db, u"COMMIT"_s);
}

} // namespace dorvane::bench
