/*
 * Builds a workbook with a row per trade and a column per school, each cell counting the
 * candidates who meet the chosen condition. The screen's job adds the checked button to the common
 * options and hands them to passstat1Report. The report tallies the candidates in memory first and
 * writes the sheet afterwards. A candidate whose trade or school code has no slot is left out of
 * the grid.
 */
#include "statistics/passstat1.h"

#include "common/context.h"
#include "data/database.h"
#include "data/table.h"
#include "statistics/statcount.h"

#include <QButtonGroup>

#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

namespace {

QString sheetName(int count)
{
    switch (count) {
    case PracticalPassed:
        return u"術科及格人數表"_s;
    case Qualified:
        return u"檢定合格人數表"_s;
    case Registered:
        return u"檢定報名人數表"_s;
    default:
        return u"學科及格人數表"_s;
    }
}

// Columns A to DD: the trades' column and up to 107 schools.
constexpr int lastFitColumn = 108;

} // namespace

Workbook passstat1Report(Database &db, const QString &appDir, const Passstat1Options &o)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"passstat"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const CandidateFields f(*stu);
    const CodeRows kinds(db, u"kind"_s, u"k_no"_s, u"k_name"_s, f.kind.width());
    const CodeRows schools(db, u"schno"_s, u"no"_s, u"name"_s, f.school.width());
    const size_t width = size_t(schools.slots());
    // One flat array, trade after trade: with 20 school slots, trade slot 3 and school slot 5 meet
    // in element 3 * 20 + 5 = 65. It must start at zero because the pass below only increments.
    std::vector<int> grid(size_t(kinds.slots()) * width, 0);
    forEachCandidate(*stu, f, o.senior, [&](const Row &r) {
        const int k = kinds.slotOfCode(r.bytes(f.kind));
        if (k < 0)
            return;
        const int s = schools.slotOfCode(r.bytes(f.school));
        if (s < 0)
            return;
        bool counted = true;
        switch (o.count) {
        case WrittenPassed:
            counted = r.num(f.sco1) >= 60;
            break;
        case PracticalPassed:
            counted = r.num(f.sco2) == 1;
            break;
        case Qualified:
            counted = r.num(f.sco) == 1;
            break;
        // Registered ends here and counts everyone, since counted starts out true.
        default:
            break;
        }
        if (counted)
            ++grid[size_t(k) * width + size_t(s)];
    });

    const QString name = sheetName(o.count);
    wb.renameSheet(u"Sheet1"_s, name);
    wb.selectSheet(name);
    wb.setText(1, 1, titleStart(o) + u"在校生丙級技術士檢定  <"_s + name + u">"_s);
    for (int j = 0; j < schools.size(); ++j)
        wb.setText(2, 2 + j, schools.at(j).name.trimmed());
    for (int i = 0; i < kinds.size(); ++i) {
        const int row = 3 + i;
        wb.setText(row, 1, kinds.paddedCode(i) + kinds.at(i).name.trimmed());
        // The counts lie by slot while the sheet follows the row order of the code tables, so
        // trade and school indexes both go through slotOf before the grid is read.
        const int *counts = grid.data() + size_t(kinds.slotOf(i)) * width;
        for (int j = 0; j < schools.size(); ++j) {
            if (const int n = counts[schools.slotOf(j)])
                wb.setNumber(row, 2 + j, n);
        }
    }
    wb.autoFit(1, lastFitColumn);
    return wb;
}

passstat1::passstat1(AppContext &ctx, QWidget *parent)
    : StatScreen(ctx,
                 {u"passstat1"_s, u"合科人數統計表列印(一)"_s,
                  u"本功能會依據您的選項，列印學科、術科、合格人數統計表"_s},
                 parent),
      m_count(addOptions({u"學科"_s, u"術科"_s, u"合格"_s, u"報名"_s}))
{
    setJob([this](const StatOptions &common) -> std::optional<Workbook> {
        Passstat1Options o;
        static_cast<StatOptions &>(o) = common;
        // The checked id is used directly as a Passstat1Count, so the order of the option labels
        // has to match the enum.
        o.count = m_count->checkedId();
        return passstat1Report(context().db, context().appDir, o);
    });
}

void openpassstat1(AppContext &ctx)
{
    ctx.showModeless(new passstat1(ctx));
}

} // namespace dorvane::statistics
