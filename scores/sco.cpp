/*
 * Shows the screen on which the candidates, kind of score and format of a score print are chosen.
 * The constructor builds the controls and connects the buttons; print and calibrate each take a
 * fresh reading of the controls through options(), so no choice is kept elsewhere. Choosing a
 * format may preset other controls. Closing the screen resets the shared candidate table, so that
 * a filter or position does not outlast it.
 */
#include "scores/sco.h"

#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/codechoice.h"
#include "common/controls/inputrules.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/widgets.h"
#include "common/controls/yearspinbox.h"
#include "common/output/calibrationdialog.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

namespace {

// UTF-16 text, turned into a QString where the tool tips are set.
constexpr auto kCareful = u"到底是那一項可別弄錯!";

// A titled group of options numbered from 1 (the values the screen reads), in a column or a row.
QGroupBox *optionGroup(const QString &title, const QStringList &captions, QButtonGroup *group,
                       bool column, QWidget *parent)
{
    // The ids start at 1 because QButtonGroup answers -1 when nothing is checked, and options()
    // turns that into a value of its own. The captions may count differently: "0.全測" has the id 1.
    auto *box = new QGroupBox(title, parent);
    QBoxLayout *layout = column ? static_cast<QBoxLayout *>(new QVBoxLayout(box))
                                : static_cast<QBoxLayout *>(new QHBoxLayout(box));
    for (int i = 0; i < captions.size(); ++i) {
        auto *option = new QRadioButton(captions.at(i), box);
        group->addButton(option, i + 1);
        layout->addWidget(option);
    }
    // In a row the spare width goes to the end, so the options stay together at the left.
    if (!column)
        layout->addStretch(1);
    return box;
}

// Takes up to eight digits or nothing at all; an empty box is valid input, and options() passes it
// on as it is.
QLineEdit *numberBox(QWidget *parent)
{
    auto *box = new QLineEdit(parent);
    box->setValidator(new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,8}"_s), box));
    box->setMaxLength(8);
    setInputMethod(box, false);
    return box;
}

} // namespace

