/*
 * Builds the window for printing seat labels and hands its settings to printSeatLabels. The
 * constructor opens claord, lists its rooms and creates the controls; options() reads the controls
 * into a SeatLabelOptions, which print() passes on together with a progress callback. opensitlab
 * runs the window modally.
 */
#include "rooms/sitlab.h"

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
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

sitlab::sitlab(AppContext &ctx, QWidget *parent) : PrintScreen(ctx, u"座位標籤列印視窗"_s, parent)
{
    // The member shares ownership of the table, which must stay alive while the window lists its
    // rows.
    m_rooms = ctx.db.open(u"claord"_s);
    setList(*m_rooms, u"uniq"_s, {u"clano"_s}, u"記  考場編號"_s, u"clano"_s);
    addMarkBox(u"考場記號"_s);
    firstBox = addNumberBox(u"[起始號碼]"_s);
    lastBox = addNumberBox(u"[終止號碼]"_s);
    year = addYear();
    area = addArea(ctx.settings.gvararea);
    previewBox = new QCheckBox(u"預覽列印"_s, this);
    recomputeBox = new QCheckBox(u"重計"_s, this);
    recomputeBox->setChecked(true);
    addWidget(previewBox);
    addWidget(recomputeBox);
    printButton = addButton(caption(u"開始列印"_s, 'P'), [this] { print(); });
    finishLayout();
}

SeatLabelOptions sitlab::options() const
{
    SeatLabelOptions o;
    o.first = firstBox->text();
    o.last = lastBox->text();
    o.roomMark = markBox->text();
    o.year = year->value();
    o.area = area->area();
    o.recompute = recomputeBox->isChecked();
    o.preview = previewBox->isChecked();
    return o;
}

void sitlab::print()
{
    withProgress([this](const Progress &progress) {
        // The controls are read here, at the moment of printing, so each run uses their current
        // state.
        printSeatLabels(context().db, context().desktop, context().appDir, context().settings,
                        options(), progress);
    });
}

void opensitlab(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        // exec() returns only when the window is closed, so the window can live on the stack.
        sitlab screen(ctx, ctx.parent);
        screen.exec();
    });
}

} // namespace dorvane::rooms
