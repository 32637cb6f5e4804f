/*
 * Opens an existing DBF file as a Table, creates new files, and sets up tables that live only in
 * memory. Opening reads the header, turns its field descriptors into a record layout, picks the
 * text codec, loads the complete records and then builds the tags. The layout has to come before
 * the records, because it confirms the record length, and the tags come last because they sort the
 * loaded bytes. Creating writes an empty file and hands it to the same open path. Failures
 * detected here are thrown as Error with a message naming the path.
 */
#include "data/tableimpl.h"

#include "data/dbfformat.h"
#include "data/error.h"

#include <cstring>

using namespace Qt::StringLiterals;

namespace dorvane {

// The fields of a new file in lower case; throws Error(BadValue) for one a file cannot hold.
QList<FieldDef> checkedFields(const QString &path, const TableDef &def)
{
    if (def.fields.isEmpty())
        throw Error(Error::BadValue, u"無法建立資料檔 %1：沒有任何欄位"_s.arg(nativePath(path)));
    // Works on a copy, so the caller's definition keeps its own spelling and decimals.
    QList<FieldDef> fields = def.fields;
    QStringList seen;
    for (FieldDef &f : fields) {
        const QString why = Dbf::checkField(f, true);
        if (!why.isEmpty())
            throw Error(Error::BadValue, u"無法建立資料檔 %1：%2"_s.arg(nativePath(path), why));
        f.name = f.name.toLower();
        // Names are compared after lowering, so "Code" and "CODE" in one definition count as a
        // duplicate.
        if (seen.contains(f.name))
            throw Error(Error::BadValue,
                        u"無法建立資料檔 %1：欄位 %2 重複"_s.arg(nativePath(path), f.name));
        seen.append(f.name);
        if (f.type != 'N' && f.type != 'F')
            f.decimals = 0;
    }
    // Tag fields are checked before create writes anything. TagIndex::make would also refuse an
    // unknown field, but only after the new file had replaced whatever stood at the path.
    for (const TagDef &tag : def.tags) {
        for (const QString &name : tag.fields) {
            if (!seen.contains(name.toLower()))
                throw Error(Error::NoSuchField,
                            u"無法建立資料檔 %1：索引 %2 所需的欄位 %3 不在欄位中"_s.arg(
                                nativePath(path), tag.name, name));
        }
    }
    return fields;
}

// A null def asks for no particular fields and builds no tags. With a def, the file may hold
// further fields, but each one named there has to be present.
std::unique_ptr<Table> Table::open(const QString &path, const TableDef *def)
{
    const QString shown = nativePath(path);
    const QFileInfo info(path);
    if (!info.exists())
        throw Error(Error::Missing, u"無法開啟資料檔 %1：檔案不存在"_s.arg(shown));
    if (info.isDir())
        throw Error(Error::Unreadable, u"無法開啟資料檔 %1：這是一個資料夾"_s.arg(shown));

    auto d = std::make_unique<Impl>();
    d->store.path = path;
    d->store.file.setFileName(path);
    // A file that refuses writing can still be viewed: the second attempt asks for reading only,
    // and readOnly records that it was needed.
    if (!d->store.file.open(QIODevice::ReadWrite | QIODevice::Unbuffered)) {
        if (!d->store.file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            throw Error(Error::Unreadable,
                        u"無法開啟資料檔 %1：%2"_s.arg(
                            shown, info.isReadable() ? u"無法讀取"_s : u"沒有讀取的權限"_s));
        d->store.readOnly = true;
    }
    const auto malformed = [&](const QString &why) {
        return Error(Error::Malformed, u"資料檔 %1 的格式不正確：%2"_s.arg(shown, why));
    };

    const qint64 size = d->store.file.size();
    QByteArray fixed = d->store.file.read(Dbf::HeaderSize);
    // One byte is enough for the version test. The full length is checked after the switch, so a
    // short file of another kind is reported as not being dBASE rather than as a truncated header.
    if (fixed.isEmpty())
        throw malformed(u"檔頭不完整"_s);
    const quint8 version = quint8(fixed[0]);
    switch (version) {
    case 0x02: // FoxBASE
    case 0x03: // dBASE III
    case 0x05: // dBASE 5
    case 0x30: // Visual FoxPro
    case 0x31:
    case 0x32:
    case 0x43:
    case 0x63:
    case 0x83: // dBASE III with memo
    case 0x8B: // dBASE IV with memo
    case 0xCB:
    case 0xF5: // FoxPro with memo
    case 0xFB:
        break;
    default:
        throw malformed(u"不是 dBASE 資料檔（版本位元組 0x%1）"_s.arg(version, 2, 16, QChar(u'0')));
    }
    if (fixed.size() < Dbf::HeaderSize)
        throw malformed(u"檔頭不完整"_s);
    const quint32 declared = Dbf::le32(fixed.constData() + 4);
    d->store.headerLength = int(Dbf::le16(fixed.constData() + 8));
    d->store.recordLength = int(Dbf::le16(fixed.constData() + 10));
    // The smallest header is the fixed part plus one byte for the terminator, and the whole header
    // has to lie inside the file.
    if (d->store.headerLength < Dbf::HeaderSize + 1 || size < d->store.headerLength)
        throw malformed(u"檔頭不完整"_s);
    d->store.head = fixed + d->store.file.read(d->store.headerLength - Dbf::HeaderSize);
    if (d->store.head.size() < d->store.headerLength)
        throw malformed(u"檔頭不完整"_s);

    QList<FieldDef> fields;
    // Descriptors end at the terminator or at the end of the header, whichever comes first; header
    // bytes after the terminator are not read as fields.
    for (int pos = Dbf::HeaderSize;
         pos < d->store.headerLength && d->store.head[pos] != Dbf::Terminator;
         pos += Dbf::DescriptorSize) {
        if (pos + Dbf::DescriptorSize > d->store.headerLength)
            throw malformed(u"欄位描述不完整"_s);
        const char *p = d->store.head.constData() + pos;
        FieldDef f;
        // A name may fill all 11 bytes with no closing zero, so the length search is bounded.
        f.name = QString::fromLatin1(p, qsizetype(strnlen(p, 11))).trimmed().toLower();
        f.type = char(QChar::toUpper(char16_t(quint8(p[11]))));
        f.width = quint8(p[16]);
        f.decimals = quint8(p[17]);
        if (f.type != 'N' && f.type != 'F')
            f.decimals = 0;
        // Names written by other programs may carry characters we would not write ourselves;
        // only the type and width decide whether the file can be read.
        const QString why = Dbf::checkField(f, false);
        if (!why.isEmpty())
            throw malformed(why);
        fields.append(f);
    }
    if (fields.isEmpty())
        throw malformed(u"沒有任何欄位"_s);
    d->layout = RecordLayout(fields);
    const int offset = d->layout.recordLength();
    // Field offsets follow from the widths. If their total disagreed with the header's record
    // length, records after the first would be cut at the wrong bytes.
    if (offset != d->store.recordLength)
        throw malformed(
            u"欄位寬度合計 %1 與記錄長度 %2 不符"_s.arg(offset).arg(d->store.recordLength));

    if (def) {
        // Collects all missing names first, so that one message lists them together.
        QStringList missing;
        for (const FieldDef &f : def->fields) {
            if (d->layout.indexOf(f.name) < 0)
                missing.append(f.name);
        }
        if (!missing.isEmpty())
            throw Error(Error::Malformed,
                        u"資料檔 %1 缺少欄位：%2"_s.arg(shown, missing.join(u"、"_s)));
    }

    // Code page: a sidecar file wins over the language-driver byte.
    const QString base = info.path() + u'/' + info.completeBaseName();
    // The first spelling that opens ends the search, even if its content yields no codec; an empty
    // result then falls back to byte 29 of the header.
    QByteArray codec;
    for (const QString &ext : {u".cpg"_s, u".CPG"_s, u".Cpg"_s}) {
        QFile cpg(base + ext);
        if (cpg.open(QIODevice::ReadOnly)) {
            codec = Dbf::codecForCpg(cpg.read(64));
            break;
        }
    }
    if (codec.isEmpty())
        codec = Dbf::codecForLanguageDriver(quint8(d->store.head[29]));
    d->text = FieldCodec(codec);

    // Integer division drops a partial last record. With a 97-byte header, 20-byte records and 190
    // bytes in the file, 93 / 20 gives 4; a header declaring 5 then loads 4 and leaves a note
    // instead of failing. When the header declares fewer than the file could hold, the declared
    // number wins.
    const qint64 available = (size - d->store.headerLength) / d->store.recordLength;
    qint64 n = declared;
    if (qint64(declared) > available) {
        n = available;
        d->note = u"資料檔 %1 不完整：檔頭記載 %2 筆記錄，只讀到完整的 %3 筆"_s.arg(shown)
                      .arg(declared)
                      .arg(available);
    }
    d->store.records.resize(qsizetype(n) * d->store.recordLength);
    // All records are read in one call, and a short read is an error, since resize leaves the new
    // bytes uninitialised.
    if (n > 0) {
        if (!d->store.file.seek(d->store.headerLength) ||
            d->store.file.read(d->store.records.data(), d->store.records.size()) !=
                d->store.records.size())
            throw Error(Error::Unreadable, u"無法讀取資料檔 %1"_s.arg(shown));
    }
    d->store.count = int(n);
    d->store.fileCount = int(n);
    // The live count has to be right before the tags are built, as TagIndex::build reserves its
    // entries from it.
    for (int r = 1; r <= d->store.count; ++r) {
        if (!d->deleted(r))
            ++d->store.live;
    }

    if (def) {
        // Every tag is added before building starts: buildTags works through pointers to tags,
        // which a later push_back could leave dangling.
        for (const TagDef &t : def->tags)
            d->tags.push_back(TagIndex::make(t, d->layout, d->tableName()));
        d->buildAllTags();
    }
    d->indexFields();

    std::unique_ptr<Table> table(new Table(std::move(d)));
    table->top();
    return table;
}

std::unique_ptr<Table> Table::create(const QString &path, const TableDef &def)
{
    const QList<FieldDef> fields = checkedFields(path, def);
    writeWhole(path, Dbf::header(fields, 0), QByteArray(), true);
    // A sidecar left by an earlier file of this name would override the code page byte in the new
    // header, so it is removed before open looks for one.
    Dbf::removeCpg(path);
    return open(path, &def);
}

// Fills in the head, lengths and layout that open would take from a file, but opens none and adds
// no records or tags.
std::unique_ptr<Table::Impl> Table::Impl::inMemory(const QString &path,
                                                   const QList<FieldDef> &fields)
{
    auto impl = std::make_unique<Impl>();
    impl->store.path = path;
    impl->store.memoryOnly = true;
    impl->layout = RecordLayout(fields);
    impl->store.head = Dbf::header(fields, 0);
    impl->store.headerLength = int(impl->store.head.size());
    impl->store.recordLength = impl->layout.recordLength();
    return impl;
}

} // namespace dorvane
