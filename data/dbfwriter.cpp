#include "data/tableimpl.h"

#include "data/dbfformat.h"
#include "data/error.h"
#include "data/files.h"
#include "data/platform.h"

using namespace Qt::StringLiterals;

namespace dorvane {

struct DbfWriter::Impl
{
    QString target;
    QFile out;
    std::unique_ptr<Table> row; // in memory, one record: the row being filled
    QByteArray pending;         // records waiting to be written in one go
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

    void takeRow()
    {
        if (count > 0)
            pending.append(row->d->store.records);
        if (pending.size() >= (1 << 20)) {
            write(pending);
            pending.clear();
        }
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
    ++d->count;
    return *d->row;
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
    d->pending.append(Dbf::EndOfFile);
    d->write(d->pending);
    d->pending.clear();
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
