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
    std::vector<std::array<int, 4>> counts(size_t(kinds.slots()), {0, 0, 0, 0});
    forEachCandidate(*stu, f, o.senior, [&](const Row &r) {
        const int k = kinds.slotOfCode(r.bytes(f.kind));
        if (k < 0)
            return;
        auto &c = counts[size_t(k)];
        const int type = r.integer(f.p012);
        if (type >= 1 && type <= 3)
            ++c[size_t(type - 1)];
        if (r.num(f.sco) == 1)
            ++c[3];
    });

    wb.setText(1, 1, titleStart(o) + u"在校生丙級技術士檢定 <合格人數統計表>"_s);
    int row = 4;
    for (int i = 0; i < kinds.size(); ++i) {
        const auto &c = counts[size_t(kinds.slotOf(i))];
        if (c[0] + c[1] + c[2] == 0)
            continue;
        wb.setText(row, 1, kinds.paddedCode(i) + kinds.at(i).name.trimmed());
        wb.setNumber(row, 2, c[0]);
        wb.setNumber(row, 3, c[1]);
        wb.setNumber(row, 4, c[2]);
        wb.setNumber(row, 6, c[3]);
        ++row;
    }
    wb.autoFit(1, 7);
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
