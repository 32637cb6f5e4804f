/*
 * Counts, per trade, the registered candidates, the takers of each test and those who stayed away,
 * with an optional list of the absentees. The screen's job adds the list choice to the common
 * options and calls passstat3Report. Which tests a candidate is due to take follows from the digit
 * that typeDigit reads out of the admission number, and absence is judged only for those tests.
 */
#include "statistics/passstat3.h"

#include "common/context.h"
#include "data/database.h"
#include "data/table.h"
#include "statistics/statcount.h"

#include <QCheckBox>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

namespace {

// The counted columns; F and I are the template's.
enum Column { ColC, ColD, ColE, ColG, ColH, Columns };
constexpr std::array<int, Columns> columnOf = {3, 4, 5, 7, 8};
constexpr int firstRow = 3;

} // namespace

Workbook passstat3Report(Database &db, const QString &appDir, const Passstat3Options &o)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"absstat"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const CandidateFields f(*stu);
    const CodeRows kinds(db, u"kind"_s, u"k_no"_s, u"k_name"_s, f.kind.width());
    std::vector<std::array<int, Columns>> counts(size_t(kinds.slots()));
    QList<Absentee> absentees;
    forEachCandidate(*stu, f, o.senior, [&](const Row &r) {
        const int k = kinds.slotOfCode(r.bytes(f.kind));
        if (k < 0)
            return;
        auto &c = counts[size_t(k)];
        // Counted before the digit is examined, so C takes in every candidate with a known trade,
        // even one whose digit puts them in neither test.
        ++c[ColC];
        // Those exempt from a test neither take it nor miss it: a written-exempt or both-exempt
        // candidate has no written score, which would read as absent.
        const int digit = typeDigit(r.bytes(f.regno));
        const bool writtenTaker = digit == 0 || digit == 1;
        const bool practicalTaker = digit == 0 || digit == 2;
        // A score of 0 counts as absent just as a negative one does, and the taker check has to
        // come with it to keep the exempt out.
        const bool writtenAbsent = writtenTaker && r.num(f.sco1) <= 0;
        const bool practicalAbsent = practicalTaker && r.num(f.sco2) == 3;
        c[ColD] += writtenTaker;
        c[ColE] += writtenAbsent;
        c[ColG] += practicalTaker;
        c[ColH] += practicalAbsent;
        // The list wants the type from 1 up, so digit 0 (both tests) becomes 1, digit 1 (written
        // only) 2 and digit 2 (practical only) 3. Other digits cannot get here, as neither absence
        // flag can be set for them.
        if (o.withList && (writtenAbsent || practicalAbsent))
            absentees.append(
                {kinds.rowOfSlot(k), r.recno(), digit + 1, writtenAbsent, practicalAbsent});
    });

    const QString name = u"學術科缺考統計表"_s;
    wb.renameSheet(u"Sheet1"_s, name);
    wb.selectSheet(name);
    wb.setText(1, 1, titleStart(o) + u"在校生丙級技術士檢定  <學術科缺考統計表>"_s);
    writeTradeRows(wb, kinds, firstRow, columnOf, counts);
    wb.autoFit(2, 2);
    if (o.withList)
        writeAbsentees(wb, db, *stu, f, kinds, absentees);
    else
        wb.removeSheet(u"Sheet2"_s);
    return wb;
}

passstat3::passstat3(AppContext &ctx, QWidget *parent)
    : StatScreen(
          ctx,
          {u"passstat3"_s, u"學術科缺考統計表"_s,
           u"本功能會依各職類將報檢人數、學科受測人數、缺考人數、缺考百分比、術科受測人數、缺考人數、缺考百分比資料送至MS-EXCEL。"_s},
          parent),
      m_list(addCheckBox(u"附名單"_s))
{
    setJob([this](const StatOptions &common) -> std::optional<Workbook> {
        Passstat3Options o;
        static_cast<StatOptions &>(o) = common;
        o.withList = m_list->isChecked();
        return passstat3Report(context().db, context().appDir, o);
    });
}

void openpassstat3(AppContext &ctx)
{
    ctx.showModeless(new passstat3(ctx));
}

} // namespace dorvane::statistics