// The edit boxes and button groups are created in the initialiser list, since the code lists and
// option groups made in the body are attached to them.
sco::sco(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_first(numberBox(this)), m_last(numberBox(this)),
      m_testType(new QButtonGroup(this)), m_school(new QLineEdit(this)),
      m_trade(new QLineEdit(this)), m_mark(new QLineEdit(this)),
      m_year(new YearSpinBox(ctx.settings.gvaryear, this)),
      m_area(new AreaOption(ctx.settings.gvararea, this)), m_score(new QButtonGroup(this)),
      m_passedOnly(new QCheckBox(u"僅及(合)格"_s, this)),
      m_senior(new SeniorFilter(QString(), this)),
      m_byRegno(new QCheckBox(u"按准考證號碼排序"_s, this)), m_format(new QButtonGroup(this)),
      m_print(new QPushButton(u"開始列印"_s, this)), m_calibrate(new QPushButton(u"校正"_s, this)),
      m_close(new QPushButton(u"結束"_s, this))
{
    setObjectName(u"sco"_s);
    setWindowTitle(u"成績單輸出列印選項"_s);

    // The school and trade lists are read from their tables once, here, so codes added while the
    // screen is open do not appear in it. The blank first line lets a choice be taken back.
    m_schools = new CodeChoice(codeNames(ctx.db, u"schno"_s, u"no"_s, u"name"_s), m_school, {},
                               CodeChoice::FirstLine::Blank, this);
    m_trades = new CodeChoice(codeNames(ctx.db, u"kind"_s, u"k_no"_s, u"k_name"_s), m_trade, {},
                              CodeChoice::FirstLine::Blank, this);
    // The box shows what was chosen, code and name; the drop-down beside it only opens the list,
    // which is as wide as its longest line.
    const int nameWidth = fontMetrics().horizontalAdvance(u"中"_s) * 18;
    for (CodeChoice *choice : {m_schools, m_trades}) {
        choice->setMinimumContentsLength(4);
        choice->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        // The popup gets a width of its own, because the closed box is kept to about four
        // characters and would otherwise cut the names short.
        choice->view()->setMinimumWidth(nameWidth);
    }
    m_school->setMinimumWidth(nameWidth);
    m_trade->setMinimumWidth(nameWidth);
    // One capital letter or nothing; an empty mark is a valid choice.
    m_mark->setValidator(new UpperCaseValidator(QRegularExpression(u"[A-Z]?"_s), m_mark));
    m_mark->setMaxLength(1);
    m_mark->setMaximumWidth(m_mark->fontMetrics().horizontalAdvance(u"MM"_s) + 16);
    setInputMethod(m_mark, false);

    // --- which candidates ---
    auto *pick = new QGroupBox(this);
    auto *grid = new QGridLayout(pick);
    // Serves the rows with one field. School and trade are laid out by hand below, as each has the
    // list in column 1 and the edit box in column 2, with the label bound to the edit box.
    const auto labelled = [&](int row, const QString &text, QWidget *field, int span = 1) {
        auto *label = new QLabel(text, pick);
        bindLabel(label, field);
        grid->addWidget(label, row, 0);
        grid->addWidget(field, row, 1, 1, span);
    };
    labelled(0, u"[起始號碼]"_s, m_first);
    labelled(1, u"[終止號碼]"_s, m_last);
    auto *schoolLabel = new QLabel(u"校名"_s, pick);
    bindLabel(schoolLabel, m_school);
    grid->addWidget(schoolLabel, 2, 0);
    grid->addWidget(m_schools, 2, 1);
    grid->addWidget(m_school, 2, 2);
    auto *tradeLabel = new QLabel(u"職種"_s, pick);
    bindLabel(tradeLabel, m_trade);
    grid->addWidget(tradeLabel, 3, 0);
    grid->addWidget(m_trades, 3, 1);
    grid->addWidget(m_trade, 3, 2);
    auto *markLabel = new QLabel(u"考生記號"_s, pick);
    bindLabel(markLabel, m_mark);
    grid->addWidget(markLabel, 4, 0);
    grid->addWidget(m_mark, 4, 1, Qt::AlignLeft);
    grid->setColumnStretch(2, 1);
    // No button of this group is checked at the start, unlike the scores and formats below, so
    // options() must cope with an empty choice.
    QGroupBox *types =
        optionGroup(u"檢定類別"_s, {u"0.全測"_s, u"1.免術"_s, u"2.免學"_s, u"3.免學術"_s},
                    m_testType, false, this);

    // --- what and how ---
    auto *yearLabel = new QLabel(u"[年度]"_s, this);
    bindLabel(yearLabel, m_year);
    QGroupBox *scores = optionGroup(
        u"[成績單選項]"_s, {u"學科成績"_s, u"術科成績"_s, u"評定成績"_s}, m_score, true, this);
    m_score->button(WrittenScore)->setChecked(true);
    QGroupBox *formats = optionGroup(
        u"[格式選項]"_s,
        {u"成績單"_s, u"成績總表"_s, u"成績單(連續)"_s, u"合格名冊列表"_s, u"成績總表(EXCEL)"_s},
        m_format, true, this);
    m_format->button(ScoreSheets)->setChecked(true);
    // Ids 1 and 2 are the first two options of both groups: 學科成績 and 術科成績, 成績單 and 成績總表. The
    // warning about mixing them up goes on these four.
    for (int i : {1, 2}) {
        m_score->button(i)->setToolTip(QString::fromUtf16(kCareful));
        m_format->button(i)->setToolTip(QString::fromUtf16(kCareful));
    }
    m_calibrate->setToolTip(u"調整所選格式在這台印表機上的位置"_s);

    // idClicked comes from a click by the user and not from setChecked, so the default format set
    // above does not run formatChosen. A default that needs the presets or a disabled calibration
    // button would have to call it.
    connect(m_format, &QButtonGroup::idClicked, this, &sco::formatChosen);
    connect(m_print, &QPushButton::clicked, this, &sco::print);
    connect(m_calibrate, &QPushButton::clicked, this, &sco::calibrate);
    connect(m_close, &QPushButton::clicked, this, [this] { closeScreen(this); });

    auto *yearRow = new QHBoxLayout;
    yearRow->addWidget(yearLabel);
    yearRow->addWidget(m_year);
    yearRow->addStretch();
    auto *left = new QVBoxLayout;
    left->addWidget(pick);
    left->addWidget(types);
    left->addWidget(m_senior);
    auto *checks = new QHBoxLayout;
    checks->addWidget(m_passedOnly);
    checks->addWidget(m_byRegno);
    checks->addStretch();
    left->addLayout(checks);
    left->addStretch();
    auto *right = new QVBoxLayout;
    right->addLayout(yearRow);
    right->addWidget(m_area);
    right->addWidget(scores);
    right->addWidget(formats);
    right->addStretch();
    auto *columns = new QHBoxLayout;
    columns->addLayout(left, 3);
    columns->addLayout(right, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_calibrate);
    buttons->addStretch();
    buttons->addWidget(m_print);
    buttons->addWidget(m_close);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
    // Giving the focus to the screen puts the cursor in the first number.
    setFocusProxy(m_first);
}

// Collects the controls into a plain value, so that the print does not depend on the widgets. The
// texts are passed on as typed.
ScoOptions sco::options() const
{
    ScoOptions o;
    o.first = m_first->text();
    o.last = m_last->text();
    // With nothing checked checkedId is -1, which becomes 0 here, a value no button has. 0.全測
    // gives 1 and 3.免學術 gives 4.
    o.testType = std::max(0, m_testType->checkedId());
    o.school = m_school->text();
    o.trade = m_trade->text();
    o.mark = m_mark->text();
    o.year = m_year->value();
    o.area = m_area->area();
    // Score and format have no "none" value, so these two fall back to the first option.
    o.score = std::max(1, m_score->checkedId());
    o.passedOnly = m_passedOnly->isChecked();
    o.senior = m_senior->choice();
    o.byRegno = m_byRegno->isChecked();
    o.format = std::max(1, m_format->checkedId());
    o.today = QDate::currentDate();
    return o;
}

// The presets are only a start: both controls stay open to change, and going on to another format
// does not undo them.
void sco::formatChosen(int format)
{
    // The roster is of the qualified: it starts from the judgement and passes only.
    if (format == PassRoster) {
        m_score->button(Judgement)->setChecked(true);
        m_passedOnly->setChecked(true);
    }
    // Set on every choice, so that leaving the workbook format enables the button again.
    m_calibrate->setEnabled(format != ScoreWorkbook);
}

void sco::print()
{
    const ScoOptions o = options();
    guarded(m_ctx.desktop,
            [&] { printScores(m_ctx.db, m_ctx.desktop, m_ctx.appDir, m_ctx.settings, o); });
}

void sco::calibrate()
{
    // The layout depends on the options chosen at this moment. A choice without a layout has no
    // positions to adjust, and no dialog opens.
    const QString layout = scoLayout(options());
    if (layout.isEmpty())
        return;
    guarded(m_ctx.desktop, [&] {
        CalibrationDialog dialog(m_ctx.desktop, m_ctx.appDir, m_ctx.settings, layout, this);
        dialog.exec();
    });
}

// Works on studata1 as the database hands it out, so other users of that table see the result. The
// order of the calls matters: top() comes last, to land on the first candidate by number with no
// filter in force.
void sco::leaveCandidates()
{
    guarded(m_ctx.desktop, [this] {
        std::shared_ptr<Table> stu = m_ctx.db.open(u"studata1"_s);
        stu->clearFilter();
        stu->setOrder(u"regno"_s);
        stu->top();
    });
}

// The reset comes before the base class handles the event, while the screen is still whole; the
// event is passed on unchanged.
void sco::closeEvent(QCloseEvent *event)
{
    leaveCandidates();
    QWidget::closeEvent(event);
}

void opensco(AppContext &ctx)
{
    // The constructor reads the code tables, so creating the screen belongs inside guarded along
    // with showing it.
    guarded(ctx.desktop, [&ctx] {
        auto *screen = new sco(ctx);
        // The context may supply its own way of showing screens. Without one the screen, created
        // with no parent, opens as a window of its own.
        if (ctx.showModeless)
            ctx.showModeless(screen);
        else
            screen->show();
    });
}

} // namespace dorvane::scores
