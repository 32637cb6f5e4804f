#include "data/tableimpl.h"

#include "data/dbfformat.h"
#include "data/error.h"
#include "data/filewriter.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace dorvane {

struct DbfWriter::Impl
{
    explicit Impl(const QString &path) : out(path, u"檔案"_s) {}

    FileWriter out;             // the temporary beside the target, renamed into place by commit()
    std::unique_ptr<Table> row; // in memory, one record: the row appendBlank() fills
    bool inTable = false;       // the last row is that one, not yet in pending
    // Records waiting to be written in one go, appendRecord()'s row among them; never grown
    // beyond its first capacity, so that row's bytes stay where they are.
    QByteArray pending;
    qsizetype capacity = 0;
    RecordBytes record;
    QByteArray head;
    int count = 0;

    void write(const QByteArray &bytes)
    {
        // An empty part is left out: a view of nothing may have no bytes to point at.
        if (!bytes.isEmpty())
            out.write(bytes);
    }

    // Room for one more record in pending, the records before written out when it is full.
    void makeRoom()
    {
        const int length = row->d->store.recordLength;
        if (pending.size() + length > capacity) {
            write(pending);
            pending.resize(0);
        }
    }

    void takeRow()
    {
        if (!inTable)
            return;
        inTable = false;
        makeRoom();
        pending.append(row->d->store.records);
    }
};

DbfWriter::DbfWriter(const QString &path, const TableDef &def)
{
    const QList<FieldDef> fields = checkedFields(path, def);
    d = std::make_unique<Impl>(path);
    d->head = Dbf::header(fields, 0);
    d->write(d->head);

    auto impl = Table::Impl::inMemory(path, fields);
    impl->indexFields();
    d->row.reset(new Table(std::move(impl)));
    const int length = d->row->d->store.recordLength;
    d->capacity = std::max<qsizetype>(qsizetype(1) << 20, length) / length * length;
    d->pending.reserve(d->capacity);
}

// The writer's temporary goes with it when nothing was committed.
DbfWriter::~DbfWriter() = default;

Table &DbfWriter::appendBlank()
{
    d->takeRow();
    Table::Impl &t = *d->row->d;
    t.store.records = QByteArray(t.store.recordLength, ' ');
    t.store.count = t.store.live = t.store.fileCount = 1;
    t.current = 1;
    t.atEof = t.atBof = false;
    d->inTable = true;
    ++d->count;
    return *d->row;
}

RecordBytes &DbfWriter::appendRecord()
{
    d->takeRow();
    d->makeRoom();
    const Table::Impl &t = *d->row->d;
    const qsizetype at = d->pending.size();
    d->pending.resize(at + t.store.recordLength);
    char *bytes = d->pending.data() + at;
    std::memset(bytes, ' ', size_t(t.store.recordLength));
    if (!d->record.m_layout)
        d->record = RecordBytes(&t.layout, t.serial, t.tableName(), t.text, bytes);
    d->record.m_data = bytes;
    ++d->count;
    return d->record;
}

FieldRef DbfWriter::ref(QStringView name) const
{
    return d->row->ref(name);
}

int DbfWriter::count() const
{
    return d->count;
}

void DbfWriter::commit()
{
    d->takeRow();
    d->write(d->pending);
    d->pending.clear();
    d->write(QByteArray(1, Dbf::EndOfFile));
    Dbf::putDateAndCount(d->head.data() + 1, quint32(d->count));
    d->out.writeAt(0, QByteArrayView(d->head).first(Dbf::HeaderSize));
    // On the disk before it replaces the old file, so a crash leaves the one or the other.
    d->out.commit();
    Dbf::removeCpg(d->out.target());
}

} // namespace dorvane
