/*
 * Lets SQL run over DBF tables by registering them as virtual tables on an in-memory SQLite
 * connection, so SQLite parses and evaluates while the rows stay in the table layer. Compiling a
 * statement passes through an authorizer that refuses some actions and notes the statement's kind
 * and the tables it touches. For reading, xBestIndex picks a tag, xFilter turns the constraint
 * values into a key range and xColumn converts fields row by row. For writing, xUpdate checks and
 * queues changes, and xCommit applies them when the statement ends. The callbacks share one Impl,
 * so resetStatement has to run before a statement is compiled, and tables opened for it stay held
 * until it is over.
 */
#include "data/sqltables.h"

#include "data/big5.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/schema.h"
#include "data/table.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <QStringEncoder>

#include <sqlite3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

struct VTab;

// One changed row of a statement, held until the statement has run to its end.
struct Change
{
    int recno = 0; // the row updated; for an insert the number it will get
    // Pairs of column index and value. An invalid QVariant blanks the field; a column an UPDATE
    // leaves alone, or one an INSERT gives as NULL, has no pair.
    QList<QPair<int, QVariant>> values;
};

// One table's queue between xBegin and xCommit or xRollback. Holding changes back means a running
// scan does not meet rows the same statement has already altered or added.
struct Pending
{
    QList<Change> updates;
    QList<Change> inserts;
    QList<int> deletes;
    bool isEmpty() const { return updates.isEmpty() && inserts.isEmpty() && deletes.isEmpty(); }
};

// A tag the planner may seek in: its name and its fields as column numbers.
struct PlanTag
{
    QString name;
    // Indexes into VTab::fields, in the order the key is put together. xBestIndex depends on that
    // order to find the leading fields it can use.
    QList<int> columns;
};

// Client data handed to SQLite with a module and returned to xConnect as aux, which is how one set
// of callbacks serves many tables. SQLite keeps the bare pointer, so the object has to live as
// long as the connection.
struct ModuleAux
{
    SqlSession::Impl *session = nullptr;
    QString name;
};

QString tableWord(const QString &name)
{
    return u"資料表 "_s + name;
}

// Compares without regard to ASCII case; a null text, which the authorizer may pass for an absent
// argument, matches nothing.
bool isOneOf(const char *text, std::initializer_list<const char *> words)
{
    if (!text)
        return false;
    for (const char *w : words) {
        if (sqlite3_stricmp(text, w) == 0)
            return true;
    }
    return false;
}

// The text has to be fetched before the byte count: sqlite3_value_text may convert the value to
// UTF-8 in place, and the count then refers to that form.
QString utf8Text(sqlite3_value *v)
{
    const auto *p = reinterpret_cast<const char *>(sqlite3_value_text(v));
    return QString::fromUtf8(p, sqlite3_value_bytes(v));
}

} // namespace

// State shared by the SQLite callbacks and the session's public methods. Part of it lasts as long
// as the session (names, keys, modules, connected tables), the rest describes the current
// statement and is renewed by resetStatement and HeldTables.
struct SqlSession::Impl
{
    Database &db;
    sqlite3 *conn = nullptr;
    QStringList names;
    // Owns the client data whose bare pointers SQLite was given, so entries stay until the
    // connection has been closed.
    std::vector<std::unique_ptr<ModuleAux>> auxes;
    // Virtual tables SQLite has connected, by table name. The pointers are borrowed: xConnect
    // enters them and xDisconnect removes them just before deleting the object.
    QHash<QString, VTab *> connected;
    // The tables a statement works on, taken from the database for its run only.
    QHash<QString, std::shared_ptr<Table>> held;

    // Called by apply() with the table's name before its first record is changed; a table with
    // nothing queued does not trigger it.
    std::function<void(const QString &)> beforeWrite;

    std::optional<Error> failure; // the table layer's reason for the statement's failure
    QString refusal;              // why the connection refused what the statement asked

    // What the statement being compiled does.
    SqlKind kind = SqlKind::Other;
    // Lower-case names of tables from keys, including those written by a trigger. Other tables,
    // such as temporary ones, are left out.
    QSet<QString> writes;
    QSet<QString> reads;

    QSet<QByteArray> keys; // the names as UTF-8, lower case
    // The authorizer asks about every column of a table in turn.
    QByteArray lastAsked;
    // The cached answer for lastAsked.
    bool lastOurs = false;
    // The table last entered in reads, so a run of columns from one table enters it once.
    QByteArray lastRead;

    explicit Impl(Database &database) : db(database) {}

    // Looks the name up in keys only when it differs from the previous one. The name stays behind
    // in lastAsked, and authorize() takes it from there directly after the call.
    bool isOurs(const char *table)
    {
        if (!table)
            return false;
        if (lastAsked != table) {
            lastAsked = table;
            lastOurs = keys.contains(lastAsked.toLower());
        }
        return lastOurs;
    }

    Table &table(const QString &name);

    // Keeps the first error of a statement, since later ones tend to be consequences of it.
    void fail(const Error &e)
    {
        if (!failure)
            failure = e;
    }

    // Leaves lastAsked and lastOurs alone: keys is filled once in the constructor, so a cached
    // answer stays right across statements.
    void resetStatement()
    {
        failure.reset();
        refusal.clear();
        kind = SqlKind::Other;
        writes.clear();
        reads.clear();
        lastRead.clear();
    }

    // Goes from the most to the least telling reason: the table layer's own error, then the
    // explanation for a refusal, then SQLite's message, which for a refusal would say little more
    // than that it was not authorized.
    Error currentError() const
    {
        if (failure)
            return *failure;
        if (!refusal.isEmpty())
            return Error(Error::Other, refusal);
        return Error(Error::Other, QString::fromUtf8(sqlite3_errmsg(conn)));
    }
};

namespace {

// ---------------------------------------------------------------------------------------------
// The virtual table of one DBF table

struct VTab : sqlite3_vtab
{
    SqlSession::Impl *session = nullptr;
    QString name;
    // A copy made when the table was connected. SQLite's declared columns follow it, so
    // Impl::table compares it with the fields the file has now.
    QList<FieldDef> fields;
    QList<PlanTag> tags;
    Pending pending;
};

// A scan in one of two modes: walking records by number, or stepping through a list of record
// numbers found beforehand. xFilter chooses the mode and may do so again on the same cursor, for
// instance for the inner table of a join.
struct Cursor : sqlite3_vtab_cursor
{
    // Borrowed; the session's held map keeps the table open until the statement has ended.
    Table *table = nullptr;
    QList<FieldRef> fields; // of the table, column by column
    bool listed = false;    // rows from a tag or a rowid rather than every record
    QList<int> rows;
    // Position in rows, meaningful only when listed is set.
    qsizetype at = 0;
    int recno = 0; // the row when every record is walked
    // Number of records when the walk began, which is where xNext stops.
    int count = 0;

