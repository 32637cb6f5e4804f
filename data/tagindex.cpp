/*
 * Keeps the record numbers of a table sorted by the key bytes of a tag, split into chunks so that
 * an insert or erase shifts the numbers of one chunk rather than of the whole tag. Field names are
 * first resolved to byte ranges of the record; a build then sorts the undeleted records, and
 * single changes search by the record's present bytes. A record therefore has to be erased before
 * its key bytes change and inserted afterwards. Equal keys are ordered by record number, which
 * gives each record one definite place.
 */
#include "data/tagindex.h"

#include "data/error.h"

#include <exception>
#include <thread>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

// Half of ChunkMax, so a full chunk from a build takes 512 more entries before it has to split.
constexpr size_t ChunkBuild = 512; // entries per chunk when a tag is built
constexpr size_t ChunkMax = 1024;  // a chunk that grows past this is split

// Packs the first eight key bytes with the earliest one highest, so comparing two integers orders
// them as comparing unsigned bytes would.
quint64 keyPrefix(const TagIndex &t, const char *r)
{
    quint64 v = 0;
    int taken = 0;
    for (const Segment &s : t.segments) {
        for (int i = 0; i < s.length && taken < 8; ++i, ++taken)
            v = (v << 8) | quint8(r[s.offset + i]);
        if (taken == 8)
            break;
    }
    // Moves a short key to the top and fills with zeros: the two bytes "AB" become
    // 0x4142000000000000.
    return v << (8 * (8 - taken));
}

// Expects numbers already in key order. 1300 of them give chunks of 512, 512 and 276; none at all
// gives no chunk.
void fillChunks(TagIndex &t, const std::vector<int> &sorted)
{
    t.chunks.clear();
    for (size_t i = 0; i < sorted.size(); i += ChunkBuild) {
        const size_t end = std::min(sorted.size(), i + ChunkBuild);
        t.chunks.emplace_back(sorted.begin() + qsizetype(i), sorted.begin() + qsizetype(end));
    }
}

} // namespace

TagIndex TagIndex::make(const TagDef &def, const RecordLayout &layout, const QString &table)
{
    TagIndex t;
    t.def = def;
    for (const QString &name : def.fields) {
        const int fi = layout.indexOf(name);
        if (fi < 0)
            throw Error(Error::NoSuchField,
                        u"資料表 %1 沒有索引 %2 所需的欄位 %3"_s.arg(table, def.name, name));
        t.fieldIndexes.append(fi);
        const Segment s{layout.offset(fi), layout.field(fi).width};
        // Fields that lie side by side in the record and in the key become one segment: offset 1
        // length 5 followed by offset 6 length 3 is compared as offset 1 length 8.
        if (!t.segments.empty() && t.segments.back().offset + t.segments.back().length == s.offset)
            t.segments.back().length += s.length;
        else
            t.segments.push_back(s);
        t.keyLength += s.length;
    }
    return t;
}

// skip is the number of leading key bytes already known to be equal, counted across segments. With
// segments of 5 and 6 bytes and a skip of 8, the first is passed over and the second is compared
// from its fourth byte.
int TagIndex::compareKeys(const char *a, const char *b, int skip) const
{
    for (const Segment &s : segments) {
        int off = s.offset;
        int len = s.length;
        if (skip >= len) {
            skip -= len;
            continue;
        }
        off += skip;
        len -= skip;
        skip = 0;
        const int c = compareBytes(a + off, b + off, len);
        if (c)
            return c;
    }
    return 0;
}

// Compares only as many key bytes as v has, so 0 means the key begins with v, and an empty v
// matches every record. A v longer than the key sorts after it once all key bytes are equal.
int TagIndex::comparePrefix(const char *r, QByteArrayView v) const
{
    qsizetype pos = 0;
    for (const Segment &s : segments) {
        if (pos >= v.size())
            break;
        const qsizetype n = std::min<qsizetype>(s.length, v.size() - pos);
        const int c = compareBytes(r + s.offset, v.data() + pos, int(n));
        if (c)
            return c;
        pos += n;
    }
    return pos < v.size() ? -1 : 0;
}

