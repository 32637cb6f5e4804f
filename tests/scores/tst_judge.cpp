/*
 * Checks how the judging screen fills p_sco in studata1 from a candidate's written and practical
 * results, and how its list button reports those still undecided. Each test builds its own
 * TestApp, and those that judge or list add candidates, open the screen from its menu line and
 * press its buttons through their Alt keys. The outcome is read back from the table and from what
 * the desktop object recorded: questions, messages, browsed tables and workbooks. Expected
 * questions and browse actions must be set before the key is pressed, because the screen meets
 * them while it works.
 */
#include "common/controls/seniorfilter.h"
#include "common/output/spreadsheetreader.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/judge.h"
#include "tests/support/testapp.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::scores;

namespace {

// The menu line that openJudge() hands to app.open() to reach this screen.
constexpr int judgeLine = 10;

// The results are kept as text so that a blank field and a zero stay different; the screen does
// not treat them alike in each case. The tests fill this by position in braces, so the order of
// the fields must not change.
struct Candidate
{
    QString regno;
    QString sco1; // empty: a blank field
    QString sco2;
    QString sco;
    QString name = u"王小明"_s;
    int senior = 0;
};

void setOrBlank(Table &t, const QString &field, const QString &value)
{
    if (value.isEmpty())
        t.setBlank(field);
    else
        t.setNum(field, value.toDouble());
}

void addCandidates(Database &db, const QList<Candidate> &candidates)
{
    // Rows are appended in list order, so in a fresh table the first candidate is record 1. Tests
    // that use go() or compare stored order depend on this.
    auto stu = db.open(u"studata1"_s);
    for (const Candidate &c : candidates) {
        stu->appendBlank();
        stu->setStr(u"regno"_s, c.regno);
        stu->setStr(u"p_name"_s, c.name);
        stu->setNum(u"senior"_s, c.senior);
        setOrBlank(*stu, u"p_sco1"_s, c.sco1);
        setOrBlank(*stu, u"p_sco2"_s, c.sco2);
        setOrBlank(*stu, u"p_sco"_s, c.sco);
    }
}

// p_sco of every row in stored order, "" for a blank one.
QStringList judgements(Database &db)
{
    auto stu = db.open(u"studata1"_s);
    QStringList out;
    // Reading by record number keeps the result in stored order even though the screen leaves the
    // table ordered by regno.
    for (int r = 1; r <= stu->recordCount(); ++r) {
        const Row row = stu->rowAt(r);
        out << (row.isBlank(u"p_sco") ? QString() : QString::number(row.integer(u"p_sco")));
    }
    return out;
}

// The screen from its menu line, the keyboard in it.
judge *openJudge(TestApp &app)
{
    auto *screen = app.open<judge>(judgeLine);
    if (!screen)
        return nullptr;
    // pressKey() sends its key to whichever widget has the focus, so the focus must be inside this
    // screen first. The function returns nullptr if the screen does not open or the focus does not
    // arrive in time.
    screen->onlyUnjudgedBox()->setFocus();
    if (!QTest::qWaitFor([&] { return screen->onlyUnjudgedBox()->hasFocus(); }))
        return nullptr;
    return screen;
}

// Alt with the button's key, as a user presses it; back when the button's work is done.
bool pressKey(QAbstractButton *button, Qt::Key key)
{
    // The spy is set up before the key is sent, so a click that arrives during keyClick() is
    // counted too. A click that comes later from the event loop is awaited for up to two seconds.
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::keyClick(QApplication::focusWidget(), key, Qt::AltModifier);
    return clicked.count() == 1 || clicked.wait(2000);
}

// QVERIFY needs a function returning void. When it fails here it leaves only this helper, and the
// calling test carries on.
void pressStart(judge *screen)
{
    QVERIFY(pressKey(screen->startButton(), Qt::Key_G));
}

} // namespace

