/*
 * Moves the row pointer, seeks keys, and counts or lists rows under the deletion marks, the filter
 * and the active order. With no active tag the walks step through record numbers; otherwise they
 * step through positions in the tag's index. The moves share three values, current, atEof and
 * atBof, where current is 0 whenever no row is held. They call leave() or leaveRow() before
 * changing current, while the counts, select() and keyRange() call attach() and leave the pointer
 * alone.
 */
#include "data/tableimpl.h"

#include "data/big5.h"
#include "data/error.h"

using namespace Qt::StringLiterals;

namespace dorvane {

// The filter is asked last, so it is not run here on a record that is out of range or deleted.
// Under a unique tag a row must also be the first of its key, so a later row with the same key is
// hidden even if it passes the filter.
bool Table::Impl::visible(int r) const
{
    if (r < 1 || r > store.count || deleted(r))
        return false;
    if (active >= 0) {
        const TagIndex &t = tags[size_t(active)];
        if (t.def.unique) {
            const TagPos p = t.find(store, r);
            if (t.atEnd(p) || t.at(p) != r || !t.firstOfKey(store, p))
                return false;
        }
    }
    return passes(r);
}

// Tests the entry at p itself first, so callers pass the first candidate; 0 means none was
// accepted.
int Table::Impl::forwardFrom(const TagIndex &t, TagPos p) const
{
    for (; !t.atEnd(p); t.advance(p)) {
        if (acceptAt(t, p))
            return t.at(p);
    }
    return 0;
}

// Steps back before testing, so the entry at p is not a candidate. Callers can therefore pass the
// end position or the current row's own position.
int Table::Impl::backwardFrom(const TagIndex &t, TagPos p) const
{
    while (t.retreat(p)) {
        if (acceptAt(t, p))
            return t.at(p);
    }
    return 0;
}

int Table::Impl::first() const
{
    if (active < 0) {
        for (int r = 1; r <= store.count; ++r) {
            if (!deleted(r) && passes(r))
                return r;
        }
        return 0;
    }
    return forwardFrom(tags[size_t(active)], TagPos{});
}

int Table::Impl::last() const
{
    if (active < 0) {
        for (int r = store.count; r >= 1; --r) {
            if (!deleted(r) && passes(r))
                return r;
        }
        return 0;
    }
    const TagIndex &t = tags[size_t(active)];
    // One past the last chunk is the end position, so the first retreat reaches the last entry.
    return backwardFrom(t, TagPos{t.chunks.size(), 0});
}

int Table::Impl::after(int r) const
{
    if (active < 0) {
        for (int n = r + 1; n <= store.count; ++n) {
            if (!deleted(n) && passes(n))
                return n;
        }
        return 0;
    }
    const TagIndex &t = tags[size_t(active)];
    // Finds the first entry that sorts after r. With entries 4, 2, 7 and r = 2, the test holds for
    // 4 and 2, and the walk starts at 7. The row r need not be visible itself.
    return forwardFrom(t, t.partition([&](int e) { return !t.less(store, r, e); }));
}

int Table::Impl::before(int r) const
{
    if (active < 0) {
        // The clamp keeps the walk inside the table: with 5 records, r = 9 starts at 5 and r = 3
        // starts at 2.
        for (int n = std::min(r, store.count + 1) - 1; n >= 1; --n) {
            if (!deleted(n) && passes(n))
                return n;
        }
        return 0;
    }
    const TagIndex &t = tags[size_t(active)];
    return backwardFrom(t, t.find(store, r));
}

bool Table::top()
{
    d->leave();
    d->current = d->first();
    // When no row is visible both flags are set.
    d->atEof = d->atBof = d->current == 0;
    return d->current != 0;
}

bool Table::bottom()
{
    d->leave();
    d->current = d->last();
    d->atEof = d->atBof = d->current == 0;
    return d->current != 0;
}

bool Table::next()
{
    d->leave();
    if (d->atEof)
        return false;
    // Here current is 0 only before the first row, as the end has already returned, so next()
    // after running off the front lands on the first row.
    const int r = d->current == 0 ? d->first() : d->after(d->current);
    d->current = r;
    d->atBof = false;
    d->atEof = r == 0;
    return r != 0;
}

bool Table::previous()
{
    d->leave();
    int r = 0;
    // From the end this steps back onto the last row. Before the first row neither branch applies,
    // r stays 0 and the pointer remains there.
    if (d->atEof)
        r = d->last();
    else if (d->current != 0)
        r = d->before(d->current);
    d->current = r;
    d->atEof = false;
    d->atBof = r == 0;
    return r != 0;
}

bool Table::go(int recno)
{
    d->leaveRow();
    // Failure returns before current or the flags are touched, so the caller keeps its position.
    if (!d->visible(recno))
        return false;
    d->current = recno;
    d->atEof = d->atBof = false;
    return true;
}

bool Table::seek(const QString &key)
{
    d->leave();
    if (d->active < 0)
        throw Error(Error::BadValue, u"資料表 %1 沒有選定索引，無法搜尋"_s.arg(d->tableName()));
    const TagIndex &t = d->tags[size_t(d->active)];
    int found = 0;
    QByteArray value;
    bool encodable = true;
    if (d->text.isBig5()) {
        encodable = Big5::canEncode(key);
        if (encodable)
            value = Big5::encode(key);
    } else {
        try {
            value = d->text.encodeText(key);
        } catch (const Error &) {
            encodable = false; // no key holds a character its code page lacks
        }
    }
    if (encodable) {
        // Starts at the first key not below the value and walks on while the prefix matches, since
        // the first match may be hidden. For "A" among A1, A2, B1 with A1 filtered out, it finds
        // A2; were A2 hidden too, B1 would end the search.
        for (TagPos p = t.partition([&](int e) { return t.comparePrefix(d->rec(e), value) < 0; });
             !t.atEnd(p); t.advance(p)) {
            if (t.comparePrefix(d->rec(t.at(p)), value) != 0)
                break;
            if (d->acceptAt(t, p)) {
                found = t.at(p);
                break;
            }
        }
    }
    d->current = found;
    d->atBof = false;
    d->atEof = found == 0;
    return found != 0;
}

QList<int> Table::keyRange(const QString &tag, const QByteArray &from, const QByteArray &to) const
{
    const int ti = d->tagIndex(tag);
    if (ti < 0)
        throw Error(Error::NoSuchField, u"資料表 %1 沒有索引 %2"_s.arg(d->tableName(), tag));
    d->attach();
    const TagIndex &t = d->tags[size_t(ti)];
    QList<int> rows;
    // A default position is the start of the tag, which serves an open lower bound.
    TagPos p;
    if (!from.isEmpty())
        p = t.partition([&](int e) { return t.comparePrefix(d->rec(e), from) < 0; });
    for (; !t.atEnd(p); t.advance(p)) {
        const int r = t.at(p);
        // Only a prefix above the bound stops the walk: from "A2" to "B" over A1, A2, B1, C1 gives
        // A2 and B1.
        if (!to.isEmpty() && t.comparePrefix(d->rec(r), to) > 0)
            break;
        rows.append(r);
    }
    return rows;
}

int Table::count() const
{
    d->attach();
    // The live count answers without a scan only when nothing else hides rows; a filter or a
    // unique tag can, so either forces the walk.
    if (!d->filter && (d->active < 0 || !d->tags[size_t(d->active)].def.unique))
        return d->store.live;
    int n = 0;
    d->forEachVisible([&](int) { ++n; });
    return n;
}

int Table::count(const RowFilter &condition) const
{
    d->attach();
    if (!condition)
        return count();
    int n = 0;
    d->forEachVisible([&](int r) {
        if (condition(Row(this, r)))
            ++n;
    });
    return n;
}

QList<int> Table::select(const RowFilter &condition) const
{
    d->attach();
    QList<int> rows;
    // The live count is an upper bound on the visible rows, so appending does not reallocate.
    rows.reserve(d->store.live);
    d->forEachVisible([&](int r) {
        if (!condition || condition(Row(this, r)))
            rows.append(r);
    });
    return rows;
}

int Table::recordCount() const
{
    return d->store.count;
}

} // namespace dorvane
