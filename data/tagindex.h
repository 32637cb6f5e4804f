#pragma once

#include "data/recordlayout.h"
#include "data/recordstore.h"
#include "data/schema.h"

#include <QByteArrayView>
#include <QtEndian>

#include <algorithm>
#include <vector>

namespace dorvane {

// A run of key bytes inside the record.
struct Segment
{
    int offset;
    int length;
};

struct TagPos
{
    size_t chunk = 0;
    size_t index = 0;
};

// Byte order of two runs of key bytes, eight at a time: keys are short, and a library call per
// compare dominated building and updating the tags.
inline int compareBytes(const char *a, const char *b, int n)
{
    while (n >= 8) {
        const quint64 x = qFromBigEndian<quint64>(a);
        const quint64 y = qFromBigEndian<quint64>(b);
        if (x != y)
            return x < y ? -1 : 1;
        a += 8;
        b += 8;
        n -= 8;
    }
    for (; n > 0; --n, ++a, ++b) {
        if (*a != *b)
            return quint8(*a) < quint8(*b) ? -1 : 1;
    }
    return 0;
}

// One named order: record numbers sorted by their key bytes, ties by record number. The keys
// are read straight from the record buffer, so an entry costs four bytes. Entries sit in chunks
// of a few hundred, so an insert or erase moves at most a chunk.
struct TagIndex
{
    TagDef def;
    std::vector<Segment> segments;
    int keyLength = 0;
    QList<int> fieldIndexes;
    std::vector<std::vector<int>> chunks;

    // Throws Error(NoSuchField) naming the table and the field the tag's key lacks.
    static TagIndex make(const TagDef &def, const RecordLayout &layout, const QString &table);

    int compareKeys(const char *a, const char *b, int skip = 0) const;
    bool less(const RecordStore &s, int a, int b) const
    {
        const int c = compareKeys(s.rec(a), s.rec(b));
        return c < 0 || (c == 0 && a < b);
    }
    // The key of the record against a sought value: 0 when the key begins with it.
    int comparePrefix(const char *r, QByteArrayView v) const;

    // Sorts the live records of the store afresh.
    void build(const RecordStore &s);
    void insert(const RecordStore &s, int r);
    void erase(const RecordStore &s, int r);
    void dropDeleted(const RecordStore &s); // one sweep instead of an erase per record

    // The first position whose entry is not before the target.
    template <class Before> TagPos partition(Before before) const
    {
        const auto c =
            std::partition_point(chunks.begin(), chunks.end(),
                                 [&](const std::vector<int> &ch) { return before(ch.back()); });
        if (c == chunks.end())
            return {chunks.size(), 0};
        const auto e = std::partition_point(c->begin(), c->end(), before);
        return {size_t(c - chunks.begin()), size_t(e - c->begin())};
    }
    TagPos find(const RecordStore &s, int r) const
    {
        return partition([&](int e) { return less(s, e, r); });
    }

    bool atEnd(const TagPos &p) const { return p.chunk >= chunks.size(); }
    int at(const TagPos &p) const { return chunks[p.chunk][p.index]; }
    void advance(TagPos &p) const
    {
        if (++p.index >= chunks[p.chunk].size()) {
            ++p.chunk;
            p.index = 0;
        }
    }
    bool retreat(TagPos &p) const
    {
        if (p.index > 0) {
            --p.index;
            return true;
        }
        if (p.chunk == 0)
            return false;
        --p.chunk;
        p.index = chunks[p.chunk].size() - 1;
        return true;
    }

    // Unique orders show the first row of each key only.
    bool firstOfKey(const RecordStore &s, TagPos p) const
    {
        const int r = at(p);
        if (!retreat(p))
            return true;
        return compareKeys(s.rec(at(p)), s.rec(r)) != 0;
    }
};

// Builds several tags of one store, side by side on large tables.
void buildTags(const std::vector<TagIndex *> &tags, const RecordStore &s);

} // namespace dorvane
