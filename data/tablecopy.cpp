/*
 * Copies a table's visible rows, in the active order, to another file: a DBF of chosen fields, a
 * DBF of a new layout filled by a callback, or fixed-width text. Each copy refuses the table's own
 * file as target and calls leave() before select() takes the record numbers. The field copy
 * streams blocks through a FileWriter, the callback copy goes through a DbfWriter, and the text is
 * gathered in memory for writeWhole(). Each ends with commit().
 */
#include "data/tableimpl.h"

#include "data/big5.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/filewriter.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane {

void writeWhole(const QString &path, const QByteArray &h, const QByteArray &body, bool endMark)
{
    FileWriter out(path, u"檔案"_s);
    // An empty part is left out: a view of nothing may have no bytes to point at.
    if (!h.isEmpty())
        out.write(h);
    if (!body.isEmpty())
        out.write(body);
    if (endMark) {
        const char eof = Dbf::EndOfFile;
        out.write(QByteArrayView(&eof, 1));
    }
    out.commit();
}

void Table::Impl::checkTarget(const QString &target) const
{
    // canonicalFilePath() is empty for a file that does not exist, so a new target passes; without
    // the isEmpty() test two missing files would compare equal.
    const QString mine = QFileInfo(store.path).canonicalFilePath();
    if (!mine.isEmpty() && QFileInfo(target).canonicalFilePath() == mine)
        throw Error(Error::WriteFailed, u"無法寫入檔案 %1：這是資料表 %2 自己的檔案"_s.arg(
                                            nativePath(target), tableName()));
}

void Table::copyToDbf(const QString &path, const QStringList &fields) const
{
    d->checkTarget(path);
    d->leave();
    QList<int> chosen;
    if (fields.isEmpty()) {
        for (int i = 0; i < d->layout.size(); ++i)
            chosen.append(i);
    } else {
        for (const QString &f : fields)
            chosen.append(d->fieldOrThrow(f));
    }
    QList<FieldDef> defs;
    // Starts at 1 for the mark byte before the fields: widths 10 and 8 give 19.
    int length = 1;
    for (int fi : chosen) {
        defs.append(d->field(fi));
        length += d->field(fi).width;
    }
    const QList<int> rows = select();
    // Written as it is made, a block at a time: a copy of a large table is never held whole.
    FileWriter out(path, u"檔案"_s);
    out.write(Dbf::header(defs, quint32(rows.size())));
    // The most whole records that fit in 1 MiB, or one record if that is longer: at length 19,
    // 55188 records or 1048572 bytes. The spare byte reserved below is for the end mark.
    const qsizetype block = std::max<qsizetype>(qsizetype(1) << 20, length) / length * length;
    QByteArray body;
    body.reserve(block + 1);
    for (int r : rows) {
        if (body.size() + length > block) {
            out.write(body);
            body.resize(0);
        }
        body.append(Dbf::Live);
        for (int fi : chosen) {
            if (d->text.isBig5() || d->field(fi).type != 'C') {
                body.append(d->bytes(r, fi));
            } else {
                // Copies are always Big5, whatever the source was written in.
                const int w = d->field(fi).width;
                // Cutting comes first because the padding count, w less the encoded size, must not
                // go below zero.
                const QByteArray b = Big5::encode(Big5::cut(d->str(r, fi), w));
                body.append(b).append(QByteArray(w - b.size(), ' '));
            }
        }
    }
    body.append(Dbf::EndOfFile);
    out.write(body);
    out.commit();
    Dbf::removeCpg(path);
}

void Table::copyToDbf(const QString &path, const TableDef &def,
                      const std::function<void(const Row &, RecordBytes &)> &fill) const
{
    checkedFields(path, def);
    d->checkTarget(path);
    d->leave();
    DbfWriter out(path, def);
    // The record is filled in the writer's buffer and is good only until the next appendRecord().
    // If fill throws, commit() is not reached.
    for (int r : select())
        fill(Row(this, r), out.appendRecord());
    out.commit();
}

void Table::copyToText(const QString &path) const
{
    d->checkTarget(path);
    d->leave();
    QByteArray body;
    for (int r : select()) {
        for (int fi = 0; fi < d->layout.size(); ++fi) {
            const FieldDef &f = d->field(fi);
            switch (f.type) {
            case 'C':
                if (d->text.isBig5()) {
                    body.append(d->bytes(r, fi));
                } else {
                    QByteArray b = Big5::encode(Big5::cut(d->str(r, fi), f.width));
                    body.append(b).append(QByteArray(f.width - b.size(), ' '));
                }
                break;
            case 'N':
            case 'F': {
                // A blank number becomes all padding; otherwise stored blanks are trimmed and put
                // back on the left, so "12.5  " in width 6 becomes "  12.5".
                const QByteArray b =
                    d->blank(r, fi) ? QByteArray() : d->bytes(r, fi).toByteArray().trimmed();
                body.append(QByteArray(f.width - b.size(), ' ')).append(b);
                break;
            }
            case 'L':
                body.append(d->logical(r, fi) ? 'T' : 'F');
                break;
            // Blanks stand in for the stored bytes, so the columns after it keep their places.
            case 'M':
                body.append(QByteArray(f.width, ' '));
                break;
            default:
                body.append(d->bytes(r, fi));
                break;
            }
        }
        body.append("\r\n");
    }
    writeWhole(path, QByteArray(), body, false);
}

} // namespace dorvane
