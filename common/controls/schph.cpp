/*
 * Runs the shared code picker over `schno` inside a guarded block and returns the code padded to
 * 2, or an empty string if nothing was chosen or the block ended early.
 */
#include "common/controls/schph.h"

#include "common/context.h"
#include "common/controls/codepicker.h"
#include "common/seam/desktop.h"
#include "data/big5.h"
#include "data/table.h"

namespace dorvane {

using namespace Qt::StringLiterals;

QString pickSchool(AppContext &ctx)
{
    QString result;
    guarded(ctx.desktop, [&] {
        CodePicker picker(ctx, u"schno"_s, u"no"_s, u"no"_s, u"name"_s, u"校名選取視窗"_s,
                          [](const Table &t) { return Big5::pad(t.str(u"no"), 2); });
        picker.exec();
        result = picker.chosen();
    });
    return result;
}

} // namespace dorvane