    // Record numbers start at 1, so 0 is free to mean that there is no current row.
    int current() const { return listed ? (at < rows.size() ? rows.at(at) : 0) : recno; }
    bool eof() const { return listed ? at >= rows.size() : recno == 0; }
};

VTab *vtabOf(sqlite3_vtab *v)
{
    return static_cast<VTab *>(v);
}

Cursor *cursorOf(sqlite3_vtab_cursor *c)
{
    return static_cast<Cursor *>(c);
}

void setMessage(sqlite3_vtab *v, const QString &message)
{
    // SQLite releases zErrMsg with sqlite3_free, so the text must come from its own allocator and
    // an earlier message has to be freed first. The "%s" keeps percent signs in a message from
    // being taken as format codes.
    sqlite3_free(v->zErrMsg);
    v->zErrMsg = sqlite3_mprintf("%s", message.toUtf8().constData());
}

// Runs a callback's body, turning what it throws into SQLite's error code.
template <class F> int guard(sqlite3_vtab *v, F body)
{
    // C++ exceptions must not travel through SQLite's C frames. The Error itself is kept in the
    // session to be thrown again once SQLite has returned, while SQLite gets just its text.
    try {
        return body();
    } catch (const Error &e) {
        vtabOf(v)->session->fail(e);
        setMessage(v, e.message());
        return SQLITE_ERROR;
    } catch (const std::bad_alloc &) {
        return SQLITE_NOMEM;
    }
}

// The declared type sets the column's affinity and so how SQLite compares it: a number field with
// 0 decimals becomes INTEGER, one with 1 decimal REAL, and a text field compared with the number 8
// is compared with '8'.
QString declaredType(const FieldDef &f)
{
    switch (f.type) {
    case 'N':
    case 'F':
        return f.decimals == 0 ? u"INTEGER"_s : u"REAL"_s;
    case 'L':
        return u"INTEGER"_s;
    default: // C, D (as 'YYYY-MM-DD') and memo fields of other programs' files
        return u"TEXT"_s;
    }
}

// Quoting lets a field be named like an SQL keyword. A quote inside the name is doubled, so a"b
// becomes "a""b".
QString quoted(const QString &name)
{
    QString q = name;
    q.replace(u"\""_s, u"\"\""_s);
    return u'"' + q + u'"';
}

// Builds the virtual table the first time a statement names it. Columns are declared in the order
// of the file's fields, so SQLite's column number serves as index into fields everywhere else.
int xConnect(sqlite3 *conn, void *aux, int, const char *const *, sqlite3_vtab **out, char **error)
{
    auto *a = static_cast<ModuleAux *>(aux);
    SqlSession::Impl *s = a->session;
    try {
        Table &t = s->table(a->name);
        auto v = std::make_unique<VTab>();
        v->session = s;
        v->name = a->name;
        v->fields = t.fields();
        QStringList columns;
        for (const FieldDef &f : v->fields)
            columns << quoted(f.name) + u' ' + declaredType(f);
        const QByteArray sql = (u"CREATE TABLE x("_s + columns.join(u", "_s) + u')').toUtf8();
        const int rc = sqlite3_declare_vtab(conn, sql.constData());
        // Nothing has been entered in the session yet, so returning here simply lets the
        // unique_ptr free the object.
        if (rc != SQLITE_OK)
            return rc;
        // Seeks go through the tags the schema gives the table, on text fields only: only
        // their keys sort as SQL compares (see bestIndex).
        if (const TableDef *def = findTableDef(a->name)) {
            // The schema may name tags the opened table does not have; those are skipped, as a
            // seek needs the real one.
            const QStringList present = t.tags();
            for (const TagDef &tag : def->tags) {
                if (!present.contains(tag.name, Qt::CaseInsensitive))
                    continue;
                PlanTag p{tag.name, {}};
                for (const QString &field : tag.fields) {
                    const int fi = t.fieldIndex(field);
                    if (fi < 0 || v->fields.at(fi).type != 'C') {
                        // One unfit field drops the whole tag, and the empty column list tells the
                        // code below. In the schema, clanosetno is dropped for its numeric setno,
                        // while excelprn, made of three text fields, stays.
                        p.columns.clear();
                        break;
                    }
                    p.columns << fi;
                }
                if (!p.columns.isEmpty())
                    v->tags << p;
            }
        }
        // Entered before release() hands ownership to SQLite, which gives the object back through
        // xDisconnect.
        s->connected.insert(a->name, v.get());
        *out = v.release();
        return SQLITE_OK;
    } catch (const Error &e) {
        s->fail(e);
        *error = sqlite3_mprintf("%s", e.message().toUtf8().constData());
        return SQLITE_ERROR;
    } catch (const std::bad_alloc &) {
        return SQLITE_NOMEM;
    }
}

// Also used as xDestroy. The entry in connected goes first, so Impl::table cannot reach an object
// that is being deleted.
int xDisconnect(sqlite3_vtab *v)
{
    VTab *vt = vtabOf(v);
    vt->session->connected.remove(vt->name);
    sqlite3_free(v->zErrMsg);
    delete vt;
    return SQLITE_OK;
}

// ---- planning

// idxNum: the tag (its index + 1) in the low byte, RowidPlan for a lookup by record number;
// the number of leading tag fields compared for equality in the next four bits; then whether a
// lower and an upper bound on the field after them follow among the arguments.
constexpr int RowidPlan = 0xFF;
// Example: the third tag (index 2) with one equal field and a lower bound is 3 | 1 << 8 | 1 << 12
// = 4355.
constexpr int EqualShift = 8;
constexpr int LowerBit = 1 << 12;
constexpr int UpperBit = 1 << 13;

// Chooses between a record number, a tag and a full walk, and tells SQLite through argvIndex which
// constraint values xFilter is to receive. SQLite may call it several times for one statement with
// different constraints usable.
int xBestIndex(sqlite3_vtab *v, sqlite3_index_info *info)
{
    return guard(v, [&] {
        VTab *vt = vtabOf(v);
        // At least 1, so an empty table still gets a sensible cost.
        const double n = std::max(1, vt->session->table(vt->name).recordCount());
        struct Use
        {
            // Positions in info->aConstraint, -1 for none. Of several constraints of one sort on a
            // column the first is taken and SQLite checks the others itself.
            int eq = -1, lower = -1, upper = -1;
        };
        QList<Use> use(vt->fields.size());
        int rowidEq = -1;
        for (int i = 0; i < info->nConstraint; ++i) {
            const auto &c = info->aConstraint[i];
            // Not usable means that the value is not at hand in this plan, as when it comes from a
            // table joined later.
            if (!c.usable)
                continue;
            // A negative column is the rowid, here the record number. Only equality on it is used;
            // ranges are left to SQLite.
            if (c.iColumn < 0) {
                if (c.op == SQLITE_INDEX_CONSTRAINT_EQ)
                    rowidEq = i;
                continue;
            }
            // A key holds the stored bytes: a comparison under another collation (NOCASE)
            // finds rows a seek would not.
            const char *collation = sqlite3_vtab_collation(info, i);
            if (collation && sqlite3_stricmp(collation, "BINARY") != 0)
                continue;
            Use &u = use[c.iColumn];
            switch (c.op) {
            case SQLITE_INDEX_CONSTRAINT_EQ:
                if (u.eq < 0)
                    u.eq = i;
                break;
            case SQLITE_INDEX_CONSTRAINT_GT:
            // Strict and inclusive comparisons share a slot: a range that also takes in the bound
            // itself merely hands over rows that SQLite then drops.
            case SQLITE_INDEX_CONSTRAINT_GE:
                if (u.lower < 0)
                    u.lower = i;
                break;
            case SQLITE_INDEX_CONSTRAINT_LT:
            case SQLITE_INDEX_CONSTRAINT_LE:
                if (u.upper < 0)
                    u.upper = i;
                break;
            default:
                break;
            }
        }

        // The rows a plan hands over are a superset of the answer and SQLite checks every
        // constraint again (omit stays 0), so a bound a key cannot express is simply left out.
        if (rowidEq >= 0) {
            // argvIndex counts from 1, so this value arrives in xFilter as argv[0].
            info->aConstraintUsage[rowidEq].argvIndex = 1;
            info->idxNum = RowidPlan;
            info->estimatedCost = 1;
            info->estimatedRows = 1;
            // A record number names at most one row, and this flag lets SQLite rely on that.
            info->idxFlags = SQLITE_INDEX_SCAN_UNIQUE;
            return SQLITE_OK;
        }

        // A full walk is the plan to beat, at a cost of one per record. With 10000 records, one
        // equal field gives 10000 / 50 = 200 rows and a cost of about 13.3 + 200, so the tag wins;
        // with a single record the tag costs 2 and the walk stays.
        double bestCost = n;
        double bestRows = n;
        int best = -1, bestEqual = 0, bestLower = -1, bestUpper = -1;
        for (int ti = 0; ti < vt->tags.size(); ++ti) {
            const PlanTag &tag = vt->tags.at(ti);
            int k = 0;
            // Counts the leading key fields compared for equality. The count stops at the first
            // gap, because a key prefix cannot skip a field.
            while (k < tag.columns.size() && use.at(tag.columns.at(k)).eq >= 0)
                ++k;
            int lower = -1, upper = -1;
            // A range can be used just on the field directly after the equal ones; beyond that,
            // matching keys no longer lie together.
            if (k < tag.columns.size()) {
                lower = use.at(tag.columns.at(k)).lower;
                upper = use.at(tag.columns.at(k)).upper;
            }
            if (k == 0 && lower < 0 && upper < 0)
                continue;
            double rows = n;
            // Rough guesses in place of statistics: an equal field keeps one row in 50, a bound
            // one in 4.
            for (int i = 0; i < k; ++i)
                rows /= 50;
            if (lower >= 0)
                rows /= 4;
            if (upper >= 0)
                rows /= 4;
            rows = std::max(rows, 1.0);
            const double cost = std::log2(n + 1) + rows;
            // Strictly less, so among tags of equal cost the earlier one in the schema is kept.
            if (cost < bestCost) {
                bestCost = cost;
                bestRows = rows;
                best = ti;
                bestEqual = k;
                bestLower = lower;
                bestUpper = upper;
            }
        }
        info->estimatedCost = bestCost;
        info->estimatedRows = sqlite3_int64(bestRows);
        if (best < 0) {
            info->idxNum = 0;
            return SQLITE_OK;
        }
        const PlanTag &tag = vt->tags.at(best);
        // Numbers the arguments in the order xFilter takes them: the equal fields in key order,
        // then the lower bound, then the upper. The two functions have to change together.
        int arg = 0;
        QStringList shown;
        for (int i = 0; i < bestEqual; ++i) {
            info->aConstraintUsage[use.at(tag.columns.at(i)).eq].argvIndex = ++arg;
            shown << vt->fields.at(tag.columns.at(i)).name + u" ="_s;
        }
        const QString next = bestEqual < tag.columns.size()
                                 ? vt->fields.at(tag.columns.at(bestEqual)).name
                                 : QString();
        if (bestLower >= 0) {
            info->aConstraintUsage[bestLower].argvIndex = ++arg;
            shown << next + u" >"_s;
        }
        if (bestUpper >= 0) {
            info->aConstraintUsage[bestUpper].argvIndex = ++arg;
            shown << next + u" <"_s;
        }
        // The tag index is stored plus 1, because an idxNum of 0 stands for the full walk.
        info->idxNum = (best + 1) | (bestEqual << EqualShift) | (bestLower >= 0 ? LowerBit : 0) |
                       (bestUpper >= 0 ? UpperBit : 0);
        // Shown by EXPLAIN QUERY PLAN.
        info->idxStr = sqlite3_mprintf(
            "%s", (u"tag "_s + tag.name + u": "_s + shown.join(u", "_s)).toUtf8().constData());
        // The text comes from sqlite3_mprintf, so SQLite is told to free it.
        info->needToFreeIdxStr = 1;
        return SQLITE_OK;
    });
}

// ---- reading

int xOpen(sqlite3_vtab *v, sqlite3_vtab_cursor **out)
{
    return guard(v, [&] {
        VTab *vt = vtabOf(v);
        auto c = std::make_unique<Cursor>();
        c->table = &vt->session->table(vt->name);
        // Field handles are made once per cursor rather than for each value xColumn reads.
        for (int i = 0; i < c->table->fields().size(); ++i)
            c->fields << c->table->ref(i);
        *out = c.release();
        return SQLITE_OK;
    });
}

int xClose(sqlite3_vtab_cursor *c)
{
    delete cursorOf(c);
    return SQLITE_OK;
}

// A value compared with a text field as SQLite would compare it: numbers as their text.
std::optional<QString> textOperand(sqlite3_value *v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_TEXT:
    case SQLITE_INTEGER:
    case SQLITE_FLOAT: {
        // utf8Text may convert a number in place, and the argument belongs to SQLite, so a copy is
        // converted instead.
        sqlite3_value *copy = sqlite3_value_dup(v);
        if (!copy)
            throw std::bad_alloc();
        const QString text = utf8Text(copy);
        sqlite3_value_free(copy);
        return text;
    }
    // NULL and blobs have no text to build a key from; the caller then does without that
    // constraint.
    default:
        return std::nullopt;
    }
}

