/*
 * Gives callers their handle on an open table: it checks field names, record numbers and field
 * references, then hands the work to Impl, which holds the layout, the record store, the tags, the
 * filter and the current record. Field setters share one path: find the field and the record,
 * encode the value as field bytes, pass them to putField. A field is given by name, looked up at
 * each call, or by a FieldRef, which carries the serial of the opening it came from. A change of
 * order or filter is announced through rowsChanged. Unsaved rows are written by save() or, at the
 * latest, by the destructor.
 */
#include "data/tableimpl.h"

#include "data/error.h"

#include <atomic>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

// Incremented before use, so the first table gets 1. It is atomic so that tables opened on
// different threads still get different numbers.
std::atomic<quint64> lastSerial{0};

} // namespace

// A new number for each opening, so a FieldRef kept from an earlier opening of the same table can
// be told from a current one although the table name matches.
Table::Impl::Impl() : serial(++lastSerial) {}

// Record numbers start at 1 and the count itself is valid: with 3 records, 1 to 3 pass while 0 and
// 4 throw. An empty table refuses every number. Only the range is tested, so a record marked
// deleted passes.
void Table::Impl::checkRecord(int r) const
{
    if (r < 1 || r > store.count)
        throw Error(Error::BadValue, u"資料表 %1 沒有第 %2 筆記錄"_s.arg(tableName()).arg(r));
}

// The current record can lie outside the table, for instance when there are no records. Accessors
// go through here so that the number they pass on is within the store.
int Table::Impl::currentRecord() const
{
    if (current < 1 || current > store.count)
        throw Error(Error::BadValue, u"資料表 %1 沒有目前的資料列"_s.arg(tableName()));
    return current;
}

int Table::Impl::fieldOrThrow(QStringView name) const
{
    const int i = layout.indexOf(name);
    if (i < 0)
        throw Error(Error::NoSuchField,
                    u"資料表 %1 沒有欄位 %2"_s.arg(tableName(), name.toString()));
    return i;
}

// Field indexes start at 0 but the message counts from 1: index 5 on a table of five fields is
// reported as field 6.
void Table::Impl::checkIndex(int fi) const
{
    if (fi < 0 || fi >= layout.size())
        throw Error(Error::NoSuchField,
                    u"資料表 %1 沒有第 %2 個欄位"_s.arg(tableName()).arg(fi + 1));
}

// Picks the message for a reference already found unfit, and always throws. The order of the tests
// matters: an unset reference has no names to report, and once another table's name is ruled out,
// what is left is a reference from a different opening of this table.
[[noreturn]] void refuseField(const FieldRef &f, const QString &table)
{
    if (!f.isValid())
        throw Error(Error::NoSuchField, u"資料表 %1 的欄位未指定"_s.arg(table));
    if (f.m_table != table)
        throw Error(Error::NoSuchField,
                    u"欄位 %1 屬於資料表 %2，不能用在資料表 %3"_s.arg(f.m_name, f.m_table, table));
    throw Error(Error::NoSuchField,
                u"欄位 %1 取自資料表 %2 的另一次開啟，請在這次開啟的資料表上重新取得"_s.arg(
                    f.m_name, table));
}

// Copies the field's position and format into the reference, so it holds good only for the layout
// it was made from; the serial records which opening that was. The index is not checked here, so
// callers must pass one that is in range.
FieldRef makeFieldRef(const RecordLayout &layout, int fi, quint64 serial, const QString &table)
{
    FieldRef f;
    f.m_serial = serial;
    f.m_index = fi;
    f.m_offset = layout.offset(fi);
    f.m_width = layout.field(fi).width;
    f.m_decimals = layout.field(fi).decimals;
    f.m_type = layout.field(fi).type;
    f.m_name = layout.field(fi).name;
    f.m_table = table;
    return f;
}

void Table::Impl::refuse(const FieldRef &f) const
{
    refuseField(f, tableName());
}

FieldRef Table::Impl::makeRef(int fi) const
{
    return makeFieldRef(layout, fi, serial, tableName());
}

// Builds the reverse of each tag's field list: if tag 0 uses fields 2 and 5 and tag 1 uses field
// 2, then field 2 maps to tags 0 and 1, and field 5 to tag 0. It holds positions in the tag list,
// so it must be rebuilt whenever that list changes.
void Table::Impl::indexFields()
{
    tagsOfField = QList<QList<int>>(layout.size());
    for (int i = 0; i < int(tags.size()); ++i) {
        for (int fi : tags[size_t(i)].fieldIndexes) {
            // A tag may name the same field twice; it is still listed once.
            if (!tagsOfField[fi].contains(i))
                tagsOfField[fi].append(i);
        }
    }
}

