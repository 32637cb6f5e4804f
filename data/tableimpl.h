#pragma once

// The inside of a Table, shared by the units of the table layer and by no one else.

#include "data/fieldcodec.h"
#include "data/recordlayout.h"
#include "data/recordstore.h"
#include "data/table.h"
#include "data/tagindex.h"

#include <QDir>
#include <QFileInfo>

#include <vector>

namespace dorvane {

inline QString nativePath(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

struct Table::Impl
{
    Impl();

    Table *q = nullptr;
    // Tells this object from every other table object of the process, also one opened later
    // on the same file: field handles carry it.
    quint64 serial = 0;
    QString note;
    RecordStore store;
    FieldCodec text;
    RecordLayout layout;
    QList<QList<int>> tagsOfField; // indexes into tags of the tags each field is part of
    std::vector<TagIndex> tags;
    int active = -1; // index into tags; -1 record-number order
    RowFilter filter;
    QString filterText;
    int current = 0;
    bool atEof = true;
    bool atBof = true;
    int batchDepth = 0;
    // Under a batch, a record whose key fields change is taken out of those tags once and put
    // back once, when the pointer leaves it or anything reads a tag, instead of on every field.
    int detached = 0;
    std::vector<char> detachedFrom; // per tag: the detached record is out of it
    // Under TagsDeferred no change touches a tag; the first read of one, or the end, builds
    // them all afresh.
    int tagsDeferred = 0;
    bool tagsStale = false;

    // ---- records and fields

    const char *rec(int r) const { return store.rec(r); }
    bool deleted(int r) const { return store.deleted(r); }
    const FieldDef &field(int fi) const { return layout.field(fi); }
    QByteArrayView bytes(int r, int fi) const
    {
        return QByteArrayView(rec(r) + layout.offset(fi), layout.field(fi).width);
    }

    // The file name without extension, lower case: looked up once, handles and messages carry
    // it.
    QString tableName() const
    {
        if (name.isEmpty())
            name = QFileInfo(store.path).completeBaseName().toLower();
        return name;
    }
    mutable QString name;
    void checkRecord(int r) const;
    int currentRecord() const;
    int fieldOrThrow(QStringView name) const;
    void checkIndex(int fi) const;

    // The index of a field by handle; a handle of another table object is refused.
    int fieldOf(const FieldRef &f) const
    {
        if (f.m_serial != serial)
            refuse(f);
        return f.m_index;
    }
    [[noreturn]] void refuse(const FieldRef &f) const;
    FieldRef makeRef(int fi) const;

    QString str(int r, int fi) const { return text.str(field(fi), bytes(r, fi)); }
    QString str(const char *record, int fi) const
    {
        return text.str(field(fi), QByteArrayView(record + layout.offset(fi), field(fi).width));
    }
    QString padded(int r, int fi) const { return text.padded(field(fi), bytes(r, fi)); }
    bool blank(int r, int fi) const { return FieldCodec::blank(field(fi), bytes(r, fi)); }
    double num(int r, int fi) const { return FieldCodec::num(field(fi), bytes(r, fi)); }
    QDate date(int r, int fi) const { return FieldCodec::date(bytes(r, fi)); }
    bool logical(int r, int fi) const { return FieldCodec::logical(bytes(r, fi)); }
    QVariant value(int r, int fi) const { return text.value(field(fi), bytes(r, fi)); }

    // ---- tags

    void indexFields();
    int tagIndex(const QString &name) const;
    void buildAllTags();

    // ---- walking the active order under the filter; 0 when there is no such row

    bool passes(int r) const { return !filter || filter(Row(q, r)); }
    bool acceptAt(const TagIndex &t, const TagPos &p) const
    {
        if (t.def.unique && !t.firstOfKey(store, p))
            return false;
        return passes(t.at(p));
    }
    bool visible(int r) const;
    int forwardFrom(const TagIndex &t, TagPos p) const;
    int backwardFrom(const TagIndex &t, TagPos p) const;
    int first() const;
    int last() const;
    int after(int r) const;
    int before(int r) const;

    template <class F> void forEachVisible(F f) const
    {
        if (active < 0) {
            for (int r = 1; r <= store.count; ++r) {
                if (!deleted(r) && passes(r))
                    f(r);
            }
            return;
        }
        const TagIndex &t = tags[size_t(active)];
        for (TagPos p; !t.atEnd(p); t.advance(p)) {
            if (acceptAt(t, p))
                f(t.at(p));
        }
    }

    // ---- writing

    // A copy over the table's own file would pull the file from under the open table.
    void checkTarget(const QString &target) const;
    // A record changed in memory: written at once, or under a batch when the pointer leaves it.
    void changed(int r);
    // The pointer leaves its record: a batch writes it now.
    void leave();
    void detach(int r, const QList<int> &tagList);
    // Puts a detached record back into its tags; every reader of a tag calls it first.
    void attach() const;
    // Leaving the current row for another by number or for a new one, which reads no tag.
    void leaveRow();
    void putField(int r, int fi, QByteArrayView value);
    // The file replaced by these records, the tags built afresh.
    void rewrite(const QByteArray &newRecords, int newCount);

    // A table in memory with these fields (checked), for a copy or a writer to fill.
    static std::unique_ptr<Impl> inMemory(const QString &path, const QList<FieldDef> &fields);
};

// The fields of a new file in lower case; throws Error(BadValue) for one a file cannot hold.
QList<FieldDef> checkedFields(const QString &path, const TableDef &def);

// A new file beside the target, renamed into place once it is complete; throws
// Error(WriteFailed) naming the target.
void writeWhole(const QString &path, const QByteArray &head, const QByteArray &body, bool endMark);

} // namespace dorvane