// Bounds on a key hold for text of printable ASCII only: such text sorts the same in Big5
// and in UTF-8, and no character of it sorts below the padding blank.
bool printableAscii(const QString &text)
{
    // An empty text passes, and as a bound it adds nothing to the key.
    for (QChar c : text) {
        if (c.unicode() < 0x20 || c.unicode() > 0x7E)
            return false;
    }
    return true;
}

// Puts the cursor on the first record not marked deleted. When there is none, recno stays 0, which
// eof() takes for the end.
void walkAll(Cursor *c)
{
    c->listed = false;
    c->count = c->table->recordCount();
    c->recno = 0;
    for (int r = 1; r <= c->count; ++r) {
        if (!c->table->isDeleted(r)) {
            c->recno = r;
            break;
        }
    }
}

// Starts or restarts a scan by undoing the coding of xBestIndex. Returning early with listed set
// and rows empty means no match, whereas falling back to walkAll leaves the whole decision to
// SQLite.
int xFilter(sqlite3_vtab_cursor *cur, int idxNum, const char *, int argc, sqlite3_value **argv)
{
    sqlite3_vtab *v = cur->pVtab;
    return guard(v, [&] {
        VTab *vt = vtabOf(v);
        Cursor *c = cursorOf(cur);
        Table &t = *c->table;
        // Left over from an earlier run of the same cursor, these would otherwise mix into the new
        // result.
        c->rows.clear();
        c->at = 0;
        if (idxNum == 0) {
            walkAll(c);
            return SQLITE_OK;
        }
        c->listed = true;
        if (idxNum == RowidPlan) {
            if (argc < 1)
                return SQLITE_OK;
            // Asking for the numeric type may convert a text in place, so a copy is used here too.
            sqlite3_value *copy = sqlite3_value_dup(argv[0]);
            if (!copy)
                return SQLITE_NOMEM;
            const int type = sqlite3_value_numeric_type(copy);
            const double d = sqlite3_value_double(copy);
            sqlite3_value_free(copy);
            // 5 and '5' both find record 5; 2.5, 0, a number past the last record or a deleted
            // record finds nothing. The range is tested before the cast, so int(d) does not
            // overflow.
            if ((type == SQLITE_INTEGER || type == SQLITE_FLOAT) && d == std::floor(d) && d >= 1 &&
                d <= t.recordCount() && !t.isDeleted(int(d)))
                c->rows << int(d);
            return SQLITE_OK;
        }

        const PlanTag &tag = vt->tags.at((idxNum & 0xFF) - 1);
        const int equal = (idxNum >> EqualShift) & 0xF;
        // Keys are bytes of the table's code page; other code pages are rare enough here to
        // be walked whole.
        if (t.codePage() != "windows-950") {
            // walkAll also takes back the listed mode set above.
            walkAll(c);
            return SQLITE_OK;
        }
        QByteArray prefix;
        int arg = 0;
        for (int i = 0; i < equal; ++i) {
            const int width = vt->fields.at(tag.columns.at(i)).width;
            const std::optional<QString> text = textOperand(argv[arg++]);
            if (!text) {
                // A comparison without a usable text is not judged here: all undeleted rows are
                // handed over and SQLite tests them.
                walkAll(c);
                return SQLITE_OK;
            }
            // No row holds a character Big5 lacks, nor a text wider than its field.
            if (!Big5::canEncode(*text))
                return SQLITE_OK;
            const QByteArray bytes = Big5::encode(*text);
            if (bytes.size() > width)
                return SQLITE_OK;
            // Key fields are padded to their full width, so the next field starts at its proper
            // place: '8' in a two-byte field contributes "8 ".
            prefix += bytes + QByteArray(width - bytes.size(), ' ');
        }
        // Both ends begin with the equal fields and are lengthened by their own bound. On
        // excelprn, p_schno = '01' and p_kindno >= '05' give from = "0105" and to = "01".
        QByteArray from = prefix;
        QByteArray to = prefix;
        const int width =
            equal < tag.columns.size() ? vt->fields.at(tag.columns.at(equal)).width : 0;
        if (idxNum & LowerBit) {
            // The argument is taken even if its text turns out unusable as a bound, otherwise the
            // upper bound would read the wrong one.
            const std::optional<QString> text = textOperand(argv[arg++]);
            if (text && printableAscii(*text)) {
                QString low = *text;
                // Dropping blanks at the end, like cutting to the width below, can only move the
                // start of the range down, so no matching row is lost.
                while (low.endsWith(u' '))
                    low.chop(1);
                from += low.left(width).toLatin1();
            }
        }
        if (idxNum & UpperBit) {
            const std::optional<QString> text = textOperand(argv[arg++]);
            if (text && printableAscii(*text))
                to += text->left(width).toLatin1();
        }
        c->rows = t.keyRange(tag.name, from, to);
        return SQLITE_OK;
    });
}

