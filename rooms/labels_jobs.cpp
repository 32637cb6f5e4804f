/*
 * Produces admission-ticket, seat and answer-card bag labels from the candidate and room tables.
 * Ticket labels are laid out straight from studata1, run by run, into one page model. Seat and bag
 * labels pass through a work table: a fill step empties sitlab or anslab and writes one row per
 * label, and the print step reports from that table, so printing without recompute shows what the
 * last fill left. The functions returning NamedValues answer the names a layout asks for that are
 * not plain fields, and look each code up once per run.
 */
#include "rooms/labels_jobs.h"

#include "common/seam/desktop.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/claord_jobs.h"
#include "rooms/roomkeys.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

// Ranges on one bag label: their columns are numbered with one digit.
constexpr int bagRanges = 9;

// Decides between a range and a mark: with only one of the two bounds filled in, the range is
// ignored and the mark counts.
bool bothFilled(const QString &first, const QString &last)
{
    return !first.trimmed().isEmpty() && !last.trimmed().isEmpty();
}

// Only a preview gets a path, named after the layout: "regno" gives output/regno.pdf under the
// application folder. Other destinations get an empty string.
QString pdfFor(const QString &appDir, const QString &layout, ReportDest dest)
{
    return dest == ReportDest::Preview ? QDir(appDir).filePath(u"output/"_s + layout + u".pdf"_s)
                                       : QString();
}

// Shared by the seat and bag labels, so both carry the same heading for a year and area.
QString labelTitle(int year, int area)
{
    return NTCONVERT1(year) + u"學年度"_s + areaName(area) + u"在校生丙級技術士檢定"_s;
}

// Names of codes, looked up once each while a run lasts.
class Names
{
public:
    // The lookups passed in below hold the Database by reference, so it must outlive this object
    // and the NamedValues built on it.
    explicit Names(std::function<QString(const QString &)> lookup) : m_lookup(std::move(lookup)) {}
    QString of(const QString &code)
    {
        // Whatever the lookup returns is kept, a not-found text included, so an unknown code is
        // not searched for again on each label. A name changed during the run does not show.
        auto it = m_names.constFind(code);
        if (it == m_names.constEnd())
            it = m_names.insert(code, m_lookup(code));
        return *it;
    }

private:
    std::function<QString(const QString &)> m_lookup;
    QHash<QString, QString> m_names;
};

} // namespace

// --- Admission-ticket labels ---------------------------------------------------------------

NamedValues regnoValues(Database &db)
{
    // The caches are shared pointers because the returned function outlives this call, and its
    // copies then go on using the same names.
    auto schools = std::make_shared<Names>([&db](const QString &c) { return fd_sch(db, c); });
    auto trades = std::make_shared<Names>([&db](const QString &c) { return fd_kind(db, c); });
    return [schools, trades](const QString &name, const Row &row) -> QVariant {
        if (name == u"school")
            return schools->of(row.str(u"p_schno"));
        if (name == u"trade")
            return trades->of(row.str(u"p_kindno"));
        if (name == u"type")
            return testTypeName(row.integer(u"p_012"));
        // A name not handled here gives an invalid QVariant, not an empty text.
        return {};
    };
}

