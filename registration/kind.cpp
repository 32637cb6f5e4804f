/*
 * Builds the trade code form on CodeForm by binding three text fields and a check box to columns,
 * then runs it modally.
 */
#include "registration/kind.h"

#include <QCheckBox>

namespace dorvane::registration {

using namespace Qt::StringLiterals;

kind::kind(AppContext &ctx)
    : CodeForm(ctx, u"kind"_s, u"k_no"_s, u"職種代碼作業視窗"_s, u"職種代碼設定作業"_s)
{
    codeEdit = addField(u"職種代碼"_s, u"k_no"_s);
    nameEdit = addField(u"職種名稱"_s, u"k_name"_s);
    itemEdit = addField(u"職類項目"_s, u"k_5"_s);
    uniCheck = new QCheckBox(u"單一級"_s, body());
    uniCheck->setObjectName(u"uni"_s);
    bind(uniCheck, u"uni"_s);
    // Rows count from zero, so rowCount() is the first row below the existing ones.
    grid->addWidget(uniCheck, grid->rowCount(), 1);
    finishFields();
}

void openKind(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        // Built inside the guarded call, so it covers constructor errors too.
        kind form(ctx);
        form.exec();
    });
}

} // namespace dorvane::registration