void TagIndex::build(const RecordStore &s)
{
    struct Entry
    {
        quint64 prefix;
        int recno;
    };
    std::vector<Entry> entries;
    entries.reserve(size_t(s.live));
    for (int r = 1; r <= s.count; ++r) {
        if (!s.deleted(r))
            entries.push_back({keyPrefix(*this, s.rec(r)), r});
    }
    // The prefix settles unequal pairs without touching the records. Only keys longer than eight
    // bytes need a look at the rest, from the ninth byte on; full ties fall back to the record
    // number.
    std::sort(entries.begin(), entries.end(), [&](const Entry &a, const Entry &b) {
        if (a.prefix != b.prefix)
            return a.prefix < b.prefix;
        const int c = keyLength > 8 ? compareKeys(s.rec(a.recno), s.rec(b.recno), 8) : 0;
        return c < 0 || (c == 0 && a.recno < b.recno);
    });
    chunks.clear();
    for (size_t i = 0; i < entries.size(); i += ChunkBuild) {
        const size_t end = std::min(entries.size(), i + ChunkBuild);
        std::vector<int> chunk;
        chunk.reserve(end - i);
        for (size_t j = i; j < end; ++j)
            chunk.push_back(entries[j].recno);
        chunks.push_back(std::move(chunk));
    }
}

// The record's final key bytes must be in the store by now, and it must not be in the tag already,
// since nothing here looks for a duplicate.
void TagIndex::insert(const RecordStore &s, int r)
{
    // Appended rows mostly sort last (rising numbers, equal keys ordered by record number), so
    // one comparison with the last entry places them without a search.
    TagPos p;
    if (!chunks.empty() && !chunks.back().empty() && less(s, chunks.back().back(), r))
        p = {chunks.size() - 1, chunks.back().size()};
    else
        p = find(s, r);
    if (chunks.empty()) {
        chunks.emplace_back();
        chunks.back().reserve(ChunkMax);
        p = {0, 0};
    } else if (atEnd(p)) {
        // The end position lies in no chunk, so the number goes behind the last entry of the last
        // one.
        p = {chunks.size() - 1, chunks.back().size()};
    }
    std::vector<int> &chunk = chunks[p.chunk];
    chunk.insert(chunk.begin() + qsizetype(p.index), r);
    // At 1025 entries the lower 512 stay and the upper 513 move to a new chunk right behind, which
    // keeps the order. The old chunk is shortened first, because inserting into chunks may
    // invalidate the reference to it.
    if (chunk.size() > ChunkMax) {
        std::vector<int> upper(chunk.begin() + qsizetype(chunk.size() / 2), chunk.end());
        upper.reserve(ChunkMax);
        chunk.resize(chunk.size() / 2);
        chunks.insert(chunks.begin() + qsizetype(p.chunk) + 1, std::move(upper));
    }
}

// Finds the place by the key bytes as they are now. If another record or the end is found there,
// the tag stays as it is.
void TagIndex::erase(const RecordStore &s, int r)
{
    const TagPos p = find(s, r);
    if (atEnd(p) || at(p) != r)
        return;
    std::vector<int> &chunk = chunks[p.chunk];
    chunk.erase(chunk.begin() + qsizetype(p.index));
    if (chunk.empty())
        chunks.erase(chunks.begin() + qsizetype(p.chunk));
}

// Looks only at the deletion flags, so they must be set beforehand. The survivors keep their
// relative order and need no sort.
void TagIndex::dropDeleted(const RecordStore &s)
{
    std::vector<int> kept;
    kept.reserve(size_t(s.live));
    for (const std::vector<int> &chunk : chunks) {
        for (int r : chunk) {
            if (!s.deleted(r))
                kept.push_back(r);
        }
    }
    fillChunks(*this, kept);
}

// One tag, or fewer than 20000 live records, is built on the calling thread; otherwise each tag
// gets its own thread. The threads only read the store, which must not change until they are
// joined.
void buildTags(const std::vector<TagIndex *> &tags, const RecordStore &s)
{
    if (tags.size() < 2 || s.live < 20000) {
        for (TagIndex *t : tags)
            t->build(s);
        return;
    }
    std::vector<std::thread> threads;
    std::vector<std::exception_ptr> failures(tags.size());
    for (size_t i = 0; i < tags.size(); ++i) {
        threads.emplace_back([&tags, &failures, &s, i] {
            try {
                tags[i]->build(s);
            } catch (...) {
                // An exception leaving a thread would end the process, so it is kept in this tag's
                // own slot.
                failures[i] = std::current_exception();
            }
        });
    }
    // All threads are joined before anything is rethrown, as they use the local failures list. If
    // several tags failed, the first in list order is reported.
    for (std::thread &th : threads)
        th.join();
    for (const std::exception_ptr &e : failures) {
        if (e)
            std::rethrow_exception(e);
    }
}

} // namespace dorvane
