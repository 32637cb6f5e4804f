/*
 * Counts, per trade, the candidates of each exemption type and how many of them qualified. The
 * screen's job adds the all-trades choice to the common options and calls stat_bReport, which
 * tallies by trade slot and then writes the rows in table order. The percentages are left to the
 * template.
 */
#include "statistics/stat_b.h"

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

// Per digit 0-2 the count and its qualified, in columns C-D, F-G and I-J; E, H and K are the
// template's.
constexpr std::array<int, 3> countColumn = {3, 6, 9};
constexpr int firstRow = 4;

} // namespace

Workbook stat_bReport(Database &db, const QString &appDir, const StatBOptions &o)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"stat_b"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const CandidateFields f(*stu);
    const CodeRows kinds(db, u"kind"_s, u"k_no"_s, u"k_name"_s, f.kind.width());
    // Three pairs per trade, count then qualified, all starting at zero.
    std::vector<std::array<int, 6>> counts(size_t(kinds.slots()));
    forEachCandidate(*stu, f, o.senior, [&](const Row &r) {
        const int digit = typeDigit(r.bytes(f.regno));
        // The digit becomes an array index below, so anything outside 0 to 2 must be turned away
        // first.
        if (digit < 0 || digit > 2)
            return;
        const int k = kinds.slotOfCode(r.bytes(f.kind));
        if (k < 0)
            return;
        auto &c = counts[size_t(k)];
        // Digit 1 uses places 2 and 3, which the writing loop puts in columns 6 and 7 (F and G).
        ++c[size_t(2 * digit)];
        c[size_t(2 * digit + 1)] += r.num(f.sco) == 1;
    });

    const QString name = u"合格率統計表"_s;
    wb.renameSheet(u"Sheet1"_s, name);
    wb.selectSheet(name);
    wb.setText(1, 1,
               u"台灣區"_s + NTCONVERT1(o.year) + u"年度技職學校在校生丙級技術士專案檢定"_s +
                   o.areaName + u"分區<合格率>統計表"_s);
    int row = firstRow;
    for (int i = 0; i < kinds.size(); ++i) {
        const auto &c = counts[size_t(kinds.slotOf(i))];
        // Place 0 is the full-test count; a trade with exempt candidates only is skipped too
        // unless all trades are wanted.
        if (c[0] == 0 && !o.allTrades)
            continue;
        wb.setText(row, 1, kinds.paddedCode(i));
        wb.setText(row, 2, kinds.at(i).name.trimmed());
        for (size_t d = 0; d < countColumn.size(); ++d) {
            // Zeros are written as numbers here, whereas stat_aReport leaves such cells untouched.
            wb.setNumber(row, countColumn[d], c[2 * d]);
            wb.setNumber(row, countColumn[d] + 1, c[2 * d + 1]);
        }
        ++row;
    }
    // The position is fixed, below the 76 rows from 4 to 79 that the trades can fill.
    wb.setText(80, 12, madeOn());
    return wb;
}

stat_b::stat_b(AppContext &ctx, QWidget *parent)
    : StatScreen(
          ctx,
          {u"stat_b"_s, u"各職類報名人數合格率統計"_s,
           u"本功能會依各職類將全測、免術、免學報檢人數、合格人數、及格百分比合計至MS-EXCEL。"_s},
          parent),
      m_all(addCheckBox(u"所有職類"_s))
{
    setJob([this](const StatOptions &common) -> std::optional<Workbook> {
        StatBOptions o;
        static_cast<StatOptions &>(o) = common;
        o.allTrades = m_all->isChecked();
        return stat_bReport(context().db, context().appDir, o);
    });
}

void openstat_b(AppContext &ctx)
{
    ctx.showModeless(new stat_b(ctx));
}

} // namespace dorvane::statistics
