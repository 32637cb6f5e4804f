/*
 * Takes the counts of the web registration's fee file and uses them in two ways. paidReport sums
 * them by trade into a template, on one sheet or on a sheet per school. The check sets them
 * against the candidates in studata1: paidDifferences finds the mismatches, paidDifferenceWorkbook
 * lays them out, and runPaidCheck joins the two. The screen offers the report as its job and the
 * check through a button of its own.
 */
#include "statistics/paid.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/feefile.h"
#include "common/output/typeranges.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <map>
#include <tuple>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

namespace {

// Columns B to I take the counts in this order: each test type's highest grade, then its
// other grades.
constexpr std::array<int, 8> columnCounts = {0, 4, 1, 5, 2, 6, 3, 7};

// One sheet's rows from 4: every trade whose counts are not all 0.
void writeTradeRows(Workbook &wb, Database &db, const FeeFile &fee, const QString &school)
{
    int row = 4;
    for (int k = 1; k <= fee.trades; ++k) {
        std::array<int, 8> sums{};
        // An empty school means all schools together, summed row by row; otherwise the fee file's
        // own total for that school is taken.
        if (school.isEmpty()) {
            for (const FeeRow &r : fee.rows) {
                // Trade codes start at 1 and the array at 0, hence k - 1.
                const FeeTrade &t = r.trades[size_t(k - 1)];
                for (size_t i = 0; i < sums.size(); ++i)
                    sums[i] += t.counts[i];
            }
        } else {
            sums = fee.schoolTotal(school, k).counts;
        }
        bool any = false;
        for (int n : sums)
            any |= n != 0;
        // Skipping leaves row as it is, so the sheet has no gaps between trades.
        if (!any)
            continue;
        const QString kk = twoDigits(k);
        const QString name = fd_kind(db, kk);
        // A count of a trade the trade table lacks still shows; its column A stays empty.
        wb.setText(row, 1, name == kk ? QString() : kk + name);
        // columnCounts turns the column into the index of the count: c = 1 writes sums[4] to
        // column C, and c = 2 writes sums[1] to column D.
        for (size_t c = 0; c < columnCounts.size(); ++c)
            wb.setNumber(row, int(c) + 2, sums[size_t(columnCounts[c])]);
        ++row;
    }
}

} // namespace

Workbook paidReport(Database &db, const QString &appDir, const StatOptions &options, PaidBy by)
{
    const int trades = highestCode(db, u"kind"_s, u"k_no"_s);
    // Read before the template is opened, so a fee file that is refused throws before there is a
    // workbook. The text passed in ends that message.
    const FeeFile fee = readFeeFile(db, {trades, 0, u"沒有產生統計表"_s});
    Workbook wb = Workbook::fromTemplate(appDir, u"paid"_s);
    if (by == PaidBy::All) {
        wb.selectSheet(u"Sheet1"_s);
        wb.setText(1, 1,
                   QString::number(options.year) + u"學年度"_s + options.areaName +
                       u"在校生丙級技術士檢定 <報名人數統計表>"_s);
        writeTradeRows(wb, db, fee, QString());
        return wb;
    }
    const int schools = highestCode(db, u"schno"_s, u"no"_s);
    // Runs over the numbers up to the highest code, so a code missing in between still gets its
    // sheet. For j = 3, Sheet3 is renamed 03, and 03 is also the school code whose counts are
    // written.
    for (int j = 1; j <= schools; ++j) {
        const QString ss = twoDigits(j);
        const QString sheet = u"Sheet%1"_s.arg(j);
        wb.selectSheet(sheet);
        wb.renameSheet(sheet, ss);
        wb.selectSheet(ss);
        wb.setText(1, 1,
                   NTCONVERT1(options.year) + u"學年度"_s + options.areaName +
                       u"在校生丙級技術士檢定報名學校區分人數統計表<"_s +
                       codeWithName(ss, fd_sch(db, ss)) + u">"_s);
        writeTradeRows(wb, db, fee, ss);
    }
    // The loop ends on the last school, so the first is selected again; without schools no sheet
    // was named 01.
    if (schools > 0)
        wb.selectSheet(u"01"_s);
    return wb;
}

// --- "核對繳費" -----------------------------------------------------------------------------

