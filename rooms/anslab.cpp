/*
 * Collects the choices for answer-card bag labels and hands them to printBagLabels. Two buttons
 * start the same print and differ only in the areaNames flag, which also decides the layout name
 * that currentLayout() gives.
 */
#include "rooms/anslab.h"

#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/marklist.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

anslab::anslab(AppContext &ctx, QWidget *parent) : PrintScreen(ctx, u"答案卡袋列印視窗"_s, parent)
{
    // Kept as a member because the list built on the next line goes on reading this table while
    // the screen is open.
    m_rooms = ctx.db.open(u"claord"_s);
    setList(*m_rooms, u"uniq"_s, {u"clano"_s}, u"記  考場編號"_s, u"clano"_s);
    addMarkBox(u"考場記號"_s);
    year = addYear();
    area = addArea(ctx.settings.gvararea);
    previewBox = new QCheckBox(u"預覽列印"_s, this);
    recomputeBox = new QCheckBox(u"重計"_s, this);
    recomputeBox->setChecked(true);
    addWidget(previewBox);
    addWidget(recomputeBox);
    areaButton = addButton(u"標籤(考區中文)"_s, [this] { print(true); });
    roomButton = addButton(u"標籤(試場代碼)"_s, [this] { print(false); });
    finishLayout();
}

// Reads the controls afresh at each print, so a change made between two prints counts.
BagLabelOptions anslab::options(bool areaNames) const
{
    BagLabelOptions o;
    o.roomMark = markBox->text();
    o.year = year->value();
    o.area = area->area();
    o.recompute = recomputeBox->isChecked();
    o.preview = previewBox->isChecked();
    o.areaNames = areaNames;
    return o;
}

void anslab::print(bool areaNames)
{
    // Set before the print starts, so currentLayout() already names the new layout while printing
    // and also after a print that failed.
    m_lastAreaNames = areaNames;
    withProgress([&](const Progress &progress) {
        printBagLabels(context().db, context().desktop, context().appDir, context().settings,
                       options(areaNames), progress);
    });
}

QString anslab::currentLayout() const
{
    return m_lastAreaNames ? u"anslab2"_s : u"anslab1"_s;
}

void openanslab(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        anslab screen(ctx, ctx.parent);
        screen.exec();
    });
}

} // namespace dorvane::rooms
