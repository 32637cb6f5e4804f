/*
 * Lets the user pick a school from table "schno" and returns the picker's result, or an empty
 * string if the guarded block ends before one is assigned.
 */
#include "registration/schph.h"

#include "common/context.h"
#include "common/desktop.h"
#include "data/big5.h"
#include "data/table.h"
#include "registration/codepicker.h"

namespace dorvane::registration {

using namespace Qt::StringLiterals;

QString pickSchool(AppContext &ctx)
{
    QString result;
    guarded(ctx.desktop, [&] {
        CodePicker picker(ctx, u"schno"_s, u"no"_s, u"no"_s, u"name"_s, u"校名選取視窗"_s,
                          [](const Table &t) { return Big5::pad(t.str(u"no"), 2); });
        picker.exec();
        result = picker.result();
    });
    return result;
}

} // namespace dorvane::registration