QList<PaidDifference> paidDifferences(Database &db)
{
    const int trades = highestCode(db, u"kind"_s, u"k_no"_s);
    const FeeFile fee = readFeeFile(db, {trades, 0, u"沒有核對任何資料"_s});
    using Key = std::tuple<int, int, int>;     // school, trade, type
    // Indexing creates a missing entry as 0 and 0, so a combination known to one side only still
    // shows up, with 0 for the other. The map's key order also gives the result its order: school,
    // trade, type.
    std::map<Key, std::pair<int, int>> counts; // fee count, candidates
    for (const FeeRow &r : fee.rows) {
        // Codes are compared as numbers on both sides, so 1 and 01 fall together. A code that is
        // no number becomes 0 and is listed as 00.
        const int school = r.schno.toInt();
        for (int k = 1; k <= trades; ++k) {
            for (int type = 1; type <= 4; ++type) {
                const int n = r.trades[size_t(k - 1)].both(type);
                if (n != 0)
                    counts[{school, k, type}].first += n;
            }
        }
    }
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const FieldRef schno = stu->ref(u"p_schno");
    const FieldRef kindno = stu->ref(u"p_kindno");
    const FieldRef p012 = stu->ref(u"p_012");
    {
        // EveryRow is alive only while the candidates are selected and counted; the braces end it
        // before the differences are built.
        EveryRow all(*stu);
        for (int recno : stu->select()) {
            const Row row = stu->rowAt(recno);
            const int type = row.integer(p012);
            // Keeps to the same four types that the fee loop above counts.
            if (type < 1 || type > 4)
                continue;
            ++counts[{row.str(schno).trimmed().toInt(), row.str(kindno).trimmed().toInt(), type}]
                  .second;
        }
    }
    QList<PaidDifference> out;
    for (const auto &[key, n] : counts) {
        if (n.first == n.second)
            continue;
        const auto &[school, trade, type] = key;
        out.append({twoDigits(school), twoDigits(trade), type, n.first, n.second});
    }
    return out;
}

Workbook paidDifferenceWorkbook(Database &db, const QList<PaidDifference> &differences)
{
    Workbook wb;
    wb.setOutputName(u"paidchk"_s);
    const QStringList heads = {u"學校"_s,     u"職類"_s,     u"報考類別"_s,
                               u"繳費人數"_s, u"考生人數"_s, u"差額"_s};
    for (int c = 0; c < heads.size(); ++c)
        wb.setText(1, c + 1, heads[c]);
    int row = 2;
    for (const PaidDifference &d : differences) {
        wb.setText(row, 1, codeWithName(d.school, fd_sch(db, d.school)));
        wb.setText(row, 2, codeWithName(d.trade, fd_kind(db, d.trade)));
        wb.setText(row, 3, testTypeName(d.type));
        wb.setNumber(row, 4, d.paid);
        wb.setNumber(row, 5, d.candidates);
        // Negative when more was paid for than there are candidates: 12 paid and 10 candidates
        // give -2.
        wb.setNumber(row, 6, d.candidates - d.paid);
        ++row;
    }
    // Comes after the rows are filled, so the widths take in the names as well as the heads.
    wb.autoFit(1, 6);
    return wb;
}

void runPaidCheck(AppContext &ctx)
{
    const QList<PaidDifference> differences = paidDifferences(ctx.db);
    // When both sides agree, a message is shown and no workbook is saved.
    if (differences.isEmpty()) {
        ctx.desktop.info(u"繳費人數與考生資料相符"_s);
        return;
    }
    ctx.desktop.showWorkbook(paidDifferenceWorkbook(ctx.db, differences).saveToOutput(ctx.appDir));
}

// --- The screen --------------------------------------------------------------------------

paid::paid(AppContext &ctx, QWidget *parent)
    : StatScreen(
          ctx,
          {u"paid"_s, u"報名人數統計表列印"_s,
           u"本功能會依據您各校的繳費紀錄，列印報檢全測、免術、免學等人數統計表(但需配合paid.dbf【網頁報名繳費檔】)"_s,
           false},
          parent),
      m_by(new QButtonGroup(this)), m_check(new QPushButton(caption(u"核對繳費"_s, 'C'), this))
{
    // Qt deletes the screen when it closes; openpaid creates it without a parent and keeps no
    // pointer to it.
    setAttribute(Qt::WA_DeleteOnClose);
    auto *box = new QGroupBox(u"[職類]"_s, this);
    auto *options = new QHBoxLayout(box);
    const QStringList captions = {u"全部"_s, u"學校區別"_s, u"職類區別"_s};
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions[i], box);
        // The ids 1 and 2 equal the values of PaidBy. Id 3 has no such value, and its button is
        // disabled below.
        m_by->addButton(b, i + 1);
        options->addWidget(b);
    }
    options->addStretch();
    m_by->button(1)->setChecked(true);
    m_by->button(3)->setEnabled(false);
    extras()->addWidget(box);
    auto *checkRow = new QHBoxLayout;
    checkRow->addWidget(m_check);
    checkRow->addStretch();
    extras()->addLayout(checkRow);

    // The choice is read when the job runs, not when it is set, so the button checked at that
    // moment counts.
    setJob([this](const StatOptions &o) -> std::optional<Workbook> {
        return paidReport(context().db, context().appDir, o,
                          m_by->checkedId() == 2 ? PaidBy::School : PaidBy::All);
    });
    // readFeeFile can throw, so the check runs inside guarded, which is given the desktop.
    connect(m_check, &QPushButton::clicked, this,
            [this] { guarded(context().desktop, [this] { runPaidCheck(context()); }); });
}

void openpaid(AppContext &ctx)
{
    auto *screen = new paid(ctx);
    // showModeless may be unset in the context; the screen then shows itself as a plain window.
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::statistics
