/*
 * Builds the department screen from three fields on the shared code form, closing with
 * finishFields after the last one, and runs it modally under guarded.
 */
#include "registration/deptno.h"

namespace dorvane::registration {

using namespace Qt::StringLiterals;

deptno::deptno(AppContext &ctx)
    : CodeForm(ctx, u"deptno"_s, u"dp_no"_s, u"科別代碼作業視窗"_s, u"科別代碼設定作業"_s)
{
    codeEdit = addField(u"科別代碼"_s, u"dp_no"_s);
    nameEdit = addField(u"科別名稱"_s, u"dp_name"_s);
    markEdit = addField(u"記號"_s, u"dp_mark"_s);
    finishFields();
}

void openDeptno(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        deptno form(ctx);
        form.exec();
    });
}

} // namespace dorvane::registration
