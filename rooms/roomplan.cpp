/*
 * Turns a room plan file into rows of the room table in two separate stages. A reader, one for
 * text and one for spreadsheets, builds the whole list of RoomLine and sends each line through
 * checkLine, which throws at the first bad value. Only a complete list goes on to importRooms,
 * which appends it and then fills in the codes that depend on neighbouring rows. A blank room code
 * therefore passes the readers and gets its value only in the table.
 */
#include "rooms/roomplan.h"

#include "common/bulkchange.h"
#include "common/output/workbook.h"
#include "data/big5.h"
#include "data/error.h"
#include "data/table.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>

#include <functional>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// For use only before the table is touched: the last line of the message says that no room data
// changed, which holds because the readers have no access to the table.
[[noreturn]] void refuse(const QString &path, const QString &where, const QString &why)
{
    throw Error(Error::BadValue,
                u"檔案 "_s + shown(path) + u" "_s + where + why + u"\n考場資料沒有任何變更。"_s);
}

// Only the end is cut. A code or number that starts with a blank, as from a shifted column, keeps
// it and is then refused by checkLine.
QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

bool isRoomCode(const QString &code)
{
    static const QRegularExpression re(u"^[A-Za-z0-9]{3,4}$"_s);
    return re.match(code).hasMatch();
}

bool isAdmissionNumber(const QString &number)
{
    static const QRegularExpression re(u"^[0-9]{7}$"_s);
    return re.match(number).hasMatch();
}

// Accepts ASCII digits only. Empty text gives false, so the zero padding in readRoomSheet leaves a
// blank room code blank for importRooms to fill.
bool allDigits(const QString &s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return false;
    }
    return true;
}

// Checks one line's room code and numbers; `where` names the line or row, `column` the place of
// each value in it.
void checkLine(const QString &path, const QString &where, RoomLine &line, bool firstLine,
               const std::function<QString(int)> &column)
{
    if (line.room.isEmpty()) {
        if (firstLine)
            refuse(path, where + column(0),
                   u"沒有試場代碼：第一筆資料必須有試場代碼，之後空白的才接續上一個試場"_s);
    } else if (!isRoomCode(line.room)) {
        refuse(path, where + column(0),
               u"的試場代碼「"_s + line.room + u"」不正確：必須是 3 或 4 個英文字母或數字"_s);
    }
    // Upper case before storing, so that a01 and A01 are one room.
    line.room = line.room.toUpper();
    if (!isAdmissionNumber(line.first))
        refuse(path, where + column(1),
               u"的起始准號「"_s + line.first + u"」不正確：必須是 7 位數字"_s);
    if (!isAdmissionNumber(line.last))
        refuse(path, where + column(2),
               u"的終止准號「"_s + line.last + u"」不正確：必須是 7 位數字"_s);
    // A text comparison is enough: both numbers are exactly seven digits by now, so text order is
    // number order.
    if (line.first > line.last)
        refuse(path, where, u"的起始准號 "_s + line.first + u" 大於終止准號 "_s + line.last);
}

} // namespace

