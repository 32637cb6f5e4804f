/*
 * Puts the school list, the mark box, the two number boxes and the output choice on a PrintScreen,
 * and turns them into one RegnoLabelOptions when the print button is clicked. The button's job
 * runs through guarded(), and printRegnoLabels reports its progress on the status line. Choosing
 * between range and school mark is left to that job; the screen passes all three texts on as
 * typed.
 */
#include "rooms/reglab.h"

#include "common/context.h"
#include "common/controls/marklist.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/labels_jobs.h"

#include <QButtonGroup>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeView>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

reglab::reglab(AppContext &ctx, QWidget *parent) : PrintScreen(ctx, u"准考證標籤列印視窗"_s, parent)
{
    // Kept as a member because setList takes a plain reference, while the screen needs the table
    // for as long as it is open.
    m_schools = ctx.db.open(u"schno"_s);
    setList(*m_schools, u"no"_s, {u"no"_s, u"name"_s}, u"記代碼 學校名稱"_s);
    addMarkBox(u"學校記號"_s);
    firstBox = addNumberBox(u"[起始號碼]"_s);
    lastBox = addNumberBox(u"[終止號碼]"_s);
    auto *box = new QGroupBox(this);
    auto *column = new QVBoxLayout(box);
    auto *group = new QButtonGroup(this);
    previewOption = new QRadioButton(u"預覽列印"_s, box);
    printerOption = new QRadioButton(u"直接列印"_s, box);
    group->addButton(previewOption);
    group->addButton(printerOption);
    column->addWidget(previewOption);
    column->addWidget(printerOption);
    previewOption->setChecked(true);
    addWidget(box);
    printButton = addButton(caption(u"開始列印"_s, 'P'), [this] { print(); });
    finishLayout();
}

void reglab::print()
{
    RegnoLabelOptions o;
    o.first = firstBox->text();
    o.last = lastBox->text();
    o.schoolMark = markBox->text();
    o.dest = previewOption->isChecked() ? ReportDest::Preview : ReportDest::Printer;
    withProgress([&](const Progress &progress) {
        printRegnoLabels(context().db, context().desktop, context().appDir, context().settings, o,
                         progress);
    });
    // Gives the keyboard back to the school list, ready for marking the next run.
    marks->list()->setFocus(Qt::OtherFocusReason);
}

void openreglab(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        reglab screen(ctx, ctx.parent);
        screen.exec();
    });
}

} // namespace dorvane::rooms