// Ignores case. The -1 for an unknown name is also the value that means no active order, so
// callers must test it before storing it.
int Table::Impl::tagIndex(const QString &name) const
{
    for (int i = 0; i < int(tags.size()); ++i) {
        if (tags[size_t(i)].def.name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void Table::Impl::buildAllTags()
{
    // These pointers lead into the tag vector itself, which must not grow or shrink until
    // buildTags has returned.
    std::vector<TagIndex *> list;
    for (TagIndex &t : tags)
        list.push_back(&t);
    buildTags(list, store);
}

Table::Table(std::unique_ptr<Impl> impl) : d(std::move(impl))
{
    d->q = this;
}

Table::~Table()
{
    // An exception leaving a destructor would end the program, so a failed write is only logged
    // here. A caller that must know whether the rows reached the disk calls save() first.
    try {
        if (!d->store.unsaved.empty())
            d->store.flushUnsaved();
    } catch (const Error &e) {
        qWarning("%s", e.what());
    }
}

QString Table::name() const
{
    return d->tableName();
}

QString Table::path() const
{
    return d->store.path;
}

QString Table::truncationNote() const
{
    return d->note;
}

const QList<FieldDef> &Table::fields() const
{
    return d->layout.fields();
}

int Table::fieldIndex(QStringView name) const
{
    return d->layout.indexOf(name);
}

// The reference leads into the table's own layout and must not be kept longer than the table.
const FieldDef &Table::field(QStringView name) const
{
    return d->layout.fields()[d->fieldOrThrow(name)];
}

FieldRef Table::ref(QStringView name) const
{
    return d->makeRef(d->fieldOrThrow(name));
}

FieldRef Table::ref(int fieldIndex) const
{
    d->checkIndex(fieldIndex);
    return d->makeRef(fieldIndex);
}

QByteArray Table::codePage() const
{
    return d->text.codec();
}

QStringList Table::tags() const
{
    QStringList names;
    for (const TagIndex &t : d->tags)
        names.append(t.def.name);
    return names;
}

void Table::addTag(const TagDef &tag)
{
    d->attach();
    TagIndex t = TagIndex::make(tag, d->layout, d->tableName());
    // The tag is built in full before the list is touched, so if building throws, an existing tag
    // of that name stays in use.
    t.build(d->store);
    const int existing = d->tagIndex(tag.name);
    // Replacing in place keeps the positions of all tags, and with them the active order,
    // unchanged.
    if (existing >= 0)
        d->tags[size_t(existing)] = std::move(t);
    else
        d->tags.push_back(std::move(t));
    d->indexFields();
    // Only a rebuilt active tag can alter the row order in view; an appended tag is not active
    // yet.
    if (existing >= 0 && existing == d->active)
        Q_EMIT rowsChanged();
}

void Table::setOrder(const QString &tag)
{
    // An empty name leaves -1, which means no tag. An unknown name throws before the active order
    // is touched.
    int index = -1;
    if (!tag.isEmpty()) {
        index = d->tagIndex(tag);
        if (index < 0)
            throw Error(Error::NoSuchField, u"資料表 %1 沒有索引 %2"_s.arg(d->tableName(), tag));
    }
    if (index == d->active)
        return;
    d->active = index;
    Q_EMIT rowsChanged();
}

QString Table::order() const
{
    return d->active < 0 ? QString() : d->tags[size_t(d->active)].def.name;
}

// Signals on every call, even if the same filter is set again, whereas setOrder stays quiet when
// nothing changes.
void Table::setFilter(RowFilter filter, QString description)
{
    d->filter = std::move(filter);
    d->filterText = std::move(description);
    Q_EMIT rowsChanged();
}

void Table::clearFilter()
{
    // The text is tested too, because setFilter accepts a description together with an empty
    // filter.
    if (!d->filter && d->filterText.isEmpty())
        return;
    d->filter = nullptr;
    d->filterText.clear();
    Q_EMIT rowsChanged();
}

bool Table::hasFilter() const
{
    return bool(d->filter);
}

QString Table::filterDescription() const
{
    return d->filterText;
}

RowFilter Table::filter() const
{
    return d->filter;
}

int Table::recno() const
{
    return d->current;
}

bool Table::eof() const
{
    return d->atEof;
}

bool Table::bof() const
{
    return d->atBof;
}

QString Table::str(QStringView field) const
{
    return d->str(d->currentRecord(), d->fieldOrThrow(field));
}

QString Table::padded(QStringView field) const
{
    return d->padded(d->currentRecord(), d->fieldOrThrow(field));
}

double Table::num(QStringView field) const
{
    return d->num(d->currentRecord(), d->fieldOrThrow(field));
}

// Rounds to the nearest whole number instead of cutting off decimals: 2.5 gives 3. The value must
// fit in an int.
int Table::integer(QStringView field) const
{
    return qRound(num(field));
}

QDate Table::date(QStringView field) const
{
    return d->date(d->currentRecord(), d->fieldOrThrow(field));
}

bool Table::logical(QStringView field) const
{
    return d->logical(d->currentRecord(), d->fieldOrThrow(field));
}

bool Table::isBlank(QStringView field) const
{
    return d->blank(d->currentRecord(), d->fieldOrThrow(field));
}

QVariant Table::value(QStringView field) const
{
    return d->value(d->currentRecord(), d->fieldOrThrow(field));
}

void Table::setStr(QStringView field, const QString &value)
{
    // Taken before the field lookup, so with no current record that error is reported even if the
    // field name is wrong too.
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    d->putField(r, fi, d->text.valueBytes(d->field(fi), QVariant(value)));
}

// The field type chooses the encoding: N and F take number bytes, while C takes the number written
// as text, so 12.5 is passed on as "12.5". Other types are refused before anything is written.
void Table::setNum(QStringView field, double value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    const char t = d->field(fi).type;
    if (t == 'N' || t == 'F')
        d->putField(r, fi, FieldCodec::numberBytes(d->field(fi), value));
    else if (t == 'C')
        d->putField(r, fi, d->text.textBytes(d->field(fi), QString::number(value)));
    else
        throw Error(Error::BadValue, u"欄位 %1 不是數值欄位"_s.arg(d->field(fi).name));
}

// Stricter than setNum: a text field is refused here, not given the date as text.
void Table::setDate(QStringView field, const QDate &value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    if (d->field(fi).type != 'D')
        throw Error(Error::BadValue, u"欄位 %1 不是日期欄位"_s.arg(d->field(fi).name));
    d->putField(r, fi, FieldCodec::dateBytes(d->field(fi), value));
}

void Table::setLogical(QStringView field, bool value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    if (d->field(fi).type != 'L')
        throw Error(Error::BadValue, u"欄位 %1 不是是非欄位"_s.arg(d->field(fi).name));
    d->putField(r, fi, value ? "T" : "F");
}

void Table::setBlank(QStringView field)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    // Spaces over the full width serve every field type, so no type check or encoder is needed.
    d->putField(r, fi, QByteArray(d->field(fi).width, ' '));
}

void Table::setValue(QStringView field, const QVariant &value)
{
    const int r = d->currentRecord();
    const int fi = d->fieldOrThrow(field);
    // Encoding happens before putField is called, so a value the encoder refuses leaves the record
    // as it was.
    d->putField(r, fi, d->text.valueBytes(d->field(fi), value));
}

// The FieldRef overloads avoid the lookup by name. They resolve the reference before asking for
// the current record, the reverse of the setters that take a name.
QString Table::str(const FieldRef &field) const
{
    const int fi = d->fieldOf(field);
    return d->str(d->currentRecord(), fi);
}

QString Table::padded(const FieldRef &field) const
{
    const int fi = d->fieldOf(field);
    return d->padded(d->currentRecord(), fi);
}

double Table::num(const FieldRef &field) const
{
    const int fi = d->fieldOf(field);
    return d->num(d->currentRecord(), fi);
}

int Table::integer(const FieldRef &field) const
{
    return qRound(num(field));
}

QDate Table::date(const FieldRef &field) const
{
    const int fi = d->fieldOf(field);
    return d->date(d->currentRecord(), fi);
}

bool Table::logical(const FieldRef &field) const
{
    const int fi = d->fieldOf(field);
    return d->logical(d->currentRecord(), fi);
}

bool Table::isBlank(const FieldRef &field) const
{
    const int fi = d->fieldOf(field);
    return d->blank(d->currentRecord(), fi);
}

QVariant Table::value(const FieldRef &field) const
{
    const int fi = d->fieldOf(field);
    return d->value(d->currentRecord(), fi);
}

void Table::setStr(const FieldRef &field, const QString &value)
{
    const int fi = d->fieldOf(field);
    const int r = d->currentRecord();
    d->putField(r, fi, d->text.valueBytes(d->field(fi), QVariant(value)));
}

// Repeats the type rules of the setNum that takes a name; a change to one belongs in both.
void Table::setNum(const FieldRef &field, double value)
{
    const int fi = d->fieldOf(field);
    const int r = d->currentRecord();
    const char t = d->field(fi).type;
    if (t == 'N' || t == 'F')
        d->putField(r, fi, FieldCodec::numberBytes(d->field(fi), value));
    else if (t == 'C')
        d->putField(r, fi, d->text.textBytes(d->field(fi), QString::number(value)));
    else
        throw Error(Error::BadValue, u"欄位 %1 不是數值欄位"_s.arg(d->field(fi).name));
}

void Table::setDate(const FieldRef &field, const QDate &value)
{
    const int fi = d->fieldOf(field);
    const int r = d->currentRecord();
    if (d->field(fi).type != 'D')
        throw Error(Error::BadValue, u"欄位 %1 不是日期欄位"_s.arg(d->field(fi).name));
    d->putField(r, fi, FieldCodec::dateBytes(d->field(fi), value));
}

void Table::setLogical(const FieldRef &field, bool value)
{
    const int fi = d->fieldOf(field);
    const int r = d->currentRecord();
    if (d->field(fi).type != 'L')
        throw Error(Error::BadValue, u"欄位 %1 不是是非欄位"_s.arg(d->field(fi).name));
    d->putField(r, fi, value ? "T" : "F");
}

void Table::setBlank(const FieldRef &field)
{
    const int fi = d->fieldOf(field);
    const int r = d->currentRecord();
    d->putField(r, fi, QByteArray(d->field(fi).width, ' '));
}

void Table::setValue(const FieldRef &field, const QVariant &value)
{
    const int fi = d->fieldOf(field);
    const int r = d->currentRecord();
    d->putField(r, fi, d->text.valueBytes(d->field(fi), value));
}

// The record keeps a pointer to this table's layout, so it must not outlive the table. Nothing is
// added to the table here.
RecordBytes Table::newRecord() const
{
    return RecordBytes(&d->layout, d->serial, d->tableName(), d->text);
}

void Table::setFrom(const FieldRef &field, const RecordBytes &record)
{
    const int fi = d->fieldOf(field);
    const int r = d->currentRecord();
    // fieldOf has vouched for the field only. The record must come from this same opening as well,
    // since its bytes are copied as they stand, without decoding, and another layout could place
    // the field elsewhere.
    if (record.m_serial != d->serial)
        throw Error(Error::NoSuchField, u"這筆記錄不是資料表 %1 的記錄，不能寫入其欄位 %2"_s.arg(
                                            d->tableName(), field.m_name));
    d->putField(r, fi, record.bytes(field));
}

// Works on the given record without using or moving the current one. Records count from 1 and
// fields from 0, so valueAt(1, 0) is the first field of the first record.
QVariant Table::valueAt(int recno, int fieldIndex) const
{
    d->checkRecord(recno);
    d->checkIndex(fieldIndex);
    return d->value(recno, fieldIndex);
}

void Table::setValueAt(int recno, int fieldIndex, const QVariant &value)
{
    d->checkRecord(recno);
    d->checkIndex(fieldIndex);
    d->putField(recno, fieldIndex, d->text.valueBytes(d->field(fieldIndex), value));
}

void Table::setValueAt(int recno, const FieldRef &field, const QVariant &value)
{
    const int fi = d->fieldOf(field);
    d->checkRecord(recno);
    d->putField(recno, fi, d->text.valueBytes(d->field(fi), value));
}

bool Table::isDeleted(int recno) const
{
    // A number outside the table answers false instead of throwing; the range tests come first so
    // that the deletion mark is looked up only for a record that exists.
    return recno >= 1 && recno <= d->store.count && d->deleted(recno);
}

QByteArray Table::rawField(int recno, int fieldIndex) const
{
    d->checkRecord(recno);
    d->checkIndex(fieldIndex);
    return d->bytes(recno, fieldIndex).toByteArray();
}

bool Table::hasUnsavedRows() const
{
    return !d->store.unsaved.empty();
}

// Unlike in the destructor, a failed write reaches the caller as an exception.
void Table::save()
{
    d->attach();
    d->store.flushUnsaved();
}

// Ownership is shared, so the writer stays alive for as long as the store holds it.
void Table::setDiskWriter(std::shared_ptr<DiskWriter> writer)
{
    d->store.writer = std::move(writer);
}

} // namespace dorvane