int printRegnoLabels(Database &db, Desktop &desktop, const QString &appDir,
                     const Settings &settings, const RegnoLabelOptions &options,
                     const Progress &progress)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    stu->clearFilter();
    QList<QList<int>> runs;
    // A range makes a single run; otherwise each marked school becomes a run of its own, which
    // keeps schools on separate pages.
    if (bothFilled(options.first, options.last)) {
        runs.append(candidatesInRange(*stu, regnoKey(options.first.trimmed()),
                                      regnoKey(options.last.trimmed())));
    } else {
        std::shared_ptr<Table> sch = db.open(u"schno"_s);
        const QString mark = options.schoolMark.trimmed();
        QStringList marked;
        // Reading through the no tag puts the schools, and so their labels, in code order. An
        // empty mark option picks the schools whose mark is blank.
        for (int r : sch->keyRange(u"no"_s, {}, {})) {
            if (!sch->isDeleted(r) && sch->rowAt(r).str(u"mark").trimmed() == mark)
                marked.append(sch->rowAt(r).str(u"no"));
        }
        if (!marked.isEmpty()) {
            // One pass in admission-number order, sorted into the marked schools.
            QHash<QString, QList<int>> bySchool;
            // Each marked school gets its list beforehand, so the pass below can tell from a
            // failed find that a candidate's school is not wanted.
            for (const QString &code : std::as_const(marked))
                bySchool.insert(code, {});
            const FieldRef schoolF = stu->ref(u"p_schno");
            for (int r : candidatesInRange(*stu, {}, {})) {
                // p_schno is compared untrimmed, as the codes in marked were also taken untrimmed
                // from schno.
                auto it = bySchool.find(stu->rowAt(r).str(schoolF));
                if (it != bySchool.end())
                    it->append(r);
            }
            // The hash has no order of its own, so the runs are taken in the order of marked.
            for (const QString &code : std::as_const(marked))
                runs.append(bySchool.value(code));
        }
    }
    // A marked school without numbered candidates would otherwise be laid out as an empty report.
    runs.removeIf([](const QList<int> &run) { return run.isEmpty(); });
    int labels = 0;
    if (!runs.isEmpty()) {
        qsizetype total = 0;
        for (const QList<int> &run : std::as_const(runs))
            total += run.size();
        const NamedValues values = regnoValues(db);
        auto model = std::make_shared<PageModel>();
        for (const QList<int> &run : std::as_const(runs)) {
            // Reported before a run is laid out, so the count is of finished labels: runs of 30
            // and 12 report 0 and then 30 of 42.
            if (progress)
                progress(labels, int(total), u"准考證標籤 %1 / %2 張"_s.arg(labels).arg(total));
            std::shared_ptr<PageModel> part =
                layoutReport(appDir, settings, u"regno"_s, *stu, run, values);
            // The parts come from the same layout, so taking size and orientation from each in
            // turn leaves the right values. Appending whole pages makes a new run begin on a new
            // page.
            model->pageSize = part->pageSize;
            model->landscape = part->landscape;
            model->pages.append(part->pages);
            labels += int(run.size());
        }
        // Reached only with at least one label; with none, no report is shown and 0 is returned.
        desktop.showReport(u"regno"_s, model, options.dest,
                           pdfFor(appDir, u"regno"_s, options.dest));
    }
    stu->clearFilter();
    return labels;
}

// --- Seat labels ---------------------------------------------------------------------------

int fillSeatLabels(Database &db, const SeatLabelOptions &options, const Progress &progress)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    std::shared_ptr<Table> rooms = db.open(u"claord"_s);
    std::shared_ptr<Table> labels = db.openExclusive(u"sitlab"_s);
    // The earlier labels go at once, so a run that finds no marked room leaves the table empty.
    labels->zap();
    const bool range = bothFilled(options.first, options.last);
    const QString mark = options.roomMark.trimmed();
    const FieldRef roomF = rooms->ref(u"clano");
    const FieldRef stuRoom = stu->ref(u"clano");
    const FieldRef stuSeat = stu->ref(u"setno");
    // targets below is built in this order, and the copying loop pairs the two by index. A field
    // added here must exist under the same name in sitlab.
    const QList<std::pair<QString, FieldRef>> copied = {{u"regno"_s, stu->ref(u"regno")},
                                                        {u"p_name"_s, stu->ref(u"p_name")},
                                                        {u"p_schno"_s, stu->ref(u"p_schno")},
                                                        {u"p_kindno"_s, stu->ref(u"p_kindno")},
                                                        {u"clano"_s, stuRoom},
                                                        {u"setno"_s, stuSeat}};
    QList<FieldRef> targets;
    for (const auto &c : copied)
        targets.append(labels->ref(c.first));

    int count = 0;
    WriteBatch batch(*labels);
    // The room list is needed for a range too: its labels are written only when some room carries
    // the mark.
    const QList<int> roomRows = roomsInOrder(*rooms);
    int done = 0;
    for (int r : roomRows) {
        ++done;
        if (rooms->rowAt(r).str(u"mark").trimmed() != mark)
            continue;
        QList<int> candidates;
        if (range) {
            // The range replaces the room's own candidates, so people from other rooms, or with no
            // room, are taken in as well.
            candidates = candidatesInRange(*stu, regnoKey(options.first.trimmed()),
                                           regnoKey(options.last.trimmed()));
            // Admission-number order is turned into room and seat order. The sort is stable, so
            // candidates with equal room and seat, such as those not seated yet, stay in
            // admission-number order.
            std::stable_sort(candidates.begin(), candidates.end(), [&](int a, int b) {
                const QByteArrayView ra = stu->rowAt(a).bytes(stuRoom);
                const QByteArrayView rb = stu->rowAt(b).bytes(stuRoom);
                if (ra != rb)
                    return ra < rb;
                return stu->rowAt(a).integer(stuSeat) < stu->rowAt(b).integer(stuSeat);
            });
        } else {
            candidates = candidatesOfRoom(*stu, u"clanosetno"_s, rooms->rowAt(r).bytes(roomF));
        }
        for (int c : std::as_const(candidates)) {
            const Row row = stu->rowAt(c);
            labels->appendBlank();
            for (qsizetype i = 0; i < copied.size(); ++i)
                labels->setValue(targets.at(i), row.value(copied.at(i).second));
            ++count;
            // The bar moves by rooms while the text counts labels; reporting at 1000, 2000 and so
            // on keeps the calls few.
            if (progress && count % 1000 == 0)
                progress(done, int(roomRows.size()),
                         u"座位標籤 "_s + QString::number(count) + u" 張"_s);
        }
        // A range is one run of labels, under the first room that carries the mark.
        if (range)
            break;
    }
    return count;
}

