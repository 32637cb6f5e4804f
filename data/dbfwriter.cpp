#include "data/tableimpl.h"

#include "data/dbfformat.h"
#include "data/error.h"
#include "data/files.h"
#include "data/platform.h"

#include <algorithm>
#include <cstring>

using namespace Qt::StringLiterals;

namespace dorvane {

struct DbfWriter::Impl
{
    QString target;
    QFile out;
    std::unique_ptr<Table> row; // in memory, one record: the row appendBlank() fills
    bool inTable = false;       // the last row is that one, not yet in pending
    // Records waiting to be written in one go, appendRecord()'s row among them; never grown
    // beyond its first capacity, so that row's bytes stay where they are.
    QByteArray pending;
    qsizetype capacity = 0;
    RecordBytes record;
    QByteArray head;
    int count = 0;
    bool committed = false;

    Error failure(const QString &why) const
    {
        return Error(Error::WriteFailed, u"無法寫入檔案 %1：%2"_s.arg(nativePath(target), why));
    }

    void write(const QByteArray &bytes)
    {
        if (out.write(bytes) != bytes.size())
            throw failure(u"磁碟已滿或無法寫入"_s);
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

DbfWriter::DbfWriter(const QString &path, const TableDef &def) : d(std::make_unique<Impl>())
{
    const QList<FieldDef> fields = checkedFields(path, def);
    d->target = path;
    Files::removeStaleTemporaries(path);
    d->out.setFileName(Files::temporaryFor(path));
    if (!d->out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw d->failure(QFileInfo(path).absoluteDir().exists() ? u"無法建立檔案"_s
                                                                : u"資料夾不存在"_s);
    d->head = Dbf::header(fields, 0);
    try {
        d->write(d->head);
    } catch (...) {
        d->out.close();
        d->out.remove();
        throw;
    }

    auto impl = Table::Impl::inMemory(path, fields);
    impl->indexFields();
    d->row.reset(new Table(std::move(impl)));
    const int length = d->row->d->store.recordLength;
    d->capacity = std::max<qsizetype>(qsizetype(1) << 20, length) / length * length;
    d->pending.reserve(d->capacity);
}

DbfWriter::~DbfWriter()
{
    if (!d->committed) {
        d->out.close();
        d->out.remove();
    }
}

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
    if (!d->out.seek(0))
        throw d->failure(u"磁碟已滿或無法寫入"_s);
    d->write(d->head.left(Dbf::HeaderSize));
    if (!d->out.flush())
        throw d->failure(u"磁碟已滿或無法寫入"_s);
    // On the disk before it replaces the old file, so a crash leaves the one or the other.
    if (!Platform::syncToDisk(d->out))
        throw d->failure(u"磁碟已滿或無法寫入"_s);
    d->out.close();
    if (!Platform::replaceFile(d->out.fileName(), d->target))
        throw d->failure(u"無法以新檔取代舊檔"_s);
    d->committed = true;
    Dbf::removeCpg(d->target);
}

} // namespace dorvane