int xNext(sqlite3_vtab_cursor *cur)
{
    Cursor *c = cursorOf(cur);
    if (c->listed) {
        ++c->at;
        return SQLITE_OK;
    }
    // Skips records marked deleted and sets recno to 0 past the last one, as eof() expects.
    int r = c->recno + 1;
    while (r <= c->count && c->table->isDeleted(r))
        ++r;
    c->recno = r <= c->count ? r : 0;
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor *cur)
{
    return cursorOf(cur)->eof() ? 1 : 0;
}

// The rowid is the record number. SQLite hands it back to xUpdate to say which record to change or
// delete.
int xRowid(sqlite3_vtab_cursor *cur, sqlite3_int64 *rowid)
{
    *rowid = cursorOf(cur)->current();
    return SQLITE_OK;
}

// Text may be padded with blanks or with NUL bytes; both are dropped at its end.
bool blankByte(char c)
{
    return c == ' ' || c == '\0';
}

// A number field as SQL sees it: NULL when blank; what cannot be read counts 0, as the table
// layer reads it.
void resultNumber(sqlite3_context *ctx, QByteArrayView raw, const FieldDef &f)
{
    const QByteArrayView b = raw.trimmed();
    if (b.isEmpty() || std::all_of(b.begin(), b.end(), [](char c) { return c == '\0'; })) {
        sqlite3_result_null(ctx);
        return;
    }
    bool ok = false;
    // Whole numbers are read as integers first, because a double would lose digits beyond about
    // 15.
    if (f.decimals == 0) {
        const qlonglong i = b.toLongLong(&ok);
        if (ok) {
            sqlite3_result_int64(ctx, i);
            return;
        }
    }
    double d = b.toDouble(&ok);
    // Text that is no number, such as a field filled with asterisks, counts 0.
    if (!ok)
        d = 0;
    // Reached when an integer field holds a form like "3.0", which becomes 3, while "2.5" stays a
    // double. The limit lies below 2^63, about 9.22e18, so the cast fits.
    if (f.decimals == 0 && d == std::floor(d) && std::fabs(d) < 9.0e18)
        sqlite3_result_int64(ctx, sqlite3_int64(d));
    else
        sqlite3_result_double(ctx, d);
}

