/*
 * Counts the candidates of one chosen trade by school and fills the p012stat template. The trade
 * box supplies the code that filters the rows, and the school code picks the slot that countType
 * adds to.
 */
#include "statistics/passat012s.h"

#include "common/context.h"
#include "common/controls/codechoice.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "statistics/statcount.h"

#include <QBoxLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

std::optional<Workbook> passat012sReport(Database &db, Desktop &desktop, const QString &appDir,
                                         const Passat012sOptions &o)
{
    const QString trade = o.trade.trimmed();
    // Tested before the template and the table are opened, so nothing has been started when the
    // report ends without a workbook.
    if (trade.isEmpty()) {
        desktop.error(u"請選擇職類"_s);
        return std::nullopt;
    }
    Workbook wb = Workbook::fromTemplate(appDir, u"p012stat"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const CandidateFields f(*stu);
    // The box holds the trade's code in its first two characters.
    const QByteArray code = Big5::encode(Big5::pad(trade.left(2), f.kind.width()));
    const CodeRows schools(db, u"schno"_s, u"no"_s, u"name"_s, f.school.width());
    std::vector<TypeCounts> counts(size_t(schools.slots()), {0, 0, 0, 0});
    forEachCandidate(*stu, f, o.senior, [&](const Row &r) {
        if (r.bytes(f.kind) != code)
            return;
        const int s = schools.slotOfCode(r.bytes(f.school));
        // A school code that is not in schno has no slot, and its candidates are left out of the
        // counts.
        if (s < 0)
            return;
        countType(counts[size_t(s)], r, f);
    });

    wb.setText(1, 1, titleStart(o) + u"在校生丙級技術士檢定 <"_s + trade + u"合格人數統計表>"_s);
    writeTypeRows(wb, schools, counts);
    return wb;
}

// CodeChoice is handed m_trade, and members are built in the order they are declared, so m_trade
// has to stay ahead of m_choice in the class.
passat012s::passat012s(AppContext &ctx, QWidget *parent)
    : StatScreen(ctx,
                 {u"passat012s"_s, u"各科人數統計表列印(三)"_s,
                  u"本功能會依據您的選項，列印報檢全測、免術、免學及合格人數統計表"_s},
                 parent),
      m_trade(new QLineEdit(this)),
      m_choice(new CodeChoice(codeNames(ctx.db, u"kind"_s, u"k_no"_s, u"k_name"_s), m_trade, {},
                              CodeChoice::FirstLine::None, this))
{
    auto *label = new QLabel(u"職種"_s, this);
    bindLabel(label, m_trade);
    auto *row = new QHBoxLayout;
    row->addWidget(label);
    row->addWidget(m_trade, 1);
    row->addWidget(m_choice);
    extras()->addLayout(row);
    setJob([this](const StatOptions &common) -> std::optional<Workbook> {
        Passat012sOptions o;
        // Copies the common options into the base part of o; the trade is then read from the box
        // as it stands when the job runs.
        static_cast<StatOptions &>(o) = common;
        o.trade = m_trade->text();
        return passat012sReport(context().db, context().desktop, context().appDir, o);
    });
}

void openpassat012s(AppContext &ctx)
{
    ctx.showModeless(new passat012s(ctx));
}

} // namespace dorvane::statistics
