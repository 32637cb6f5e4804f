#include "data/tableimpl.h"

#include "data/error.h"

#include <cstring>
#include <exception>

namespace dorvane {

void Table::Impl::changed(int r)
{
    store.unsaved.insert(r);
    if (batchDepth > 0) {
        if (store.unsaved.size() > 1)
            store.flushUnsaved(r);
        return;
    }
    store.flushUnsaved();
}

void Table::Impl::leave()
{
    attach();
    if (batchDepth > 0 && !store.unsaved.empty())
        store.flushUnsaved();
}

void Table::Impl::leaveRow()
{
    if (!tagsStale)
        attach();
    if (batchDepth > 0 && !store.unsaved.empty())
        store.flushUnsaved();
}

void Table::Impl::detach(int r, const QList<int> &tagList)
{
    if (detached && detached != r)
        attach();
    detachedFrom.resize(tags.size(), 0);
    for (int ti : tagList) {
        if (!detachedFrom[size_t(ti)]) {
            tags[size_t(ti)].erase(store, r);
            detachedFrom[size_t(ti)] = 1;
        }
    }
    detached = r;
}

void Table::Impl::attach() const
{
    Impl *self = const_cast<Impl *>(this);
    if (tagsStale) {
        self->tagsStale = false;
        self->detached = 0;
        self->detachedFrom.assign(tags.size(), 0);
        // The old orders go first: they are no use, and the sort needs room.
        for (TagIndex &t : self->tags)
            std::vector<std::vector<int>>().swap(t.chunks);
        self->buildAllTags();
        return;
    }
    if (!detached)
        return;
    const int r = detached;
    self->detached = 0;
    for (size_t ti = 0; ti < detachedFrom.size(); ++ti) {
        if (detachedFrom[ti]) {
            self->detachedFrom[ti] = 0;
            if (!deleted(r))
                self->tags[ti].insert(store, r);
        }
    }
}

void Table::Impl::putField(int r, int fi, QByteArrayView value)
{
    store.checkWritable();
    char *p = store.recData(r) + layout.offset(fi);
    const int w = field(fi).width;
    if (std::memcmp(p, value.constData(), size_t(w)) == 0) {
        // Setting the same value again is how a user retries a write the disk refused.
        if (batchDepth == 0 && !store.unsaved.empty())
            store.flushUnsaved();
        return;
    }
    bool keyed = !deleted(r) && !tagsOfField[fi].isEmpty();
    if (keyed && tagsDeferred > 0) {
        tagsStale = true;
        keyed = false;
    }
    if (keyed)
        detach(r, tagsOfField[fi]);
    std::memcpy(p, value.constData(), size_t(w));
    if (keyed && batchDepth == 0)
        attach();
    // The row holds the new value whether or not the disk took it; views show it.
    try {
        changed(r);
    } catch (...) {
        Q_EMIT q->rowChanged(r);
        throw;
    }
    Q_EMIT q->rowChanged(r);
}

void Table::Impl::rewrite(const QByteArray &newRecords, int newCount)
{
    store.rewrite(newRecords, newCount);
    buildAllTags();
}

void Table::appendBlank()
{
    d->store.checkWritable();
    d->leaveRow();
    d->store.records.append(QByteArray(d->store.recordLength, ' '));
    const int r = ++d->store.count;
    ++d->store.live;
    if (d->tagsDeferred > 0) {
        d->tagsStale = !d->tags.empty();
    } else if (d->batchDepth > 0 && !d->tags.empty()) {
        // Its fields are about to be set: it joins the tags once they are.
        d->detachedFrom.assign(d->tags.size(), 1);
        d->detached = r;
    } else {
        for (TagIndex &t : d->tags)
            t.insert(d->store, r);
    }
    d->current = r;
    d->atEof = d->atBof = false;
    // The row is there for the user whether or not the disk took it; views show it.
    try {
        d->changed(r);
    } catch (...) {
        Q_EMIT rowsChanged();
        throw;
    }
    Q_EMIT rowsChanged();
}

void Table::reserve(int moreRows)
{
    if (moreRows > 0)
        d->store.records.reserve(qsizetype(d->store.count + moreRows) * d->store.recordLength);
}

void Table::deleteRow()
{
    const int r = d->currentRecord();
    d->store.checkWritable();
    if (d->deleted(r)) {
        // Deleting again is how a user retries a mark the disk refused.
        if (d->batchDepth == 0 && !d->store.unsaved.empty())
            d->store.flushUnsaved();
        return;
    }
    d->attach();
    for (TagIndex &t : d->tags)
        t.erase(d->store, r);
    d->store.recData(r)[0] = Dbf::Deleted;
    --d->store.live;
    try {
        d->changed(r);
    } catch (...) {
        Q_EMIT rowsChanged();
        throw;
    }
    Q_EMIT rowsChanged();
}

int Table::deleteWhere(const RowFilter &condition)
{
    d->store.checkWritable();
    d->leave();
    return deleteRecords(select(condition));
}

int Table::deleteRecords(const QList<int> &recnos)
{
    d->store.checkWritable();
    d->leave();
    QList<int> rows = recnos;
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    for (int r : rows)
        d->checkRecord(r);
    rows.removeIf([&](int r) { return d->deleted(r); });
    if (rows.isEmpty())
        return 0;
    if (rows.size() < 64) {
        for (TagIndex &t : d->tags) {
            for (int r : rows)
                t.erase(d->store, r);
        }
    }
    for (int r : rows) {
        d->store.recData(r)[0] = Dbf::Deleted;
        --d->store.live;
    }
    if (rows.size() >= 64) {
        // Many rows: one sweep over each tag is cheaper than a search per row.
        for (TagIndex &t : d->tags)
            t.dropDeleted(d->store);
    }
    // Only the flags changed: one byte per record, unless the record waits for a whole write.
    try {
        for (qsizetype i = 0; i < rows.size(); ++i) {
            const int r = rows[i];
            if (d->store.unsaved.count(r))
                continue;
            try {
                d->store.writeAt(d->store.headerLength + qint64(r - 1) * d->store.recordLength,
                                 d->rec(r), 1);
            } catch (const Error &) {
                for (qsizetype k = i; k < rows.size(); ++k)
                    d->store.unsaved.insert(rows[k]);
                throw;
            }
        }
        if (!d->store.unsaved.empty() && d->batchDepth == 0)
            d->store.flushUnsaved();
    } catch (...) {
        Q_EMIT rowsChanged();
        throw;
    }
    Q_EMIT rowsChanged();
    return int(rows.size());
}

void Table::zap()
{
    d->store.checkWritable();
    d->leave();
    d->rewrite(QByteArray(), 0);
    d->current = 0;
    d->atEof = d->atBof = true;
    Q_EMIT rowsChanged();
}

void Table::pack()
{
    d->store.checkWritable();
    d->leave();
    QByteArray kept;
    kept.reserve(qsizetype(d->store.live) * d->store.recordLength);
    for (int r = 1; r <= d->store.count; ++r) {
        if (!d->deleted(r))
            kept.append(d->rec(r), d->store.recordLength);
    }
    d->rewrite(kept, d->store.live);
    top();
    Q_EMIT rowsChanged();
}

TagsDeferred::TagsDeferred(Table &table) : m_table(table)
{
    m_table.d->attach();
    ++m_table.d->tagsDeferred;
}

TagsDeferred::~TagsDeferred()
{
    if (--m_table.d->tagsDeferred == 0)
        m_table.d->attach(); // the orders built afresh when anything changed them
}

WriteBatch::WriteBatch(Table &table) : m_table(table)
{
    ++m_table.d->batchDepth;
}

WriteBatch::~WriteBatch() noexcept(false)
{
    if (--m_table.d->batchDepth > 0)
        return;
    m_table.d->attach();
    if (std::uncaught_exceptions() > 0) {
        // Already unwinding: the first failure is the one the user is told about.
        try {
            m_table.d->store.flushUnsaved();
        } catch (const Error &e) {
            qWarning("%s", e.what());
        }
        return;
    }
    m_table.d->store.flushUnsaved();
}

} // namespace dorvane