// Converts one field of the current row. Errors are reported through ctx as well as the return
// code, which is why it catches them itself instead of using guard().
int xColumn(sqlite3_vtab_cursor *cur, sqlite3_context *ctx, int column)
{
    // An UPDATE asks for the columns it does not set only to hand them back unchanged.
    if (sqlite3_vtab_nochange(ctx))
        return SQLITE_OK;
    Cursor *c = cursorOf(cur);
    VTab *vt = vtabOf(cur->pVtab);
    try {
        const Row row = c->table->rowAt(c->current());
        const FieldDef &f = vt->fields.at(column);
        // The columns were declared at connect time but the handles come from the table as opened
        // now, so the index is tested before it is used.
        if (column >= c->fields.size())
            c->table->ref(column); // throws: a column the table's file no longer has
        const FieldRef &field = c->fields.at(column);
        const QByteArrayView raw = row.bytes(field);
        switch (f.type) {
        case 'C': {
            qsizetype n = raw.size();
            while (n > 0 && blankByte(raw.at(n - 1)))
                --n;
            // ASCII bytes are the same in the table's code page and in UTF-8 and can go out
            // undecoded. A two-byte Big5 character is noticed by its first byte, which is 0x81 or
            // higher, even if its second is below 0x80.
            bool ascii = true;
            for (qsizetype i = 0; i < n; ++i) {
                if (quint8(raw.at(i)) >= 0x80) {
                    ascii = false;
                    break;
                }
            }
            if (ascii) {
                // SQLITE_TRANSIENT makes SQLite copy the bytes, which lie in the table's record
                // and not in memory SQLite may keep.
                sqlite3_result_text(ctx, raw.constData(), int(n), SQLITE_TRANSIENT);
            } else {
                const QByteArray text = row.str(field).toUtf8();
                sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
            }
            break;
        }
        case 'N':
        case 'F':
            resultNumber(ctx, raw, f);
            break;
        case 'D': {
            const QDate d = row.date(field);
            if (!d.isValid()) {
                sqlite3_result_null(ctx);
            } else {
                char text[16];
                // Four-digit years and zero-filled parts give ten characters that sort as text in
                // date order.
                std::snprintf(text, sizeof text, "%04d-%02d-%02d", d.year(), d.month(), d.day());
                sqlite3_result_text(ctx, text, 10, SQLITE_TRANSIENT);
            }
            break;
        }
        case 'L':
            sqlite3_result_int(ctx, row.logical(field) ? 1 : 0);
            break;
        default:
            sqlite3_result_text(ctx, "", 0, SQLITE_STATIC);
            break;
        }
        return SQLITE_OK;
    } catch (const Error &e) {
        vt->session->fail(e);
        const QByteArray m = e.message().toUtf8();
        sqlite3_result_error(ctx, m.constData(), int(m.size()));
        return SQLITE_ERROR;
    } catch (const std::bad_alloc &) {
        sqlite3_result_error_nomem(ctx);
        return SQLITE_NOMEM;
    }
}

// ---- writing

QDate parseDateText(const QString &text)
{
    // The month and day may have one digit and a time is ignored: '2024-3-5 10:00' gives 5 March
    // 2024, as does '20240305' through the second pattern.
    static const QRegularExpression iso(u"^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T].*)?$"_s);
    static const QRegularExpression compact(u"^(\\d{4})(\\d{2})(\\d{2})$"_s);
    QRegularExpressionMatch m = iso.match(text);
    if (!m.hasMatch())
        m = compact.match(text);
    // An impossible date such as 2024-02-30 gives an invalid QDate, which fieldValue turns into an
    // error.
    if (m.hasMatch())
        return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    // Texts with slashes are left to RocDate; anything else is no date.
    if (text.contains(u'/'))
        return RocDate::parse(text);
    return {};
}

// Why text cannot be written in the code page, empty when it can.
QString encodingProblem(const Table &t, const QString &text, QByteArray *bytes)
{
    if (t.codePage() == "windows-950") {
        try {
            *bytes = Big5::encode(text);
        } catch (const Error &e) {
            return e.message();
        }
        return {};
    }
    const QByteArray codec = t.codePage();
    // Goes character by character so that the message can name the one that does not fit.
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A character outside the basic plane takes two UTF-16 units, which must be encoded
        // together.
        const int units =
            text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate() ? 2
                                                                                             : 1;
        const QString one = text.mid(i, units);
        QStringEncoder e(codec.constData());
        const QByteArray b = e.encode(one);
        QStringDecoder back(codec.constData());
        // The way back is checked too, since an encoder may put a substitute in place of a
        // character it lacks.
        if (e.hasError() || QString(back.decode(b)) != one)
            return u"「%1」這個字無法以 %2 儲存"_s.arg(one, QString::fromLatin1(codec));
        bytes->append(b);
        // The loop adds 1 itself, so this only steps over the second unit of a pair.
        i += units - 1;
    }
    return {};
}

// The value SQL gives for a field as the table layer writes it, every check of the table
// layer made first; an invalid QVariant writes a blank field. Why it cannot be written goes
// into *why.
QVariant fieldValue(const Table &t, const FieldDef &f, sqlite3_value *v, QString *why)
{
    const int type = sqlite3_value_type(v);
    if (type == SQLITE_NULL)
        return {};
    if (type == SQLITE_BLOB) {
        *why = u"二進位資料（BLOB）不能存入資料表"_s;
        return {};
    }
    switch (f.type) {
    case 'C': {
        QString text = utf8Text(v);
        // Blanks at the end cannot be told from the field's padding, so they do not count towards
        // the width.
        while (text.endsWith(u' '))
            text.chop(1);
        QByteArray bytes;
        *why = encodingProblem(t, text, &bytes);
        if (!why->isEmpty())
            return {};
        // The width is in bytes, not characters: three Chinese characters take 6 bytes in Big5 and
        // do not fit a field of 5.
        if (bytes.size() > f.width) {
            *why = u"「%1」有 %2 位元組，超過欄寬 %3"_s.arg(text).arg(bytes.size()).arg(f.width);
            return {};
        }
        return text;
    }
    case 'N':
    case 'F': {
        double d = 0;
        if (type == SQLITE_TEXT) {
            const QString text = utf8Text(v).trimmed();
            if (text.isEmpty())
                return {};
            bool ok = false;
            // The C locale keeps the point as decimal sign whatever the user's settings.
            d = QLocale::c().toDouble(text, &ok);
            if (!ok) {
                *why = u"「%1」不是數字"_s.arg(text);
                return {};
            }
        } else {
            d = sqlite3_value_double(v);
        }
        if (!std::isfinite(d)) {
            *why = u"這個數值無法存放"_s;
            return {};
        }
        // Measures the number as it will be written, with its decimals: in a field of width 5 with
        // 1 decimal, 100 becomes "100.0" and fits, while 1000 becomes "1000.0" and is refused.
        QString stored = QString::number(d, 'f', f.decimals);
        // A value that rounds to zero is measured without its sign: -0.04 with 1 decimal counts as
        // "0.0", not "-0.0".
        if (stored.startsWith(u'-') && QStringView(stored).mid(1).toDouble() == 0)
            stored.remove(0, 1);
        if (stored.size() > f.width) {
            *why = u"數值 %1 超出欄寬 %2"_s.arg(stored).arg(f.width);
            return {};
        }
        return d;
    }
    case 'D': {
        const QString text = utf8Text(v).trimmed();
        // "  /  /  " is an empty date mask and, like an empty text, blanks the field.
        if (text.isEmpty() || QString(text).remove(u' ') == u"//"_s)
            return QDate();
        const QDate d = parseDateText(text);
        // The stored form YYYYMMDD has room for four year digits.
        if (!d.isValid() || d.year() < 1 || d.year() > 9999) {
            *why = u"「%1」不是日期，請寫成 YYYY-MM-DD 或民國 yyy/mm/dd"_s.arg(text);
            return {};
        }
        return d;
    }
    case 'L': {
        if (type == SQLITE_INTEGER || type == SQLITE_FLOAT)
            return sqlite3_value_double(v) != 0;
        const QString text = utf8Text(v).trimmed().toUpper();
        if (text.isEmpty())
            return {};
        if (text == u"1"_s || text == u"T"_s || text == u"Y"_s || text == u"TRUE"_s)
            return true;
        if (text == u"0"_s || text == u"F"_s || text == u"N"_s || text == u"FALSE"_s)
            return false;
        *why = u"「%1」不是是非值，請寫 1 或 0"_s.arg(utf8Text(v).trimmed());
        return {};
    }
    default:
        *why = u"這種欄位不能寫入"_s;
        return {};
    }
}

