/*
 * Gathers the admission numbers of the candidates into ranges and lays them out as a workbook with
 * a sheet per school and a row per trade, or the other way round. Each button sets a job with its
 * own grouping and runs it at once. regSchReport groups the numbers in nested maps, then looks up
 * the names and turns each outer entry into a sheet. With no groups it informs the user and
 * returns nothing.
 */
#include "statistics/reg_sch.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/feefile.h"
#include "common/filtercondition.h"
#include "common/output/typeranges.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"

#include <QHBoxLayout>
#include <QPushButton>

#include <map>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

std::optional<Workbook> regSchReport(Database &db, Desktop &desktop, const QString &appDir,
                                     const StatOptions &options, bool bySchool)
{
    // The highest codes in the two tables serve as upper bounds for the codes read from the
    // candidates.
    const int trades = highestCode(db, u"kind"_s, u"k_no"_s);
    const int schools = highestCode(db, u"schno"_s, u"no"_s);
    // Outer code (the sheet) -> inner code (the row) -> the twelve cells.
    std::map<int, std::map<int, TypeRanges>> groups;
    {
        // The inner block confines the table handle and the row guard to the counting, so both are
        // gone before names are looked up. The guard is declared after the handle and so is
        // destroyed first, while the table is still held.
        std::shared_ptr<Table> stu = db.open(u"studata1"_s);
        const FieldRef regno = stu->ref(u"regno");
        const FieldRef schno = stu->ref(u"p_schno");
        const FieldRef senior = stu->ref(u"senior");
        EveryRow all(*stu);
        for (int recno : stu->select()) {
            const Row row = stu->rowAt(recno);
            // Any value other than 1 counts as not senior. With neither filter chosen both tests
            // are passed over and every row stays in.
            if (options.senior == SeniorOnly && row.integer(senior) != 1)
                continue;
            if (options.senior == NotSenior && row.integer(senior) == 1)
                continue;
            const QString number = row.str(regno).trimmed();
            const int school = row.str(schno).trimmed().toInt();
            // The trade is the second and third characters of the number: 30512345 gives 05, hence
            // 5. Text that is empty or not numeric converts to 0 and is dropped by the range check
            // below.
            const int trade = number.mid(1, 2).toInt();
            if (school < 1 || school > schools || trade < 1 || trade > trades)
                continue;
            // Indexing creates an entry on first use, so only pairs that have a candidate exist.
            // The maps keep their keys sorted, which puts sheets and rows in ascending code order.
            TypeRanges &r = bySchool ? groups[school][trade] : groups[trade][school];
            r.add(number);
        }
    }
    if (groups.empty()) {
        desktop.info(u"沒有符合條件的考生"_s);
        return std::nullopt;
    }
    const QString suffix = options.senior == SeniorOnly  ? u"(最高年級)"_s
                           : options.senior == NotSenior ? u"(一般年級)"_s
                                                         : QString();
    auto school = [&db](int code) {
        const QString c = twoDigits(code);
        return codeWithName(c, fd_sch(db, c));
    };
    auto trade = [&db](int code) {
        const QString c = twoDigits(code);
        return codeWithName(c, fd_kind(db, c));
    };
    QList<RangeSheet> sheets;
    for (const auto &[outer, lines] : groups) {
        RangeSheet sheet;
        sheet.name = twoDigits(outer);
        sheet.title = rangeTitle(options.year, options.areaName,
                                 bySchool ? school(outer) : trade(outer), suffix);
        sheet.heading = bySchool ? u"職類名稱"_s : u"學校名稱"_s;
        for (const auto &[inner, ranges] : lines)
            sheet.lines.append({bySchool ? trade(inner) : school(inner), ranges});
        sheets.append(sheet);
    }
    return rangeWorkbook(appDir, sheets);
}

reg_sch::reg_sch(AppContext &ctx, QWidget *parent)
    : StatScreen(ctx,
                 {u"reg_sch"_s, u"准考證人數統計表列印"_s,
                  u"本功能會依據您的選項，列印准考證人數統計表(含准考證起迄號碼)"_s, true},
                 parent),
      m_bySchool(new QPushButton(u"區分學校"_s, this)),
      m_byTrade(new QPushButton(u"區分種類"_s, this))
{
    // Qt deletes the screen once it closes, so no pointer to it may be kept beyond that.
    setAttribute(Qt::WA_DeleteOnClose);
    // The two buttons build their reports themselves; there is nothing else to start.
    printButton()->hide();
    auto *row = new QHBoxLayout;
    row->addWidget(m_bySchool);
    row->addWidget(m_byTrade);
    row->addStretch();
    extras()->addLayout(row);
    for (auto [button, bySchool] : {std::pair{m_bySchool, true}, std::pair{m_byTrade, false}}) {
        // The flag is copied into by because a structured binding cannot be captured by name
        // before C++20.
        connect(button, &QPushButton::clicked, this, [this, by = bySchool] {
            // The job must be set before run() is called, and it is replaced on each click so that
            // the run uses the grouping of the button just pressed.
            setJob([this, by](const StatOptions &o) {
                return regSchReport(context().db, context().desktop, context().appDir, o, by);
            });
            run();
        });
    }
}

void openreg_sch(AppContext &ctx)
{
    auto *screen = new reg_sch(ctx);
    if (ctx.showModeless)
        ctx.showModeless(screen);
    else
        screen->show();
}

} // namespace dorvane::statistics
