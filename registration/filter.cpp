/*
 * Lets the user choose candidate criteria in a dialog and turns them into one condition on rows,
 * with a text describing it. The controls are read into a FilterCriteria, and filterCondition adds
 * a test and its wording for each criterion that is set; 0 or empty text means not set. This
 * happens in done, whichever way the dialog ends, and runFilter hands the stored condition to its
 * caller.
 */
#include "registration/filter.h"

#include "common/context.h"
#include "common/controls/codechoice.h"
#include "common/controls/codelists.h"
#include "common/controls/widgets.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

FilterCondition filterCondition(const FilterCriteria &c)
{
    // The tests added below outlive the criteria, so each lambda captures copies of its values and
    // nothing refers back to c.
    FilterCondition cond;
    addTestTypeCriterion(cond, c.testType, c.notType);
    if (c.division >= 1 && c.division <= 12) {
        // 64 is the code just before "A", so division 1 gives "A" (65) and 12 gives "L" (76).
        // Numbers outside 1 to 12 add no test.
        const QString letter = QString(QChar(char16_t(c.division + 64)));
        cond.add([letter](const Row &r) { return r.str(u"p_cor") == letter; }, u"部別="_s + letter);
    }
    if (c.spc >= 1 && c.spc <= 5) {
        const int spc = c.spc;
        cond.add([spc](const Row &r) { return r.integer(u"spc") == spc; },
                 u"身份別="_s + spcCaption(spc));
    }
    addCodeListCriterion(cond, u"p_kindno"_s, u"職種"_s, c.kinds);
    addCodeListCriterion(cond, u"p_schno"_s, u"校名"_s, c.schools);
    if (!c.dept.trimmed().isEmpty()) {
        // The box holds the code padded to three characters and then the name, so the cut must
        // come before the trim: "01 " followed by a name gives "01".
        const QString code = c.dept.left(3).trimmed();
        cond.add([code](const Row &r) { return r.str(u"p_deptno").trimmed() == code; },
                 u"科別="_s + code);
    }
    // "不及格" and "不合格" are everyone not passed: failed, absent or not yet tested or judged.
    if (c.practical == 1) {
        cond.add([](const Row &r) { return r.integer(u"p_sco2") == 1; },
                 u"術科="_s + practicalResultName(1));
    } else if (c.practical == 2) {
        cond.add([](const Row &r) { return r.integer(u"p_sco2") != 1; },
                 u"術科="_s + practicalResultName(2));
    }
    if (c.judgement == 1) {
        cond.add([](const Row &r) { return r.integer(u"p_sco") == 1; },
                 u"評定="_s + judgementName(1));
    } else if (c.judgement == 2) {
        cond.add([](const Row &r) { return r.integer(u"p_sco") != 1; },
                 u"評定="_s + judgementName(2));
    }
    // The first score box switches this criterion on; while it is empty, the second has no effect.
    if (!c.above.trimmed().isEmpty()) {
        const double above = c.above.trimmed().toDouble();
        const QString belowText = c.below.trimmed();
        if (belowText.isEmpty()) {
            // Without "低於" the score has no upper limit.
            cond.add([above](const Row &r) { return r.num(u"p_sco1") > above; },
                     u"學科>"_s + c.above.trimmed());
        } else {
            const double below = belowText.toDouble();
            cond.add(
                [above, below](const Row &r) {
                    const double s = r.num(u"p_sco1");
                    // Both limits are exclusive: with 60 and 80, a score of 60.1 or 79.9 passes
                    // but 60 and 80 do not.
                    return s > above && s < below;
                },
                u"學科>"_s + c.above.trimmed() + u"且<"_s + belowText);
        }
    }
    return cond;
}

namespace {

QGroupBox *optionGroup(const QString &title, const QStringList &captions, QButtonGroup *group,
                       int columns)
{
    auto *box = new QGroupBox(title);
    auto *grid = new QGridLayout(box);
    grid->setContentsMargins(6, 4, 6, 4);
    grid->setSpacing(2);
    for (int i = 0; i < captions.size(); ++i) {
        auto *b = new QRadioButton(captions.at(i));
        // Ids start at 1 to match the numbers used in FilterCriteria, leaving 0 free for no
        // choice.
        group->addButton(b, i + 1);
        // Fills row by row: with 3 columns the fourth caption (i = 3) goes to row 1, column 0.
        grid->addWidget(b, i / columns, i % columns);
    }
    group->setExclusive(true);
    return box;
}

} // namespace