// Checks and converts the values of one row; throws Error naming the row and the field.
QList<QPair<int, QVariant>> rowValues(const VTab *vt, const Table &t, int argc,
                                      sqlite3_value **argv, const QString &rowText, bool skipNull)
{
    QList<QPair<int, QVariant>> values;
    // In xUpdate's arguments the first two are the old and the new rowid, so the column values
    // start at argv[2].
    for (int i = 0; i + 2 < argc && i < vt->fields.size(); ++i) {
        sqlite3_value *v = argv[i + 2];
        // The column was not set by the UPDATE; leaving it out keeps its stored bytes as they are.
        if (sqlite3_value_nochange(v))
            continue;
        // A newly appended record is blank already, so an insert can pass over NULL. An update
        // must not, because there NULL has to clear the old value.
        if (skipNull && sqlite3_value_type(v) == SQLITE_NULL)
            continue;
        QString why;
        QVariant value = fieldValue(t, vt->fields.at(i), v, &why);
        if (!why.isEmpty())
            throw Error(Error::BadValue, tableWord(vt->name) + u' ' + rowText + u"的欄位 "_s +
                                             vt->fields.at(i).name + u"："_s + why);
        values.append({i, std::move(value)});
    }
    return values;
}

// Called for one row at a time: a single argument means delete, a NULL in argv[0] insert, anything
// else update. It checks the values and queues them, so a bad value in a late row fails the
// statement before a record has been touched.
int xUpdate(sqlite3_vtab *v, int argc, sqlite3_value **argv, sqlite3_int64 *rowid)
{
    return guard(v, [&] {
        VTab *vt = vtabOf(v);
        Table &t = vt->session->table(vt->name);
        if (argc == 1) {
            vt->pending.deletes << int(sqlite3_value_int64(argv[0]));
            return SQLITE_OK;
        }
        if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
            if (sqlite3_value_type(argv[1]) != SQLITE_NULL)
                throw Error(Error::BadValue,
                            tableWord(vt->name) +
                                u"：新增的資料列由資料表依序編號，不能指定 rowid"_s);
            const int ordinal = int(vt->pending.inserts.size()) + 1;
            Change change;
            // Inserts wait until the commit, so recordCount() stays the same meanwhile: with 100
            // records, the second new row is promised number 102.
            change.recno = t.recordCount() + ordinal;
            change.values = rowValues(vt, t, argc, argv,
                                      u"新增的第 "_s + QString::number(ordinal) + u" 筆"_s, true);
            vt->pending.inserts << change;
            *rowid = change.recno;
            return SQLITE_OK;
        }
        const sqlite3_int64 recno = sqlite3_value_int64(argv[0]);
        if (sqlite3_value_type(argv[1]) != SQLITE_INTEGER || sqlite3_value_int64(argv[1]) != recno)
            throw Error(Error::BadValue, tableWord(vt->name) + u"：rowid 是記錄號，不能更改"_s);
        Change change;
        change.recno = int(recno);
        change.values =
            rowValues(vt, t, argc, argv, u"第 "_s + QString::number(recno) + u" 筆"_s, false);
        // A row for which no column was set needs no write.
        if (!change.values.isEmpty())
            vt->pending.updates << change;
        return SQLITE_OK;
    });
}

int xBegin(sqlite3_vtab *v)
{
    return guard(v, [&] {
        VTab *vt = vtabOf(v);
        // SQLite calls this before a statement writes to the table, so the queue starts out empty.
        vt->pending = {};
        // A file that cannot be written is told before the statement runs, not after.
        const Table &t = vt->session->table(vt->name);
        if (!QFileInfo(t.path()).isWritable())
            throw Error(Error::WriteFailed, u"無法寫入資料檔 %1：檔案是唯讀的"_s.arg(
                                                QDir::toNativeSeparators(t.path())));
        return SQLITE_OK;
    });
}

// Has nothing to prepare: the changes stay queued until xCommit.
int xSync(sqlite3_vtab *)
{
    return SQLITE_OK;
}

// Leaves the table on the row (or end) it was on before rows were appended.
struct PointerKeeper
{
    Table &t;
    int recno;
    bool eof;
    bool bof;
    explicit PointerKeeper(Table &table)
        : t(table), recno(table.recno()), eof(table.eof()), bof(table.bof())
    {
    }
    void restore()
    {
        // Nothing moved the table, so a needless seek is avoided.
        if (t.recno() == recno)
            return;
        if (recno != 0 && t.go(recno))
            return;
        // Without a row to return to, the state is reached by stepping off an end: before the
        // first record for bof, past the last one, new records included, otherwise.
        if (bof && !eof) {
            t.top();
            t.previous();
        } else {
            t.bottom();
            t.next();
        }
    }
};

