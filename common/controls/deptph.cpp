/*
 * Runs the shared code picker over `deptno` inside a guarded block and hands back what it held
 * when it closed. The result is declared outside the block, so it stays empty if the block ends
 * early.
 */
#include "common/controls/deptph.h"

#include "common/context.h"
#include "common/controls/codepicker.h"
#include "common/seam/desktop.h"
#include "data/big5.h"
#include "data/table.h"

namespace dorvane {

using namespace Qt::StringLiterals;

QString pickDepartment(AppContext &ctx)
{
    QString result;
    guarded(ctx.desktop, [&] {
        CodePicker picker(ctx, u"deptno"_s, u"deptno"_s, u"dp_no"_s, u"dp_name"_s,
                          u"科別名稱選取視窗"_s, [](const Table &t) -> QString {
                              return Big5::pad(t.str(u"dp_no"), 3) +
                                     Big5::pad(t.str(u"dp_name"), 16);
                          });
        picker.exec();
        result = picker.chosen();
    });
    return result;
}

} // namespace dorvane
