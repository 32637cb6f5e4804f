/*
 * Counts the candidates of studata1 by trade and fills the p012stat template with the result.
 * forEachCandidate hands over the rows that pass the senior option, the trade code picks a slot in
 * counts, countType adds the row to that slot, and writeTypeRows prints the slots beside the
 * trades they came from. The screen runs this as its job.
 */
#include "statistics/passat012.h"

#include "common/context.h"
#include "data/database.h"
#include "data/table.h"
#include "statistics/statcount.h"

#include <array>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane::statistics {

Workbook passat012Report(Database &db, const QString &appDir, const StatOptions &o)
{
    Workbook wb = Workbook::fromTemplate(appDir, u"p012stat"_s);
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const CandidateFields f(*stu);
    const CodeRows kinds(db, u"kind"_s, u"k_no"_s, u"k_name"_s, f.kind.width());
    // Per trade: full test, practical exempt, written exempt (p_012 1-3), qualified.
    std::vector<TypeCounts> counts(size_t(kinds.slots()), {0, 0, 0, 0});
    forEachCandidate(*stu, f, o.senior, [&](const Row &r) {
        const int k = kinds.slotOfCode(r.bytes(f.kind));
        // A trade code without a slot is left out; its negative number must not reach the size_t
        // index below.
        if (k < 0)
            return;
        countType(counts[size_t(k)], r, f);
    });

    wb.setText(1, 1, titleStart(o) + u"在校生丙級技術士檢定 <合格人數統計表>"_s);
    writeTypeRows(wb, kinds, counts);
    return wb;
}

passat012::passat012(AppContext &ctx, QWidget *parent)
    : StatScreen(ctx,
                 {u"passat012"_s, u"各科人數統計表列印(二)"_s,
                  u"本功能會依據您的選項，列印報檢全測、免術、免學及合格人數統計表"_s},
                 parent)
{
    setJob([this](const StatOptions &o) -> std::optional<Workbook> {
        return passat012Report(context().db, context().appDir, o);
    });
}

void openpassat012(AppContext &ctx)
{
    ctx.showModeless(new passat012(ctx));
}

} // namespace dorvane::statistics
