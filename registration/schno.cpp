/*
 * Defines the form for editing school codes, a CodeForm on table "schno" keyed by "no", and opens
 * it modally. The constructor adds the fields one by one and calls finishFields() once the last is
 * in place.
 */
#include "registration/schno.h"

namespace dorvane::registration {

using namespace Qt::StringLiterals;

schno::schno(AppContext &ctx)
    : CodeForm(ctx, u"schno"_s, u"no"_s, u"學校代碼作業視窗"_s, u"學校代碼設定作業"_s)
{
    codeEdit = addField(u"學校代碼"_s, u"no"_s);
    nameEdit = addField(u"學校名稱"_s, u"name"_s);
    levelLegend = new QLabel(u"10:國小 21:國中 22:初職 31:高中 32:高職 33:師範 41:專科 50:大學 "
                             u"60:碩士 70:博士"_s,
                             body());
    levelLegend->setWordWrap(false);
    levelEdit = addField(u"學歷代碼"_s, u"level"_s, levelLegend);
    examEdit = addField(u"考場代碼"_s, u"exam_no"_s);
    examEdit->setToolTip(u"用以編輯學科考場座位配當表"_s);
    markEdit = addField(u"記號"_s, u"mark"_s);
    upperCaseInput(markEdit);
    finishFields();
}

void openSchno(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        schno form(ctx);
        form.exec();
    });
}

} // namespace dorvane::registration