class TestJudge : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAsItOpens()
    {
        TestApp app;
        judge *screen = openJudge(app);
        QVERIFY(screen);
        QCOMPARE(screen->windowTitle(), u"合格判定"_s);
        QVERIFY(!screen->isWindow()); // in the main window's area
        // The explanation may stand in any of the screen's labels, so one match among them is
        // enough.
        bool explained = false;
        for (QLabel *l : screen->findChildren<QLabel *>())
            explained |=
                l->text() ==
                u"合格判定功能會根據全測、免術、免學三種項別，再依其<學科成績>和<術科成績>作判定結果是否<合格>"_s;
        QVERIFY(explained);
        QCOMPARE(screen->onlyUnjudgedBox()->text(), u"僅判定未判定者"_s);
        QVERIFY(screen->onlyUnjudgedBox()->isChecked());
        QCOMPARE(screen->seniorFilter()->group()->checkedButton()->text(), u"3.全部"_s);
        QCOMPARE(screen->startButton()->text(), u"開始判定(&G)"_s);
        QCOMPARE(screen->exitButton()->text(), u"離開(&X)"_s);
        QCOMPARE(screen->listButton()->text(), u"未判定名單(&L)"_s);
        QVERIFY(pressKey(screen->exitButton(), Qt::Key_X));
        // Checked repeatedly, since the screen may leave the list of open ones only after further
        // events have run.
        QTRY_VERIFY(app.modeless().isEmpty());
        VERIFY_DESKTOP(app.desktop);
    }

    // One candidate judged from its admission number's first digit and its two results.
    void judgement_data()
    {
        // The first digit gives the test type: 0 full, 1 practical exempt, 2 written exempt, 3
        // both exempt. In sco1 the value -1 means absent; in sco2, 1 is a pass, 2 a fail, 3
        // absent, and 0 or blank no result yet. The outcome is 1 for qualified, 2 for not
        // qualified and 0 for undecided.
        QTest::addColumn<QString>("regno");
        QTest::addColumn<QString>("sco1");
        QTest::addColumn<QString>("sco2");
        QTest::addColumn<QString>("before");
        QTest::addColumn<bool>("onlyUnjudged");
        QTest::addColumn<int>("answer"); // -1 no question; 0 No; 1 Yes
        QTest::addColumn<QString>("after");

        // full test
        QTest::newRow("full, 60 and pass")
            << u"0010001"_s << u"60"_s << u"1"_s << u""_s << true << -1 << u"1"_s;
        // The limit is 60 and the score is not rounded up to it: 59.5 fails.
        QTest::newRow("full, 59.5 and pass")
            << u"0010001"_s << u"59.5"_s << u"1"_s << u""_s << true << -1 << u"2"_s;
        QTest::newRow("full, 75, no practical")
            << u"0010001"_s << u"75"_s << u"0"_s << u""_s << true << -1 << u"0"_s;
        // A blank practical counts like a zero. The written part is passed, so the candidate stays
        // undecided instead of failing.
        QTest::newRow("full, 75, blank practical")
            << u"0010001"_s << u"75"_s << u""_s << u""_s << true << -1 << u"0"_s;
        QTest::newRow("full, absent both")
            << u"0010001"_s << u"-1"_s << u"3"_s << u""_s << true << -1 << u"2"_s;
        // In a full test a blank written score beside a practical pass means not qualified, and no
        // question is asked.
        QTest::newRow("full, blank written, pass")
            << u"0010001"_s << u""_s << u"1"_s << u""_s << true << -1 << u"2"_s;
        QTest::newRow("full, 80, fail")
            << u"0010001"_s << u"80"_s << u"2"_s << u""_s << true << -1 << u"2"_s;
        // practical exempt
        QTest::newRow("practical exempt, 60")
            << u"1010001"_s << u"60"_s << u""_s << u""_s << true << -1 << u"1"_s;
        // The earlier value 0 counts as unjudged, so the row is judged even with the box ticked.
        QTest::newRow("practical exempt, 59.5")
            << u"1010001"_s << u"59.5"_s << u""_s << u"0"_s << true << -1 << u"2"_s;
        // With the practical exempt, a written score of zero might only mean that none was
        // entered, so the user is asked. Yes confirms the zero and gives 2.
        QTest::newRow("practical exempt, 0, Yes")
            << u"1010001"_s << u"0"_s << u""_s << u""_s << true << 1 << u"2"_s;
        // No leaves the candidate undecided, and the blank field is filled with 0.
        QTest::newRow("practical exempt, 0, No")
            << u"1010001"_s << u"0"_s << u""_s << u""_s << true << 0 << u"0"_s;
        // A blank score raises the same question as a zero, and Yes has the same result.
        QTest::newRow("practical exempt, blank, Yes")
            << u"1010001"_s << u""_s << u""_s << u""_s << true << 1 << u"2"_s;
        // An absence is clear enough to need no question. The practical pass in the row has no
        // effect, as this type is judged on the written score alone.
        QTest::newRow("practical exempt, absent")
            << u"1010001"_s << u"-1"_s << u"1"_s << u""_s << true << -1 << u"2"_s;
        // written exempt
        QTest::newRow("written exempt, pass")
            << u"2010001"_s << u""_s << u"1"_s << u""_s << true << -1 << u"1"_s;
        // The written score of 90 does not count for this type; the absent practical alone
        // decides.
        QTest::newRow("written exempt, absent")
            << u"2010001"_s << u"90"_s << u"3"_s << u""_s << true << -1 << u"2"_s;
        QTest::newRow("written exempt, fail")
            << u"2010001"_s << u"90"_s << u"2"_s << u""_s << true << -1 << u"2"_s;
        QTest::newRow("written exempt, no practical")
            << u"2010001"_s << u"90"_s << u"0"_s << u""_s << true << -1 << u"0"_s;
        // not this screen's to judge
        QTest::newRow("both exempt keeps its value")
            << u"3010001"_s << u"90"_s << u"1"_s << u"2"_s << false << -1 << u"2"_s;
        // A type outside the judgement is not even given a 0: the blank stays blank.
        QTest::newRow("both exempt stays blank")
            << u"3010001"_s << u"90"_s << u"1"_s << u""_s << true << -1 << u""_s;
        QTest::newRow("blank number") << u""_s << u"90"_s << u"1"_s << u""_s << true << -1 << u""_s;
        // The first character counts as it stands. With a leading blank the number has no test
        // type, so the earlier value is kept although the box is not ticked.
        QTest::newRow("a blank first")
            << u" 010001"_s << u"90"_s << u"1"_s << u"1"_s << false << -1 << u"1"_s;
        // the tick
        QTest::newRow("judged, ticked: kept")
            << u"0010001"_s << u"75"_s << u"0"_s << u"1"_s << true << -1 << u"1"_s;
        // Without the tick an earlier judgement is worked out afresh, and a missing practical
        // result takes 1 back to 0.
        QTest::newRow("judged, not ticked: back to 0")
            << u"0010001"_s << u"75"_s << u"0"_s << u"1"_s << false << -1 << u"0"_s;
        QTest::newRow("not qualified, not ticked: qualified")
            << u"0010001"_s << u"75"_s << u"1"_s << u"2"_s << false << -1 << u"1"_s;
        // With the tick only blank and 0 count as unjudged, so a 7 is left alone although the
        // results would give 1.
        QTest::newRow("odd value, ticked: kept")
            << u"0010001"_s << u"75"_s << u"1"_s << u"7"_s << true << -1 << u"7"_s;
        QTest::newRow("practical exempt judged, ticked: no question")
            << u"1010001"_s << u"0"_s << u""_s << u"2"_s << true << -1 << u"2"_s;
        // Unticked, the earlier 2 does not spare the question, and the answer No turns it back
        // into 0.
        QTest::newRow("practical exempt judged, not ticked: asked")
            << u"1010001"_s << u"0"_s << u""_s << u"2"_s << false << 0 << u"0"_s;
    }
    void judgement()
    {
        QFETCH(QString, regno);
        QFETCH(QString, sco1);
        QFETCH(QString, sco2);
        QFETCH(QString, before);
        QFETCH(bool, onlyUnjudged);
        QFETCH(int, answer);
        QFETCH(QString, after);
        TestApp app;
        // The blanks around the name are deliberate input: the question expected below shows it
        // without them.
        addCandidates(app.db(), {{regno, sco1, sco2, before, u" 王小明  "_s}});
        // The question text is fixed, so a data row that expects an answer has to use the number
        // 1010001.
        if (answer >= 0)
            app.desktop.expectQuestion(u"您確定(1010001)王小明【學科成績】確定是零分?"_s,
                                       answer == 1);
        judge *screen = openJudge(app);
        QVERIFY(screen);
        // The box starts ticked, so one click clears it. The click goes to the tick mark near the
        // left edge, because the middle of a wide box can lie beyond its caption, where a click
        // does nothing.
        if (!onlyUnjudged)
            QTest::mouseClick(screen->onlyUnjudgedBox(), Qt::LeftButton, {},
                              QPoint(6, screen->onlyUnjudgedBox()->height() / 2));
        QCOMPARE(screen->onlyUnjudgedBox()->isChecked(), onlyUnjudged);
        pressStart(screen);
        QCOMPARE(judgements(app.db()), QStringList{after});
        // The candidates are shown once for browsing in each of these cases, even where the row is
        // then left as it was.
        QCOMPARE(app.desktop.browsed, QStringList{u"studata1"_s});
        if (answer >= 0)
            QCOMPARE(app.desktop.questions.first().title, u"訊息視窗"_s);
        QCOMPARE(app.desktop.messages.size(), 0); // no closing message
        VERIFY_DESKTOP(app.desktop);
    }

    // Stored order, one question for each candidate who needs one, the judged left alone.
    void visitInStoredOrder()
    {
        TestApp app;
        addCandidates(app.db(), {{u"0010009"_s, u"70"_s, u"1"_s, u"1"_s},
                                 {u"1010002"_s, u"0"_s, u""_s, u""_s, u"林一"_s},
                                 {u"0010001"_s, u"70"_s, u"2"_s, u"2"_s},
                                 {u"1010001"_s, u""_s, u""_s, u"0"_s, u"陳二"_s},
                                 {u"0010003"_s, u"70"_s, u"1"_s, u""_s}});
        // Another screen's filter does not narrow the judgement.
        auto stu = app.db().open(u"studata1"_s);
        // This filter would hide both candidates starting with 1. They are still asked about and
        // browsed, so the screen must replace a filter it finds.
        stu->setFilter([](const Row &r) { return r.str(u"regno").startsWith(u'0'); });
        // The questions are expected in stored order: 1010002 is record 2 and 1010001 is record 4,
        // the reverse of their order by number.
        app.desktop.expectQuestion(u"您確定(1010002)林一【學科成績】確定是零分?"_s, true);
        app.desktop.expectQuestion(u"您確定(1010001)陳二【學科成績】確定是零分?"_s, false);
        QStringList browsedRegnos;
        app.desktop.setBrowseAction([&](Table &t) {
            // An empty order means that the rows are browsed as stored; the order by regno is set
            // only afterwards.
            QVERIFY(t.order().isEmpty());
            for (int r : t.select())
                browsedRegnos << t.rowAt(r).str(u"regno");
        });
        judge *screen = openJudge(app);
        pressStart(screen);
        QCOMPARE(browsedRegnos, (QStringList{u"0010009"_s, u"1010002"_s, u"0010001"_s, u"1010001"_s,
                                             u"0010003"_s}));
        QCOMPARE(judgements(app.db()), (QStringList{u"1"_s, u"2"_s, u"2"_s, u"0"_s, u"1"_s}));
        // Afterwards: no selection, number order, the first row.
        QVERIFY(!stu->hasFilter());
        QCOMPARE(stu->order(), u"regno"_s);
        // 0010001 is the third record but comes first by number, so this checks the order and the
        // position together.
        QCOMPARE(stu->str(u"regno"_s), u"0010001"_s);
        QCOMPARE(stu->count(), 5);
        VERIFY_DESKTOP(app.desktop);
    }

    void seniorFilter_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<QStringList>("after");
        QTest::newRow("1.僅高年級") << 1 << QStringList{u"1"_s, u""_s, u""_s};
        // The third candidate's senior field is blank, and a blank belongs with those who are not
        // seniors.
        QTest::newRow("2.非高年級") << 2 << QStringList{u""_s, u"1"_s, u"1"_s};
        QTest::newRow("3.全部") << 3 << QStringList{u"1"_s, u"1"_s, u"1"_s};
    }
    void seniorFilter()
    {
        QFETCH(int, choice);
        QFETCH(QStringList, after);
        TestApp app;
        addCandidates(app.db(), {{u"0010001"_s, u"70"_s, u"1"_s, u""_s, u"甲"_s, 1},
                                 {u"0010002"_s, u"70"_s, u"1"_s, u""_s, u"乙"_s, 0},
                                 {u"0010003"_s, u"70"_s, u"1"_s, u""_s, u"丙"_s, 0}});
        auto stu = app.db().open(u"studata1"_s);
        stu->go(3);
        // addCandidates() writes a number into senior for each row, so the blank has to be made
        // here.
        stu->setBlank(u"senior"_s);
        judge *screen = openJudge(app);
        QAbstractButton *option = screen->seniorFilter()->group()->button(choice);
        QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
        // Starts at -1 so that the comparison below fails if the browse action never runs.
        int browsed = -1;
        app.desktop.setBrowseAction([&](Table &t) { browsed = t.count(); });
        pressStart(screen);
        QCOMPARE(judgements(app.db()), after);
        // The rows shown for browsing are as many as the rows judged: one for choice 1, two for
        // choice 2, three for choice 3.
        QCOMPARE(browsed, int(after.count(u"1"_s)));
        QVERIFY(!stu->hasFilter());
        VERIFY_DESKTOP(app.desktop);
    }

    // What the user corrects in the browse window is what is judged.
    void judgedFromTheBrowsedRows()
    {
        TestApp app;
        addCandidates(app.db(), {{u"0010001"_s, u"70"_s, u"0"_s, u""_s},
                                 {u"0010002"_s, u"70"_s, u"0"_s, u""_s}});
        // The change is made while the rows are being browsed. The second candidate's practical
        // result turns from 0 into a pass, so the outcome is 1 only if the screen reads the
        // results after browsing, not before.
        app.desktop.setBrowseAction([](Table &t) {
            t.top();
            t.next();
            t.setNum(u"p_sco2"_s, 1);
        });
        judge *screen = openJudge(app);
        pressStart(screen);
        QCOMPARE(judgements(app.db()), (QStringList{u"0"_s, u"1"_s}));
        VERIFY_DESKTOP(app.desktop);
    }

    // "未判定名單": who is still at 0 and why, in print order.
    void unjudgedList()
    {
        TestApp app;
        app.settings().gvaryear = 115;
        app.settings().gvararea = 3;
        // Six of the seven belong on the list; only 0010002 has been judged. Blank and 0 in p_sco
        // both count as undecided, and types that the screen does not judge are listed as well.
        addCandidates(app.db(), {{u"2020001"_s, u""_s, u"0"_s, u"0"_s, u"乙"_s},
                                 {u"0010001"_s, u"70"_s, u"0"_s, u""_s, u"甲"_s},
                                 {u"0010002"_s, u"70"_s, u"1"_s, u"1"_s, u"丁"_s},
                                 {u"1010001"_s, u""_s, u""_s, u"0"_s, u"丙"_s},
                                 {u"3010001"_s, u"70"_s, u"1"_s, u""_s, u"戊"_s},
                                 {u""_s, u""_s, u""_s, u""_s, u"己"_s},
                                 {u"0010003"_s, u"70"_s, u"1"_s, u"0"_s, u"庚"_s}});
        auto stu = app.db().open(u"studata1"_s);
        auto schno = app.db().open(u"schno"_s);
        schno->appendBlank();
        // Only school 01 is given a name, so the candidate put in school 02 below has to appear
        // with the text for an unknown code.
        schno->setStr(u"no"_s, u"01"_s);
        schno->setStr(u"name"_s, u"市立松山高工"_s);
        auto kind = app.db().open(u"kind"_s);
        kind->appendBlank();
        kind->setStr(u"k_no"_s, u"01"_s);
        kind->setStr(u"k_name"_s, u"機械加工"_s);
        // One school for each record in turn, so schools.at(0) belongs to record 1, candidate
        // 2020001.
        const QStringList schools = {u"02"_s, u"01"_s, u"01"_s, u"01"_s, u"01"_s, u"01"_s, u"01"_s};
        for (int r = 1; r <= 7; ++r) {
            stu->go(r);
            stu->setStr(u"p_schno"_s, schools.at(r - 1));
            stu->setStr(u"p_kindno"_s, u"01"_s);
            stu->setStr(u"clano"_s, u"A101"_s);
            stu->setStr(u"clano1"_s, u"B01"_s);
        }
        // Puts the table on a known row, so that the check after the list has been made can tell
        // whether it moved.
        stu->go(2);
        judge *screen = openJudge(app);
        QVERIFY(pressKey(screen->listButton(), Qt::Key_L));
        QTRY_COMPARE(app.desktop.workbooks.size(), 1);
        QCOMPARE(stu->recno(), 2); // the list does not move the candidates
        const XlsxSheet sheet = readXlsxSheet(app.desktop.workbooks.first());
        QCOMPARE(sheet.text(1, 1), u"115學年度<花東區>未判定名單"_s);
        QCOMPARE(sheet.text(2, 7), u"原因"_s);
        // The expected order is by school first and then by number: 3010001 of school 01 comes
        // before 2020001 of school 02, and the blank number leads its school.
        const QList<QStringList> rows = {
            {u""_s, u"己"_s, u"市立松山高工"_s, u"機械加工"_s, u"A101"_s, u"B01"_s,
             u"不在判定範圍"_s},
            {u"0010001"_s, u"甲"_s, u"市立松山高工"_s, u"機械加工"_s, u"A101"_s, u"B01"_s,
             u"無術科成績"_s},
            // Results in, not judged since.
            {u"0010003"_s, u"庚"_s, u"市立松山高工"_s, u"機械加工"_s, u"A101"_s, u"B01"_s,
             u"尚未判定"_s},
            {u"1010001"_s, u"丙"_s, u"市立松山高工"_s, u"機械加工"_s, u"A101"_s, u"B01"_s,
             u"學科成績空白"_s},
            {u"3010001"_s, u"戊"_s, u"市立松山高工"_s, u"機械加工"_s, u"A101"_s, u"B01"_s,
             u"不在判定範圍"_s},
            {u"2020001"_s, u"乙"_s, u"查無代碼"_s, u"機械加工"_s, u"A101"_s, u"B01"_s,
             u"無術科成績"_s},
        };
        for (int i = 0; i < rows.size(); ++i) {
            // Sheet rows and columns count from 1. The title is row 1 and the headings row 2, so
            // the six candidates fill rows 3 to 8 and the total stands in row 9.
            for (int c = 0; c < rows.at(i).size(); ++c)
                QCOMPARE(sheet.text(3 + i, c + 1), rows.at(i).at(c));
        }
        QCOMPARE(sheet.text(9, 1), u"共 6 人"_s);
        VERIFY_DESKTOP(app.desktop);
    }

    void unjudgedListEmpty()
    {
        TestApp app;
        addCandidates(app.db(), {{u"0010001"_s, u"70"_s, u"1"_s, u"1"_s}});
        judge *screen = openJudge(app);
        QVERIFY(pressKey(screen->listButton(), Qt::Key_L));
        QTRY_COMPARE(app.desktop.messageTexts(), QStringList{u"沒有未判定的考生資料"_s});
        // With nobody to list, the message takes the place of the workbook. This is checked after
        // the message has arrived, when the button's work has got that far.
        QCOMPARE(app.desktop.workbooks.size(), 0);
        VERIFY_DESKTOP(app.desktop);
    }
};

QTEST_MAIN(TestJudge)
#include "tst_judge.moc"
