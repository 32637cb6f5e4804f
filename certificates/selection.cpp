/*
 * Gathers which candidates to print and turns the answer into a filter. addCandidateBoxes()
 * creates the input widgets, candidateChoice() copies their text untouched, and
 * qualifiedCondition() cuts and trims it into criteria, leaving out a blank school, trade or mark.
 * The box pointers are null until addCandidateBoxes() has run, so candidateChoice() must come
 * after it. releaseCandidates() puts studata1 back once the filter is no longer wanted.
 */
#include "certificates/selection.h"

#include "common/context.h"
#include "common/controls/codechoice.h"
#include "common/controls/inputrules.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::certificates {

FilterCondition qualifiedCondition(const CandidateChoice &o)
{
    FilterCondition c;
    // Asked first, since it turns most candidates away.
    c.add([](const Row &r) { return r.integer(u"p_sco") == 1; }, judgementName(1));
    // The box holds the code run together with the name, so "05" followed by a name gives "05".
    // Trimming after the cut makes a box of blanks count as empty, and then no criterion is added.
    const QString school = o.school.left(2).trimmed();
    if (!school.isEmpty())
        addCodeListCriterion(c, u"p_schno"_s, u"校名"_s, {school});
    const QString trade = o.trade.left(2).trimmed();
    if (!trade.isEmpty())
        addCodeListCriterion(c, u"p_kindno"_s, u"職種"_s, {trade});
    addRangeCriterion(c, u"regno"_s, u"准考證號碼"_s, o.first, o.last);
    const QString mark = o.mark.trimmed();
    if (!mark.isEmpty())
        addCodeListCriterion(c, u"mark"_s, u"考生記號"_s, {mark});
    return c;
}

void releaseCandidates(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        auto stu = ctx.db.open(u"studata1"_s);
        // The filter goes first, so that top() looks for the first row of the unfiltered table and
        // not of the rows last chosen.
        stu->clearFilter();
        stu->top();
    });
}

void CandidateBoxes::addCandidateBoxes(QWidget *screen, QVBoxLayout *outer, Database &db)
{
    const int digit = screen->fontMetrics().horizontalAdvance(u'0');
    const int hanzi = screen->fontMetrics().horizontalAdvance(u'職');

    auto *range = new QHBoxLayout;
    // Made without a parent; Qt gives them one when the layouts are installed on a widget.
    firstBox = new QLineEdit;
    lastBox = new QLineEdit;
    for (QLineEdit *box : {firstBox, lastBox}) {
        box->setMaxLength(8);
        // The pattern accepts the empty string too, so a number can be cleared again.
        box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,8}"_s), box));
        // Room for one digit more than the maximum length, plus 16 pixels around the text.
        box->setFixedWidth(digit * 9 + 16);
        setInputMethod(box, false);
    }
    auto *firstLabel = new QLabel(u"[起始號碼]"_s);
    bindLabel(firstLabel, firstBox);
    range->addWidget(firstLabel);
    range->addWidget(firstBox);
    range->addSpacing(16);
    auto *lastLabel = new QLabel(u"[終止號碼]"_s);
    bindLabel(lastLabel, lastBox);
    range->addWidget(lastLabel);
    range->addWidget(lastBox);
    range->addStretch(1);
    outer->addLayout(range);

    auto *codes = new QGridLayout;
    // Each box is made before its drop-down, which keeps the pointer and writes the chosen line
    // into it.
    schoolBox = new QLineEdit;
    schoolChoice = new CodeChoice(codeNames(db, u"schno"_s, u"no"_s, u"name"_s), schoolBox);
    tradeBox = new QLineEdit;
    tradeChoice = new CodeChoice(codeNames(db, u"kind"_s, u"k_no"_s, u"k_name"_s), tradeBox);
    int line = 0;
    for (auto [text, choice, box] : {std::tuple{u"校名"_s, schoolChoice, schoolBox},
                                     std::tuple{u"職種"_s, tradeChoice, tradeBox}}) {
        box->setMinimumWidth(digit * 2 + hanzi * 16);
        auto *label = new QLabel(text);
        bindLabel(label, box);
        codes->addWidget(label, line, 0);
        codes->addWidget(choice, line, 1);
        codes->addWidget(box, line, 2);
        ++line;
    }
    markBox = new QLineEdit;
    markBox->setMaxLength(1);
    markBox->setValidator(new UpperCaseValidator(QRegularExpression(u".?"_s), markBox));
    markBox->setFixedWidth(digit * 3 + 16);
    setInputMethod(markBox, false);
    auto *markLabel = new QLabel(u"考生記號"_s);
    bindLabel(markLabel, markBox);
    // The loop has left line at 2, the row below school and trade.
    codes->addWidget(markLabel, line, 0);
    codes->addWidget(markBox, line, 1, Qt::AlignLeft);
    codes->setColumnStretch(2, 1);
    outer->addLayout(codes);
}

CandidateChoice CandidateBoxes::candidateChoice() const
{
    CandidateChoice o;
    o.first = firstBox->text();
    o.last = lastBox->text();
    o.school = schoolBox->text();
    o.trade = tradeBox->text();
    o.mark = markBox->text();
    return o;
}

PrintButtons addPrintButtons(QVBoxLayout *outer)
{
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    // Filled by position, so this order must stay that of the members of PrintButtons.
    PrintButtons b{new QPushButton(u"開始列印"_s), new QPushButton(u"結束"_s)};
    for (QPushButton *button : {b.printButton, b.endButton}) {
        button->setAutoDefault(false);
        buttons->addWidget(button);
    }
    outer->addLayout(buttons);
    return b;
}

} // namespace dorvane::certificates
