/*
 * Decides for the selected candidates whether they have passed, writes the verdict into p_sco, and
 * lists those still without one. The screen's start() hands its options to judgeCandidates, which
 * shows the candidates, takes the rows as the user left them and applies a rule chosen by the
 * first digit of the admission number. listUnjudged() runs unjudgedWorkbook with the same senior
 * choice and gets a reason for each candidate from unjudgedReason. In p_sco, 0 stands for not
 * judged, 1 for passed and 2 for not passed.
 */
#include "scores/judge.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

namespace {

// The mark itself passes: 60 is enough and 59.5 is not, as the written score is compared
// unrounded.
constexpr double passMark = 60;

QString trimmedRight(QString text)
{
    qsizetype n = text.size();
    while (n > 0 && text.at(n - 1) == u' ')
        --n;
    text.truncate(n);
    return text;
}

// The first byte of the stored field, or a blank when the field has no bytes. A blank matches no
// test type, so judgeCandidates passes such a candidate over.
char typeDigit(const Row &row, const FieldRef &regno)
{
    const QByteArrayView bytes = row.bytes(regno);
    return bytes.isEmpty() ? ' ' : bytes.at(0);
}

} // namespace

QString zeroScoreQuestion(const QString &regno, const QString &name)
{
    return u"您確定("_s + trimmedRight(regno) + u")"_s + name.trimmed() +
           u"【學科成績】確定是零分?"_s;
}

JudgeResult judgeCandidates(Database &db, Desktop &desktop, const JudgeOptions &options,
                            const Progress &progress)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    // Whatever the run did, the candidates are seen whole again afterwards, in their normal order.
    const FilterRelease leave(*stu, u"regno"_s);
    // The selection replaces whatever filter another screen left on the candidates.
    stu->setOrder(QString());
    FilterCondition selection;
    addSeniorCriterion(selection, options.senior);
    selection.applyTo(*stu);
    stu->top();
    desktop.browse(*stu, u"合格判定"_s);

    // Corrections made in the browse window count: the rows are taken as it left them.
    const QList<int> rows = stu->select();
    JudgeResult result;
    result.visited = int(rows.size());

    const FieldRef regno = stu->ref(u"regno");
    const FieldRef name = stu->ref(u"p_name");
    const FieldRef sco1 = stu->ref(u"p_sco1");
    const FieldRef sco2 = stu->ref(u"p_sco2");
    const FieldRef sco = stu->ref(u"p_sco");

    // Declared after leave and therefore destroyed before it: the bulk change is over by the time
    // the filter is released, also when an exception ends the run.
    BulkChange bulk(u"合格判定"_s, {stu.get()}, progress);
    const int total = int(rows.size());
    // Limits the status updates to roughly one for each hundredth of the run: 1234 rows give a
    // step of 12. Below 100 rows the division gives 0, and the lower bound of 1 keeps the modulo
    // from dividing by zero.
    const int step = std::max(1, total / 100);
    for (int i = 0; i < total; ++i) {
        if (i % step == 0)
            bulk.progress(i, total, u"判定第 "_s + QString::number(i + 1) + u" 筆資料 .."_s);
        const int recno = rows.at(i);
        const Row row = stu->rowAt(recno);
        const int before = row.integer(sco);
        // With onlyUnjudged off, earlier verdicts are worked out again and may fall back to 0, for
        // example when a full-test candidate's practical result has since been cleared.
        if (options.onlyUnjudged && row.num(sco) != 0)
            continue;
        const double written = row.num(sco1);
        const int practical = row.integer(sco2);
        int verdict = 0;
        switch (typeDigit(row, regno)) {
        case '0': // full test
            // Both parts must be passed: 72 with practical 1 gives 1, and 45 with practical 1
            // gives 2. With practical 0 the verdict stays open at 0, even if the written score
            // already fails.
            if (written >= passMark && practical == 1)
                verdict = 1;
            else
                verdict = practical == 0 ? 0 : 2;
            break;
        case '1': // practical exempt
            // The practical result is not looked at. A score of 75 gives 1 and 35 gives 2 without
            // a question; exactly 0 halts the run until the user has answered for this candidate.
            if (written >= passMark)
                verdict = 1;
            else if (written == 0)
                // An empty score may be a score not yet read in: only the user can say it is
                // a real zero.
                verdict = desktop.ask(zeroScoreQuestion(row.str(regno), row.str(name))) ? 2 : 0;
            else
                verdict = 2;
            break;
        case '2': // written exempt
            // The written score is ignored: practical 1 gives 1, 0 stays open, and another value
            // gives 2.
            if (practical == 1)
                verdict = 1;
            else
                verdict = practical == 0 ? 0 : 2;
            break;
        default: // both exempt, or no admission number: not this screen's to judge
            continue;
        }
        // A blank p_sco is written even when the verdict equals the value read from it, so that a
        // stored number replaces the blank. Such a row is not counted in changed.
        if (verdict == before && !row.isBlank(sco))
            continue;
        stu->go(recno);
        stu->setNum(sco, verdict);
        if (verdict != before)
            ++result.changed;
    }
    bulk.progress(total, total);
    bulk.finish(result.changed);
    return result;
}

