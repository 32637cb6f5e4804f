/*
 * Seats a range of candidates in a practical room, adds the next room row, and writes one workbook
 * for each school and trade that has candidates to list. Seating decides everything in a first
 * pass and writes in a second, so a range that is too long changes nothing. The export reads the
 * tables on the calling thread and gives worker threads only finished workbooks to save. Failures
 * are thrown as exceptions, except for a used-up room serial, which is reported to the user and
 * answered with 0.
 */
#include "rooms/claord1_jobs.h"

#include "common/bulkchange.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "rooms/claord_jobs.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <exception>
#include <future>
#include <thread>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

// setno1 has two digits.
constexpr int maxSeats = 99;

} // namespace

// Returns how many candidates were seated, 0 when the room is blank or the range holds nobody; the
// closing message appears in those cases too.
int arrangePracticalRoom(Database &db, Desktop &desktop, const PracticalArrangeOptions &options)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const FieldRef regnoF = stu->ref(u"regno");
    const FieldRef roomF = stu->ref(u"clano1");
    const FieldRef seatF = stu->ref(u"setno1");
    const QString room = options.room.trimmed();
    struct Seat
    {
        int recno;
        int seat;
    };
    std::vector<Seat> plan;
    int counter = 1;
    // A row without a room code seats nobody: its candidates would get a seat in no room.
    if (!room.isEmpty()) {
        for (int c : candidatesInRange(*stu, regnoKey(options.first), regnoKey(options.last))) {
            const Row row = stu->rowAt(c);
            if (options.safetyCheck) {
                const QString held = row.str(roomF).trimmed();
                // Asks about any room already held, even this one. A refused candidate is left out
                // and uses up no seat: if the second of three is refused, the first gets seat 1
                // and the third seat 2.
                if (!held.isEmpty() &&
                    !desktop.ask(u"考號："_s + row.str(regnoF).trimmed() + u"已排入考場<"_s + held +
                                 u">"_s + u"是不是忽略這的錯誤"_s))
                    continue;
            }
            // Tested before the candidate is added, so the 99th still fits and the 100th stops the
            // job while nothing has been written.
            if (counter > maxSeats)
                throw Error(Error::BadValue,
                            u"試場代碼："_s + room + u"超過 99 個座位，請檢查考號範圍"_s);
            plan.push_back({c, counter});
            ++counter;
        }
    }
    if (!plan.empty()) {
        BulkChange bulk(u"術科考場排入"_s, {stu.get()});
        for (const Seat &s : plan) {
            const Row row = stu->rowAt(s.recno);
            // Values that already match are not written again, yet finish is given the size of the
            // whole plan, unchanged candidates included.
            if (row.str(roomF) != room)
                stu->setValueAt(s.recno, roomF.index(), room);
            if (row.integer(seatF) != s.seat || row.isBlank(seatF))
                stu->setValueAt(s.recno, seatF.index(), double(s.seat));
        }
        bulk.finish(qint64(plan.size()));
    }
    stu->clearFilter();
    desktop.info(u"排入完畢"_s);
    return int(plan.size());
}

// Continues from the last row in the table's current order: B07 is followed by B08, and a table
// without rows starts at A01. The filter school becomes the host, or the last row's host if there
// is no filter. Host and code are worked out before appendBlank, which makes the new row current.
// Returns its record number, or 0 after serial 99.
int addPracticalRoom(Desktop &desktop, Table &claord1, const QString &filterSchool)
{
    QString host = filterSchool.trimmed();
    QString code = u"A01"_s;
    if (claord1.bottom()) {
        if (host.isEmpty())
            host = claord1.str(u"schno").trimmed();
        const QString last = claord1.str(u"clano").trimmed();
        const int serial = last.mid(1, 2).toInt();
        if (serial >= 99) {
            desktop.error(u"考場編號已到 99，無法再新增"_s);
            return 0;
        }
        code = last.left(1) + QString::number(serial + 1).rightJustified(2, u'0');
    }
    claord1.appendBlank();
    claord1.setStr(u"schno", host);
    claord1.setStr(u"clano", code);
    return claord1.recno();
}

// Replaces characters that Windows bars from file names, and control characters, with an
// underscore one for one: A/B:C becomes A_B_C.
QString fileNamePart(const QString &name)
{
    static const QString unsafe = u"/\\:*?\"<>|"_s;
    QString out = name;
    for (QChar &c : out) {
        if (unsafe.contains(c) || c.category() == QChar::Other_Control)
            c = u'_';
    }
    return out;
}