NamedValues seatLabelValues(Database &db, const SeatLabelOptions &options)
{
    // As in regnoValues, the caches are shared with the returned function. The title is worked out
    // once, as it is the same on each label.
    auto schools = std::make_shared<Names>([&db](const QString &c) { return fd_sch(db, c); });
    auto trades = std::make_shared<Names>([&db](const QString &c) { return fd_kind(db, c); });
    const QString title = labelTitle(options.year, options.area);
    return [schools, trades, title](const QString &name, const Row &row) -> QVariant {
        if (name == u"title")
            return title;
        if (name == u"school")
            return schools->of(row.str(u"p_schno"));
        if (name == u"trade")
            return trades->of(row.str(u"p_kindno"));
        return {};
    };
}

int printSeatLabels(Database &db, Desktop &desktop, const QString &appDir, const Settings &settings,
                    const SeatLabelOptions &options, const Progress &progress)
{
    // The fill must come first, as it replaces the rows printed below. Without it the mark and
    // range options have no effect on this print.
    if (options.recompute)
        fillSeatLabels(db, options, progress);
    db.open(u"studata1"_s)->clearFilter();
    std::shared_ptr<Table> labels = db.openExclusive(u"sitlab"_s);
    labels->clearFilter();
    // Sets the printing order by room and seat, whatever order the rows were written in.
    labels->setOrder(u"clanosetno"_s);
    const ReportDest dest = options.preview ? ReportDest::Preview : ReportDest::Printer;
    printReport(desktop, appDir, settings, u"sitlab"_s, *labels, seatLabelValues(db, options),
                dest);
    return labels->count();
}

// --- Answer-card bag labels ----------------------------------------------------------------