// For types 0 and 2 only the practical result is examined, since a 0 there is what holds their
// verdict at 0 in judgeCandidates; for type 1 it is the written score.
QString unjudgedReason(const QString &regno, double sco1, int sco2)
{
    const QChar digit = regno.isEmpty() ? QChar(u' ') : regno.at(0);
    if (digit == u'0' || digit == u'2')
        return sco2 == 0 ? u"無術科成績"_s : u"尚未判定"_s;
    if (digit == u'1')
        return sco1 == 0 ? u"學科成績空白"_s : u"尚未判定"_s;
    return u"不在判定範圍"_s;
}

std::optional<Workbook> unjudgedWorkbook(Database &db, const QString &appDir, int year, int area,
                                         int senior)
{
    std::shared_ptr<Table> stu = db.open(u"studata1"_s);
    const RowFilter chosen = seniorFilter(senior);
    const FieldRef regno = stu->ref(u"regno");
    const FieldRef name = stu->ref(u"p_name");
    const FieldRef school = stu->ref(u"p_schno");
    const FieldRef kind = stu->ref(u"p_kindno");
    const FieldRef clano = stu->ref(u"clano");
    const FieldRef clano1 = stu->ref(u"clano1");
    const FieldRef sco1 = stu->ref(u"p_sco1");
    const FieldRef sco2 = stu->ref(u"p_sco2");
    const FieldRef sco = stu->ref(u"p_sco");

    // In print order without moving the table's own order, filter or row, which other screens
    // show.
    QList<int> rows;
    for (int recno : stu->keyRange(u"excelprn"_s, {}, {})) {
        if (stu->isDeleted(recno))
            continue;
        const Row row = stu->rowAt(recno);
        // chosen may hold no filter; then every candidate without a verdict is taken.
        if (row.num(sco) != 0 || (chosen && !chosen(row)))
            continue;
        rows.append(recno);
    }
    if (rows.isEmpty())
        return std::nullopt;

    QHash<QString, QString> schools, kinds;
    for (const CodeName &c : codeNames(db, u"schno"_s, u"no"_s, u"name"_s))
        schools.insert(c.code, c.name);
    for (const CodeName &c : codeNames(db, u"kind"_s, u"k_no"_s, u"k_name"_s))
        kinds.insert(c.code, c.name);
    const auto nameOf = [](const QHash<QString, QString> &names, const QString &code) {
        // A blank code goes straight to the not-found name, even if the code table has a row with
        // a blank code. Other codes are looked up untrimmed, so they must equal the hash key
        // exactly.
        const auto it = code.trimmed().isEmpty() ? names.constEnd() : names.constFind(code);
        return it == names.constEnd() ? notFoundName() : it.value();
    };

    Workbook wb = Workbook::fromTemplate(appDir, u"judge0"_s);
    wb.setText(1, 1, QString::number(year) + u"學年度<"_s + areaName(area) + u">未判定名單"_s);
    // Candidates start on sheet row 3: 20 of them fill rows 3 to 22, and the total goes on row 23.
    int line = 3;
    for (int recno : std::as_const(rows)) {
        const Row row = stu->rowAt(recno);
        const QString number = row.str(regno);
        wb.setText(line, 1, number);
        wb.setText(line, 2, row.str(name).trimmed());
        wb.setText(line, 3, nameOf(schools, row.str(school)));
        wb.setText(line, 4, nameOf(kinds, row.str(kind)));
        wb.setText(line, 5, row.str(clano).trimmed());
        wb.setText(line, 6, row.str(clano1).trimmed());
        wb.setText(line, 7, unjudgedReason(number, row.num(sco1), row.integer(sco2)));
        ++line;
    }
    wb.setText(line, 1, u"共 "_s + QString::number(rows.size()) + u" 人"_s);
    return wb;
}

