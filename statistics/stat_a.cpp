/*
 * Builds the pass-rate sheet of one test, written or practical, with a row per trade. Candidates
 * who sit both tests and those exempt from the other one are counted in separate groups of
 * columns. The screen's job turns the test and trade choices into options for stat_aReport, which
 * tallies by trade slot and then writes the rows without gaps.
 */
#include "statistics/stat_a.h"

#include "common/context.h"
#include "data/database.h"
#include "data/table.h"
#include "statistics/statcount.h"

#include <QButtonGroup>
#include <QCheckBox>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

namespace {

// The counted columns; F and J are the template's.
enum Column { ColC, ColD, ColE, ColG, ColH, ColI, Columns };
constexpr std::array<int, Columns> columnOf = {3, 4, 5, 7, 8, 9};
constexpr int firstRow = 4;

} // namespace

Workbook stat_aReport(Database &db, const QString &appDir, const StatAOptions &o)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"stat_a"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const CandidateFields f(*stu);
    const CodeRows kinds(db, u"kind"_s, u"k_no"_s, u"k_name"_s, f.kind.width());
    // The written test's exempt from the practical one have digit 1, the practical test's
    // exempt from the written one digit 2.
    const int exemptDigit = o.practical ? 2 : 1;
    std::vector<std::array<int, Columns>> counts(size_t(kinds.slots()));
    forEachCandidate(*stu, f, o.senior, [&](const Row &r) {
        // Candidates exempt from the chosen test, or with any other digit, return here before they
        // are counted.
        const int digit = typeDigit(r.bytes(f.regno));
        int base;
        if (digit == 0)
            base = ColC;
        else if (digit == exemptDigit)
            base = ColG;
        else
            return;
        const int k = kinds.slotOfCode(r.bytes(f.kind));
        if (k < 0)
            return;
        bool absent, passed;
        if (o.practical) {
            const double sco2 = r.num(f.sco2);
            absent = sco2 == 3;
            passed = sco2 == 1;
        } else {
            const double sco1 = r.num(f.sco1);
            // A written score from 0 to 59 is neither absent nor passed, so it shows only in the
            // group's first column.
            absent = sco1 < 0;
            passed = sco1 >= 60;
        }
        auto &c = counts[size_t(k)];
        // base picks the group, and the next two places hold its absent and passed, so the enum
        // must keep each group in that order. In the practical report, digit 2 with a result of 3
        // raises places 3 and 4, columns G and H.
        ++c[size_t(base)];
        c[size_t(base + 1)] += absent;
        c[size_t(base + 2)] += passed;
    });

    const QString test = o.practical ? u"術"_s : u"學"_s;
    const QString name = test + u"科及格率統計表"_s;
    wb.renameSheet(u"Sheet1"_s, name);
    wb.selectSheet(name);
    wb.setText(1, 1,
               u"台灣區"_s + NTCONVERT1(o.year) + u"年度技職學校在校生丙級技術士專案檢定"_s +
                   o.areaName + u"分區  <"_s + test + u"科及格率>統計表"_s);
    // Heads the second group with the exemption that applies: from the written test in the
    // practical report, from the practical test in the written one.
    wb.setText(2, 7, o.practical ? u"免學科"_s : u"免術科"_s);
    int row = firstRow;
    for (int i = 0; i < kinds.size(); ++i) {
        const auto &c = counts[size_t(kinds.slotOf(i))];
        // Looks at the full-test count alone, so a trade with only exempt candidates is skipped as
        // well.
        if (c[ColC] == 0 && !o.allTrades)
            continue;
        wb.setText(row, 1, kinds.paddedCode(i));
        wb.setText(row, 2, kinds.at(i).name.trimmed());
        for (int col = 0; col < Columns; ++col) {
            if (c[size_t(col)])
                wb.setNumber(row, columnOf[size_t(col)], c[size_t(col)]);
        }
        // Moves on only after a row is written, so skipped trades leave no blank lines.
        ++row;
    }
    // This cell is fixed whatever the number of trades; rows 4 to 79 above it have room for 76.
    wb.setText(80, 11, madeOn());
    return wb;
}

stat_a::stat_a(AppContext &ctx, QWidget *parent)
    : StatScreen(
          ctx,
          {u"stat_a"_s, u"學(術)科測驗及格率統計表"_s,
           u"本功能會依各職類將報檢人數、學科受測人數、及格人數、及格百分比、術科受測人數、及格人數、及格百分比、合格發證人數資料送至MS-EXCEL。"_s},
          parent),
      m_test(addOptions({u"1.學科"_s, u"2.術科"_s})), m_all(addCheckBox(u"所有職類"_s))
{
    setJob([this](const StatOptions &common) -> std::optional<Workbook> {
        StatAOptions o;
        static_cast<StatOptions &>(o) = common;
        // Id 2 stands for the second label, the practical test; any other id gives the written
        // report.
        o.practical = m_test->checkedId() == 2;
        o.allTrades = m_all->isChecked();
        return stat_aReport(context().db, context().appDir, o);
    });
}

void openstat_a(AppContext &ctx)
{
    ctx.showModeless(new stat_a(ctx));
}

} // namespace dorvane::statistics