// Writes the held changes: every value was checked when the statement handed it over, so
// only the disk can fail here; the rows written before such a failure are put back.
void apply(VTab *vt)
{
    // The queue is emptied before any writing, so a failure below cannot leave changes behind for
    // the next statement.
    Pending p = std::move(vt->pending);
    vt->pending = {};
    if (p.isEmpty())
        return;
    Table &t = vt->session->table(vt->name);
    // Runs ahead of the first write, so if the hook throws, the table is still unchanged.
    if (vt->session->beforeWrite)
        vt->session->beforeWrite(vt->name);
    PointerKeeper pointer(t);
    struct Old
    {
        int recno;
        int field;
        QVariant value;
    };
    QList<Old> undo;
    QList<int> appended;
    try {
        {
            // The inner block ends the batch before the deletions and, after a failure, before the
            // undo writes.
            WriteBatch batch(t);
            for (const Change &c : std::as_const(p.updates)) {
                for (const auto &[field, value] : c.values) {
                    // The old value is noted before the new one is set, so a write that fails
                    // halfway is undone as well.
                    undo.append({c.recno, field, t.valueAt(c.recno, field)});
                    t.setValueAt(c.recno, field, value);
                }
            }
            for (const Change &c : std::as_const(p.inserts)) {
                t.appendBlank();
                const int r = t.recno();
                // Noted before the values are written, so a row that fails while being filled is
                // removed again.
                appended << r;
                for (const auto &[field, value] : c.values)
                    t.setValueAt(r, field, value);
            }
            if (!appended.isEmpty())
                pointer.restore();
        }
        if (!p.deletes.isEmpty())
            t.deleteRecords(p.deletes);
    } catch (const Error &) {
        try {
            // Backwards, because a field may have been changed twice: from A to B and then to C,
            // undoing puts back B first and A last.
            for (qsizetype i = undo.size() - 1; i >= 0; --i)
                t.setValueAt(undo.at(i).recno, undo.at(i).field, undo.at(i).value);
            if (!appended.isEmpty())
                t.deleteRecords(appended);
            pointer.restore();
        } catch (const Error &again) {
            // Trouble during the undo is only logged; the error passed on is the one that started
            // it.
            qWarning("%s", again.what());
        }
        throw;
    }
}

// Without BEGIN, which authorize() refuses, SQLite commits at the end of a statement, so this runs
// once for a table the statement wrote to.
int xCommit(sqlite3_vtab *v)
{
    // SQLite does not look at what a commit returns: the session tells the failure.
    return guard(v, [&] {
        apply(vtabOf(v));
        return SQLITE_OK;
    });
}

int xRollback(sqlite3_vtab *v)
{
    vtabOf(v)->pending = {};
    return SQLITE_OK;
}

sqlite3_module makeModule()
{
    sqlite3_module m;
    // Members not set below stay null, which tells SQLite that the table lacks those optional
    // methods.
    std::memset(&m, 0, sizeof m);
    m.iVersion = 1;
    m.xCreate = nullptr; // eponymous only: the table exists under the module's name
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xRollback;
    return m;
}

// SQLite keeps the pointer to the module, so it has to be a static object.
const sqlite3_module &dbfModule()
{
    static const sqlite3_module m = makeModule();
    return m;
}

// ---------------------------------------------------------------------------------------------
// Confinement

const QString notOutside = u"SQL 指令只能使用資料夾中的資料表，不能連接或寫出其他資料庫檔案"
                           u"（ATTACH、DETACH、VACUUM INTO）。"_s;

// SQLite calls this while compiling, before a row is read. It refuses what a session may not do,
// leaving the reason in refusal, and notes the statement's kind and tables for describe() and
// run().
int authorize(void *self, int action, const char *a1, const char *, const char *,
              const char *trigger)
{
    auto *s = static_cast<SqlSession::Impl *>(self);
    switch (action) {
    case SQLITE_ATTACH:
    case SQLITE_DETACH:
        s->refusal = notOutside;
        return SQLITE_DENY;
    case SQLITE_PRAGMA:
        if (isOneOf(a1, {"writable_schema"})) {
            s->refusal = u"不能修改資料庫的結構表（PRAGMA writable_schema）。"_s;
            return SQLITE_DENY;
        }
        return SQLITE_OK;
    case SQLITE_TRANSACTION:
    case SQLITE_SAVEPOINT:
        // A statement's changes reach the tables when it ends; statements inside a longer
        // transaction would not see the changes of those before them.
        s->refusal = u"每個 SQL 指令執行完就寫入資料表，不能使用交易指令"
                     u"（BEGIN、COMMIT、ROLLBACK、SAVEPOINT、RELEASE）。"_s;
        return SQLITE_DENY;
    case SQLITE_INSERT:
    case SQLITE_UPDATE:
    case SQLITE_DELETE: {
        // Creating a table writes to SQLite's own sqlite_ tables; counting that would make the
        // statement look like an INSERT.
        if (!a1 || sqlite3_strnicmp(a1, "sqlite_", 7) == 0)
            return SQLITE_OK;
        if (s->isOurs(a1))
            s->writes.insert(QString::fromUtf8(s->lastAsked.toLower()));
        // The first write outside a trigger decides the kind. Writes made by a trigger still count
        // in writes.
        if (!trigger && s->kind == SqlKind::Other)
            s->kind = action == SQLITE_INSERT   ? SqlKind::Insert
                      : action == SQLITE_UPDATE ? SqlKind::Update
                                                : SqlKind::Delete;
        return SQLITE_OK;
    }
    case SQLITE_READ:
        // isOurs has to come first, because it sets the lastAsked that the second test compares.
        if (s->isOurs(a1) && s->lastRead != s->lastAsked) {
            s->lastRead = s->lastAsked;
            s->reads.insert(QString::fromUtf8(s->lastAsked.toLower()));
        }
        return SQLITE_OK;
    default:
        return SQLITE_OK;
    }
}

// The order of a QSet is not fixed, so lists given to callers are sorted.
QStringList sorted(const QSet<QString> &set)
{
    QStringList list(set.begin(), set.end());
    list.sort();
    return list;
}

QVariant resultValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return QVariant(
            QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                              sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB: {
        const auto *p = static_cast<const char *>(sqlite3_column_blob(st, i));
        // Copied, because SQLite's buffer lasts only until the next step or the end of the
        // statement.
        return QVariant(QByteArray(p, sqlite3_column_bytes(st, i)));
    }
    // NULL becomes an invalid QVariant, which sqlText shows as an empty text.
    default:
        return {};
    }
}

// Hands the session's tables back to the database when a statement ends, however it ends.
struct HeldTables
{
    SqlSession::Impl &s;
    ~HeldTables() { s.held.clear(); }
};

// Finalizes on every way out, exceptions included; for blank text st stays null, which
// sqlite3_finalize accepts.
struct Statement
{
    sqlite3_stmt *st = nullptr;
    ~Statement() { sqlite3_finalize(st); }
};

} // namespace

Table &SqlSession::Impl::table(const QString &name)
{
    // A table is opened once per statement, so all cursors and the write path work on the same
    // object.
    auto it = held.constFind(name);
    if (it != held.constEnd())
        return **it;
    std::shared_ptr<Table> t = db.open(name);
    // A file replaced from outside with other fields since the session first saw it.
    if (VTab *vt = connected.value(name)) {
        // xConnect calls this before it enters its VTab, so the comparison starts with later
        // statements or calls.
        const QList<FieldDef> &now = t->fields();
        bool same = now.size() == vt->fields.size();
        for (qsizetype i = 0; same && i < now.size(); ++i)
            same =
                now.at(i).name == vt->fields.at(i).name && now.at(i).type == vt->fields.at(i).type;
        if (!same)
            throw Error(Error::Malformed,
                        tableWord(name) + u" 的欄位已經改變，請重新開啟 SQL 工作階段。"_s);
    }
    // Held only after the check, so a table whose fields have changed is not kept.
    held.insert(name, t);
    return *t;
}