QList<RoomLine> readRoomText(const QString &path)
{
    QFile file(path);
    if (!file.exists())
        throw Error(Error::Missing, u"找不到檔案 "_s + shown(path));
    if (!file.open(QIODevice::ReadOnly))
        throw Error(Error::Unreadable,
                    u"無法讀取檔案 "_s + shown(path) + u"："_s + file.errorString());
    QByteArray data = file.readAll();
    file.close();
    // An old editor's end-of-file mark.
    while (data.endsWith('\x1a'))
        data.chop(1);

    QList<RoomLine> lines;
    const QList<QByteArray> raw = data.split('\n');
    static const QStringList columns = {u"第 4~7 欄"_s, u"第 8~15 欄"_s, u"第 16~23 欄"_s};
    auto column = [](int i) { return columns.at(i); };
    for (qsizetype i = 0; i < raw.size(); ++i) {
        QByteArray bytes = raw.at(i);
        if (bytes.endsWith('\r'))
            bytes.chop(1);
        if (bytes.trimmed().isEmpty())
            continue;
        // Counts the raw lines, skipped blank ones included, so the number agrees with what an
        // editor shows.
        const QString where = u"第 %1 行"_s.arg(i + 1);
        // A new decoder for each line keeps an error or a half character from reaching the next
        // one.
        QStringDecoder big5("windows-950");
        const QString text = big5.decode(bytes);
        if (big5.hasError())
            refuse(path, where, u"不是 Big5 中文碼的文字"_s);
        // Each value by its bytes; one that cuts a Chinese character in two is not a value.
        auto field = [&](int from, int width, const QString &name) {
            const QByteArray part = bytes.mid(from, width);
            const QString value = Big5::decode(part);
            // A part that starts or ends inside a two-byte character does not encode back to the
            // same bytes. Past the end of a short line the part is empty and passes here;
            // checkLine then refuses the missing number.
            if (Big5::encode(value) != part)
                refuse(path, where + name, u"切到半個中文字，欄位位置不對"_s);
            return value;
        };
        RoomLine line;
        line.mark = field(0, 1, u"第 1 欄"_s).trimmed();
        line.area = field(1, 2, u"第 2~3 欄"_s).trimmed();
        line.room = rightTrimmed(field(3, 4, columns.at(0)));
        line.first = rightTrimmed(field(7, 8, columns.at(1)));
        line.last = rightTrimmed(field(15, 8, columns.at(2)));
        Q_UNUSED(text);
        checkLine(path, where, line, lines.isEmpty(), column);
        lines.append(line);
    }
    return lines;
}

QList<RoomLine> readRoomSheet(const QString &path)
{
    const QList<QStringList> rows = readSpreadsheet(path);
    QList<RoomLine> lines;
    auto cell = [&rows](qsizetype row, int col) {
        const QStringList &r = rows.at(row);
        return col < r.size() ? r.at(col).trimmed() : QString();
    };
    // Digits a spreadsheet kept as a number lost their leading zeros.
    auto zeros = [](const QString &s, int width) {
        return allDigits(s) && s.size() < width ? s.rightJustified(width, u'0') : s;
    };
    for (qsizetype r = 1; r < rows.size(); ++r) {
        if (cell(r, 1).isEmpty())
            break;
        const QString where = u"第 %1 列"_s.arg(r + 1);
        RoomLine line;
        line.room = zeros(cell(r, 0), 4);
        line.first = zeros(cell(r, 1), 7);
        line.last = zeros(cell(r, 2), 7);
        checkLine(path, where, line, lines.isEmpty(), [](int i) {
            static const QStringList names = {u" A 欄"_s, u" B 欄"_s, u" C 欄"_s};
            return names.at(i);
        });
        lines.append(line);
    }
    return lines;
}

int importRooms(Table &claord, const QList<RoomLine> &lines, bool clearFirst)
{
    BulkChange bulk(u"轉入考場資料"_s, {&claord});
    if (clearFirst)
        claord.zap();
    const int roomField = claord.fieldIndex(u"clano");
    const int hostField = claord.fieldIndex(u"schno");
    for (const RoomLine &line : lines) {
        claord.appendBlank();
        claord.setStr(u"mark", line.mark);
        claord.setStr(u"schno", line.area);
        claord.setStr(u"clano", line.room);
        claord.setStr(u"st_no", line.first);
        claord.setStr(u"ed_no", line.last);
    }
    QString previous;
    // Covers rows that were there before the import too, when clearFirst is false. Deleted rows
    // are not changed and do not pass on their code. With the codes 0512, blank and A01 in turn,
    // the second row becomes 0512, both get host 05, and the third keeps its schno.
    for (int r = 1; r <= claord.recordCount(); ++r) {
        if (claord.isDeleted(r))
            continue;
        const Row row = claord.rowAt(r);
        QString room = row.str(u"clano").trimmed();
        if (room.isEmpty() && !previous.isEmpty()) {
            claord.setValueAt(r, roomField, previous);
            room = previous;
        }
        previous = room;
        // A four-character code begins with its host's exam-site code; a three-character one
        // (the automatic arrangement's "A01") has none to give.
        if (room.size() == 4 && claord.rowAt(r).str(u"schno") != room.left(2))
            claord.setValueAt(r, hostField, room.left(2));
    }
    bulk.finish(lines.size());
    return int(lines.size());
}

} // namespace dorvane::rooms