filter::filter(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(u"篩選視窗"_s);
    auto *outer = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    outer->addLayout(top);

    auto *left = new QVBoxLayout;
    top->addLayout(left);

    typeGroup = new QButtonGroup(this);
    QStringList types;
    for (int type = 1; type <= 4; ++type)
        types << testTypeOption(type);
    auto *typeBox = optionGroup(u"檢定類別"_s, types, typeGroup, 4);
    notBox = new QCheckBox(u"非"_s);
    // The cast holds because optionGroup always installs a QGridLayout. The four types occupy
    // columns 0 to 3, so column 4 is free. The box stays out of typeGroup and can be ticked along
    // with any type.
    static_cast<QGridLayout *>(typeBox->layout())->addWidget(notBox, 0, 4);
    left->addWidget(typeBox);

    corGroup = new QButtonGroup(this);
    QStringList cors;
    for (int n = 1; n <= 12; ++n)
        cors << corOption(n);
    left->addWidget(optionGroup(u"部別"_s, cors, corGroup, 4));

    spcGroup = new QButtonGroup(this);
    QStringList spcs;
    for (int i = 1; i <= 5; ++i)
        spcs << spcCaption(i);
    left->addWidget(optionGroup(u"身份別"_s, spcs, spcGroup, 3));

    auto *deptRow = new QHBoxLayout;
    auto *deptLabel = new QLabel(u"科別名稱"_s);
    deptBox = new QLineEdit;
    // Typing is barred, so the text keeps the padded form that filterCondition cuts the code from.
    deptBox->setReadOnly(true);
    bindLabel(deptLabel, deptBox);
    // The code at its field's width, then the name: the criterion reads the code from the
    // first three characters.
    auto *deptCombo = new CodeChoice(
        codeNames(ctx.db, u"deptno"_s, u"dp_no"_s, u"dp_name"_s), deptBox,
        [](const CodeName &d) -> QString { return Big5::pad(d.code, 3) + d.name; },
        CodeChoice::FirstLine::None);
    deptRow->addWidget(deptLabel);
    deptRow->addWidget(deptBox, 1);
    deptRow->addWidget(deptCombo);
    left->addLayout(deptRow);

    auto *scoRow = new QHBoxLayout;
    sco2Group = new QButtonGroup(this);
    scoRow->addWidget(
        optionGroup(u"術科成績"_s, {practicalResultName(1), practicalResultName(2)}, sco2Group, 2));
    scoGroup = new QButtonGroup(this);
    scoRow->addWidget(
        optionGroup(u"評定結果"_s, {judgementName(1), judgementName(2)}, scoGroup, 2));
    left->addLayout(scoRow);

    auto *sco1Row = new QHBoxLayout;
    auto *aboveLabel = new QLabel(u"學科成績高於"_s);
    aboveBox = new QLineEdit;
    auto *belowLabel = new QLabel(u"低於"_s);
    belowBox = new QLineEdit;
    for (QLineEdit *e : {aboveBox, belowBox}) {
        // The range starts at -1 because the lower limit is exclusive: entering -1 lets a score of
        // 0 through, while entering 0 would drop it.
        auto *v = new QDoubleValidator(-1, 999.9, 1, e);
        v->setNotation(QDoubleValidator::StandardNotation);
        e->setValidator(v);
        e->setMaximumWidth(70);
        setInputMethod(e, false);
    }
    bindLabel(aboveLabel, aboveBox);
    bindLabel(belowLabel, belowBox);
    sco1Row->addWidget(aboveLabel);
    sco1Row->addWidget(aboveBox);
    sco1Row->addWidget(belowLabel);
    sco1Row->addWidget(belowBox);
    sco1Row->addStretch(1);
    left->addLayout(sco1Row);

    auto *lists = new QHBoxLayout;
    top->addLayout(lists, 1);
    // criteria() reads the code of each selected item from Qt::UserRole, so the items of both
    // lists must carry it there.
    kindList = codeList(codeNames(ctx.db, u"kind"_s, u"k_no"_s, u"k_name"_s));
    schoolList = codeList(codeNames(ctx.db, u"schno"_s, u"no"_s, u"name"_s));
    lists->addLayout(labelledList(u"職種"_s, kindList));
    lists->addLayout(labelledList(u"校名"_s, schoolList));

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto *go = new QPushButton(u"篩選"_s);
    go->setDefault(true);
    // accept leads to done, where the condition is built; nothing else has to happen on the click.
    connect(go, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(go);
    outer->addLayout(buttons);
    resize(760, 420);
}

FilterCriteria filter::criteria() const
{
    FilterCriteria c;
    // checkedId() is -1 when no button is checked, and the maximum turns that into 0, not chosen.
    // The other groups are read the same way.
    c.testType = std::max(0, typeGroup->checkedId());
    c.notType = notBox->isChecked();
    c.division = std::max(0, corGroup->checkedId());
    c.spc = std::max(0, spcGroup->checkedId());
    // Walks the rows instead of asking for the selection, so the codes come in list order, not in
    // the order they were clicked.
    for (int i = 0; i < kindList->count(); ++i) {
        if (kindList->item(i)->isSelected())
            c.kinds << kindList->item(i)->data(Qt::UserRole).toString();
    }
    for (int i = 0; i < schoolList->count(); ++i) {
        if (schoolList->item(i)->isSelected())
            c.schools << schoolList->item(i)->data(Qt::UserRole).toString();
    }
    c.dept = deptBox->text();
    c.practical = std::max(0, sco2Group->checkedId());
    c.judgement = std::max(0, scoGroup->checkedId());
    c.above = aboveBox->text();
    c.below = belowBox->text();
    return c;
}

void filter::done(int result)
{
    // The close box ends here too, so the condition is what is chosen at that moment.
    m_condition = filterCondition(criteria());
    // The condition is stored before the base class ends exec(), so runFilter finds it ready.
    QDialog::done(result);
}

FilterCondition runFilter(AppContext &ctx, QWidget *parent)
{
    filter screen(ctx, parent ? parent : ctx.parent);
    // The result is ignored on purpose: done stores the condition for accept and reject alike, so
    // closing the window applies the choices too.
    screen.exec();
    return screen.condition();
}

} // namespace dorvane::registration