judge::judge(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_onlyUnjudged(new QCheckBox(u"僅判定未判定者"_s, this)),
      m_senior(new SeniorFilter(QString(), this)), m_status(new QLabel(this)),
      m_start(new QPushButton(caption(u"開始判定"_s, 'G'), this)),
      m_list(new QPushButton(caption(u"未判定名單"_s, 'L'), this)),
      m_exit(new QPushButton(caption(u"離開"_s, 'X'), this))
{
    setObjectName(u"judge"_s);
    setWindowTitle(u"合格判定"_s);
    auto *explain = new QLabel(u"合格判定功能會根據全測、免術、免學三種項別，再依其<學科成績>和<術"
                               u"科成績>作判定結果是否<合格>"_s,
                               this);
    explain->setWordWrap(true);
    m_onlyUnjudged->setChecked(true);
    m_status->setAccessibleName(u"狀態"_s);
    m_list->setToolTip(u"列出仍未判定的考生及原因"_s);

    connect(m_start, &QPushButton::clicked, this, &judge::start);
    connect(m_list, &QPushButton::clicked, this, &judge::listUnjudged);
    connect(m_exit, &QPushButton::clicked, this, [this] { closeScreen(this); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_list);
    buttons->addStretch();
    buttons->addWidget(m_start);
    buttons->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(explain);
    layout->addWidget(m_onlyUnjudged);
    layout->addWidget(m_senior);
    layout->addWidget(m_status);
    layout->addStretch();
    layout->addLayout(buttons);
    setMinimumWidth(440);
    setFocusProxy(m_onlyUnjudged);
}

JudgeOptions judge::options() const
{
    JudgeOptions o;
    o.onlyUnjudged = m_onlyUnjudged->isChecked();
    o.senior = m_senior->choice();
    return o;
}

void judge::start()
{
    const JudgeOptions o = options();
    // Locked until the run is over, because the browse window and the zero-score question open
    // during it and a second run must not start meanwhile.
    m_start->setEnabled(false);
    guarded(m_ctx.desktop, [&] {
        judgeCandidates(m_ctx.db, m_ctx.desktop, o, [this](int, int, const QString &status) {
            m_status->setText(status);
            // The run keeps the event loop from painting, so the label is redrawn at once instead
            // of waiting for the next paint event.
            m_status->repaint();
        });
    });
    m_status->clear();
    m_start->setEnabled(true);
}

void judge::listUnjudged()
{
    guarded(m_ctx.desktop, [this] {
        // The onlyUnjudged box has no effect here; only the senior choice narrows the list.
        std::optional<Workbook> wb =
            unjudgedWorkbook(m_ctx.db, m_ctx.appDir, m_ctx.settings.gvaryear,
                             m_ctx.settings.gvararea, m_senior->choice());
        if (!wb) {
            m_ctx.desktop.info(u"沒有未判定的考生資料"_s);
            return;
        }
        m_ctx.desktop.showWorkbook(wb->saveToOutput(m_ctx.appDir));
    });
}

void openjudge(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        auto *screen = new judge(ctx);
        if (ctx.showModeless)
            ctx.showModeless(screen);
        else
            screen->show();
    });
}

} // namespace dorvane::scores