ClassExportResult exportByClass(Database &db, const QString &folder, const Progress &progress)
{
    ClassExportResult result;
    if (!QDir().mkpath(folder))
        throw Error(Error::WriteFailed, u"無法建立資料夾 "_s + folder);
    const QList<CodeName> schools = codeNames(db, u"schno"_s, u"no"_s, u"name"_s);
    const QList<CodeName> trades = codeNames(db, u"kind"_s, u"k_no"_s, u"k_name"_s);
    QHash<QString, QString> tradeNames;
    for (const CodeName &t : trades)
        tradeNames.insert(t.code, t.name);

    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    stu->clearFilter();
    const FieldRef regnoF = stu->ref(u"regno");
    const FieldRef tradeF = stu->ref(u"p_kindno");
    const FieldRef nameF = stu->ref(u"p_name");
    const FieldRef corF = stu->ref(u"p_cor");

    const QStringList headings = {u"序號"_s, u"准考證號"_s, u"姓名"_s,
                                  u"部別"_s, u"班級"_s,     u"備註"_s};
    // Each file is written beside its target and made durable before it is renamed into place,
    // which is mostly waiting for the disk: up to sixteen are written at a time. A file that fails
    // stops the run once the ones being written with it are done.
    struct Pending
    {
        QString path;
        Workbook book;
    };
    std::vector<Pending> pending;
    // hardware_concurrency may return 0 when the number is unknown; the clamp turns that into 1,
    // leaves 8 as 8 and cuts 32 to 16.
    const size_t batch = std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 16);
    // Saves the pending books in parallel and collects the results in the order they were queued.
    // The tasks hold references into pending, so it must not grow or be cleared until each get has
    // returned. The first exception is kept and rethrown after that, and files later in the batch
    // than the failed one are not reported, even if they were saved.
    auto flush = [&] {
        std::vector<std::future<void>> writing;
        writing.reserve(pending.size());
        for (const Pending &p : pending)
            writing.push_back(std::async(std::launch::async, [&p] { p.book.save(p.path); }));
        std::exception_ptr failed;
        for (size_t i = 0; i < writing.size(); ++i) {
            try {
                writing[i].get();
                if (!failed) {
                    result.files.append(pending[i].path);
                    if (progress)
                        progress(int(result.files.size()), 0,
                                 u"轉出 "_s + QFileInfo(pending[i].path).fileName());
                }
            } catch (...) {
                if (!failed)
                    failed = std::current_exception();
            }
        }
        pending.clear();
        if (failed)
            std::rethrow_exception(failed);
    };
    for (const CodeName &school : schools) {
        const QByteArray schoolKey = Big5::encode(Big5::pad(school.code, 2));
        // The school's candidates by trade, then admission number.
        const QList<int> rows = stu->keyRange(u"excelprn"_s, schoolKey, schoolKey);
        qsizetype i = 0;
        // Takes one run of equal trades per turn, which works because the rows come sorted by
        // trade. With trades 01, 01, 02 the first turn covers rows 0 and 1, the second row 2.
        // Unsorted rows would split a trade into several runs with the same file name.
        while (i < rows.size()) {
            const QString trade = stu->rowAt(rows.at(i)).str(tradeF).trimmed();
            qsizetype end = i;
            while (end < rows.size() && stu->rowAt(rows.at(end)).str(tradeF).trimmed() == trade)
                ++end;
            const auto tradeName = tradeNames.constFind(trade);
            QList<int> sitting;
            // A trade code absent from the trade table gets no file, and of the rest only numbers
            // starting with 0 or 2 are listed.
            if (tradeName != tradeNames.constEnd()) {
                for (qsizetype k = i; k < end; ++k) {
                    const QByteArrayView number = stu->rowAt(rows.at(k)).bytes(regnoF);
                    if (!number.isEmpty() && (number.front() == '0' || number.front() == '2'))
                        sitting.append(rows.at(k));
                }
            }
            // Moved on before the test below, as skipping an empty run without it would loop
            // forever.
            i = end;
            if (sitting.isEmpty())
                continue;
            Workbook book;
            for (int c = 0; c < headings.size(); ++c)
                book.setText(1, c + 1, headings.at(c));
            int line = 1;
            for (int r : std::as_const(sitting)) {
                const Row row = stu->rowAt(r);
                ++line;
                book.setNumber(line, 1, line - 1);
                book.setText(line, 2, row.str(regnoF).trimmed());
                book.setText(line, 3, row.str(nameF).trimmed());
                book.setText(line, 4, Fd_Cor(row.str(corF)));
                book.setText(line, 5, classText(db, row));
                book.setText(line, 6, QString());
            }
            book.autoFit(1, 6);
            const QString file = u"("_s + fileNamePart(school.code + school.name) + u")"_s +
                                 fileNamePart(trade + *tradeName) + u".xlsx"_s;
            pending.push_back({QDir(folder).filePath(file), std::move(book)});
            if (pending.size() >= batch)
                flush();
        }
    }
    // Writes what is left of the last batch: with batches of 8, 19 books are saved as 8, 8 and 3.
    flush();
    stu->clearFilter();
    return result;
}

} // namespace dorvane::rooms