SqlSession::SqlSession(Database &db) : d(std::make_unique<Impl>(db))
{
    QSet<QString> names;
    // The schema's database tables are offered even without a file; free tables appear when their
    // .dbf is in the folder. The set merges names found both ways.
    for (const TableDef &def : schema()) {
        if (def.inDatabase)
            names.insert(def.name);
    }
    const QStringList files = QDir(db.dataDir()).entryList(QDir::Files);
    for (const QString &file : files) {
        const QFileInfo info(file);
        if (info.suffix().compare(u"dbf"_s, Qt::CaseInsensitive) == 0 &&
            !info.completeBaseName().isEmpty())
            names.insert(info.completeBaseName().toLower());
    }
    d->names = sorted(names);
    for (const QString &name : std::as_const(d->names))
        d->keys.insert(name.toUtf8());

    if (sqlite3_open_v2(":memory:", &d->conn, SQLITE_OPEN_READWRITE | SQLITE_OPEN_MEMORY,
                        nullptr) != SQLITE_OK) {
        // SQLite usually supplies a handle even when opening fails; it carries the message, so it
        // is read before closing.
        const QString why = d->conn ? QString::fromUtf8(sqlite3_errmsg(d->conn)) : QString();
        sqlite3_close(d->conn);
        d->conn = nullptr;
        throw Error(Error::Other, u"無法建立 SQL 連線："_s + why);
    }
    // The next settings switch off extension loading, guard SQLite's internal structures and allow
    // no attached databases, in addition to what authorize() refuses.
    sqlite3_db_config(d->conn, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_db_config(d->conn, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_limit(d->conn, SQLITE_LIMIT_ATTACHED, 0);
    sqlite3_set_authorizer(d->conn, authorize, d.get());
    // Registering opens no DBF file: SQLite connects such a table when a statement first names it.
    for (const QString &name : std::as_const(d->names)) {
        auto aux = std::make_unique<ModuleAux>();
        aux->session = d.get();
        aux->name = name;
        if (sqlite3_create_module_v2(d->conn, name.toUtf8().constData(), &dbfModule(), aux.get(),
                                     nullptr) == SQLITE_OK)
            d->auxes.push_back(std::move(aux));
    }
}

SqlSession::~SqlSession()
{
    // Closing disconnects the virtual tables, and xDisconnect still uses the session, so this has
    // to happen while Impl exists.
    sqlite3_close_v2(d->conn);
}

void SqlSession::setBeforeWrite(std::function<void(const QString &)> hook)
{
    d->beforeWrite = std::move(hook);
}

QStringList SqlSession::tableNames() const
{
    return d->names;
}

namespace {

// Compiles the one statement of the text; throws when there is none that SQLite can compile
// or more than one.
void prepareOne(SqlSession::Impl &s, const QString &text, Statement &out)
{
    // tail points into this array, which therefore has to outlive the second compile.
    const QByteArray sql = text.toUtf8();
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(s.conn, sql.constData(), int(sql.size()), &out.st, &tail) != SQLITE_OK)
        throw s.currentError();
    if (tail && *tail) {
        // What follows the first statement is compiled as well: blanks and comments give no
        // statement and pass, while a second statement, or text that does not compile, is
        // reported.
        Statement rest;
        const char *after = nullptr;
        const int rc = sqlite3_prepare_v2(s.conn, tail, -1, &rest.st, &after);
        if (rc != SQLITE_OK || rest.st)
            throw Error(Error::Other, u"一次只能執行一個 SQL 指令；這個指令之後還有：%1"_s.arg(
                                          QString::fromUtf8(tail).trimmed()));
    }
}

} // namespace

// Compiles the statement but does not step it, so no row is read or changed.
SqlPlan SqlSession::describe(const QString &statement)
{
    HeldTables hold{*d};
    d->resetStatement();
    Statement st;
    prepareOne(*d, statement, st);
    SqlPlan plan;
    plan.kind = d->kind;
    if (plan.kind == SqlKind::Other && st.st && sqlite3_column_count(st.st) > 0)
        plan.kind = SqlKind::Select;
    plan.writes = sorted(d->writes);
    plan.reads = sorted(d->reads);
    return plan;
}

SqlResult SqlSession::run(const QString &statement)
{
    struct Keep : SqlRowSink
    {
        QList<QVariantList> rows;
        // The names are in result.columns already, so the sink need not keep them.
        void columns(const QStringList &) override {}
        void row(const QVariantList &values) override { rows.append(values); }
    } keep;
    SqlResult result = run(statement, keep);
    result.rows = std::move(keep.rows);
    return result;
}

// Hands rows to the sink as SQLite produces them, so the sink may have received some before an
// error is thrown.
SqlResult SqlSession::run(const QString &statement, SqlRowSink &sink)
{
    // Declared before st and so destroyed after it: finalizing closes cursors that still point at
    // the held tables.
    HeldTables hold{*d};
    d->resetStatement();
    Statement st;
    prepareOne(*d, statement, st);
    SqlResult result;
    if (!st.st)
        return result; // nothing but blanks and comments
    const SqlKind kind = d->kind;
    const int columns = sqlite3_column_count(st.st);
    for (int i = 0; i < columns; ++i)
        result.columns << QString::fromUtf8(sqlite3_column_name(st.st, i));
    if (columns > 0)
        sink.columns(result.columns);
    for (;;) {
        const int rc = sqlite3_step(st.st);
        if (rc == SQLITE_ROW) {
            QVariantList values;
            values.reserve(columns);
            for (int i = 0; i < columns; ++i)
                values.append(resultValue(st.st, i));
            sink.row(values);
            continue;
        }
        if (rc == SQLITE_DONE)
            break;
        throw d->currentError();
    }
    // SQLite reports SQLITE_DONE even if xCommit failed, so the error guard() left in the session
    // is the sign that the changes were not written.
    if (d->failure)
        throw *d->failure;
    result.kind = kind;
    if (kind == SqlKind::Other && columns > 0)
        result.kind = SqlKind::Select;
    // Read for writing statements only, since SQLite's counter otherwise still shows an earlier
    // statement's number.
    if (kind == SqlKind::Update || kind == SqlKind::Insert || kind == SqlKind::Delete)
        result.changed = sqlite3_changes64(d->conn);
    return result;
}

QString sqlText(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::Double: {
        char text[64];
        // The ! flag keeps a decimal point, so a real 3 shows as "3.0" and can be told from an
        // integer.
        sqlite3_snprintf(sizeof text, text, "%!.15g", value.toDouble());
        return QString::fromLatin1(text);
    }
    case QMetaType::QByteArray:
        // Written as an SQL blob literal: the bytes 0A FF give X'0AFF'.
        return u"X'"_s + QString::fromLatin1(value.toByteArray().toHex().toUpper()) + u'\'';
    default:
        return value.toString();
    }
}

} // namespace dorvane