int fillBagLabels(Database &db, const BagLabelOptions &options, const Progress &progress)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    std::shared_ptr<Table> rooms = db.open(u"claord"_s);
    std::shared_ptr<Table> bags = db.openExclusive(u"anslab"_s);
    // Remembered because the function puts claord back on this row at the end.
    const int was = rooms->recno();
    bags->zap();
    const QString mark = options.roomMark.trimmed();
    const FieldRef roomF = rooms->ref(u"clano");
    const FieldRef stF = rooms->ref(u"st_no");
    const FieldRef edF = rooms->ref(u"ed_no");
    const FieldRef tradeF = stu->ref(u"p_kindno");
    // The shaping of the name sits inside the lookup, so the cache holds the text ready for
    // kindname: a found name cut to 18, the not-found text with four blanks after it.
    Names trades([&db](const QString &code) {
        const QString name = fdkind(db, code);
        return name == notFoundName() ? name + u"    "_s : Big5::cut(name, 18);
    });
    int count = 0;
    WriteBatch batch(*bags);
    const QList<int> roomRows = roomsInOrder(*rooms);
    int done = 0;
    for (int r : roomRows) {
        // done is counted only when somebody listens, as nothing else uses it. Calls come at rooms
        // 100, 200 and so on.
        if (progress && ++done % 100 == 0)
            progress(done, int(roomRows.size()),
                     u"答案卡袋 %1 / %2 間"_s.arg(done).arg(roomRows.size()));
        if (rooms->rowAt(r).str(u"mark").trimmed() != mark)
            continue;
        const QString room = rooms->rowAt(r).str(roomF);
        const QList<int> ranges = rowsOfRoom(*rooms, rooms->rowAt(r).bytes(roomF));
        for (qsizetype i = 0; i < ranges.size(); ++i) {
            // With 10 ranges, i from 0 to 8 gives columns 1 to 9, and i = 9 gives 1 again, which
            // appends the second label. count is therefore of labels and can exceed the number of
            // rooms.
            const int n = int(i % bagRanges) + 1;
            // More ranges than a label holds go on to a second label of the same room.
            if (n == 1) {
                bags->appendBlank();
                bags->setStr(u"clano", room);
                ++count;
            }
            const Row range = rooms->rowAt(ranges.at(i));
            const QString number = QString::number(n);
            const QString first = range.str(stF);
            // The column number is put after the field name: the third range goes into st_no3,
            // ed_no3, kindno3 and kindname3.
            bags->setStr(QString(u"st_no"_s + number), first);
            bags->setStr(QString(u"ed_no"_s + number), range.str(edF));
            // A blank first number is no candidate's (and as a key it would take them all).
            const QList<int> found =
                first.trimmed().isEmpty()
                    ? QList<int>()
                    : candidatesInRange(*stu, regnoKey(first), regnoKey(first));
            // The candidate holding the first number stands for the whole range, which fits rows
            // of one trade as autoArrange makes them. If nobody holds that number, the two trade
            // fields are not filled.
            if (!found.isEmpty()) {
                const QString trade = stu->rowAt(found.first()).str(tradeF);
                bags->setStr(QString(u"kindno"_s + number), trade);
                bags->setStr(QString(u"kindname"_s + number), trades.of(trade));
            }
        }
    }
    // The order is set before going back to the remembered row; 0 means there was no current row
    // to return to.
    rooms->setOrder(u"uniq"_s);
    if (was > 0)
        rooms->go(was);
    return count;
}

NamedValues bagLabelValues(Database &db, const BagLabelOptions &options)
{
    // Hosts are cached by code, so bags of one school share a single hostName lookup.
    auto hosts = std::make_shared<Names>([&db](const QString &c) { return hostName(db, c); });
    const QString title = labelTitle(options.year, options.area);
    const QString area = areaName(options.area);
    return [hosts, title, area](const QString &name, const Row &row) -> QVariant {
        if (name == u"title")
            return title;
        if (name == u"area")
            return area;
        // The first two characters of the room code are taken as the exam-site code: "1001" looks
        // up "10".
        if (name == u"host")
            return hosts->of(row.str(u"clano").left(2));
        if (name.startsWith(u"span")) {
            // "span3" is made from st_no3 and ed_no3. A column without a first number gives an
            // empty text, so no lone separator is printed on a label with fewer ranges.
            const QString n = name.mid(4);
            const QString first = row.str(QString(u"st_no"_s + n)).trimmed();
            if (first.isEmpty())
                return QString();
            return QString(first + u" ～ "_s + row.str(QString(u"ed_no"_s + n)).trimmed());
        }
        return {};
    };
}

int printBagLabels(Database &db, Desktop &desktop, const QString &appDir, const Settings &settings,
                   const BagLabelOptions &options, const Progress &progress)
{
    // Without recompute, the mark option changes nothing here: the bags printed are those already
    // in anslab.
    if (options.recompute)
        fillBagLabels(db, options, progress);
    std::shared_ptr<Table> bags = db.openExclusive(u"anslab"_s);
    bags->clearFilter();
    bags->setOrder(u"clano"_s);
    const QString layout = options.areaNames ? u"anslab2"_s : u"anslab1"_s;
    const ReportDest dest = options.preview ? ReportDest::Preview : ReportDest::Printer;
    std::shared_ptr<Table> sch = db.open(u"schno"_s);
    // The bag's host school is found by its exam-site code while the run lasts.
    if (options.areaNames)
        sch->setOrder(u"exam_no"_s);
    // The destructor puts schno back to its no order even when printReport throws. It acts only if
    // the order was changed above, and holds a reference, so it must not outlive sch.
    struct Back
    {
        Table &t;
        bool on;
        ~Back()
        {
            if (on)
                t.setOrder(u"no"_s);
        }
    } back{*sch, options.areaNames};
    printReport(desktop, appDir, settings, layout, *bags, bagLabelValues(db, options), dest);
    return bags->count();
}

} // namespace dorvane::rooms
