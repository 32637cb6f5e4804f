/*
 * Drives the licprn screen as a user would and checks the certificates it prints, the messages it
 * shows and the state it leaves behind. Each test builds a Fixture, which fills a database and
 * stores two effective dates, and only then opens the screen, because the screen takes its dates
 * from the settings when it opens. The test sets the boxes or sends keys and clicks, prints, and
 * reads the outcome from the test desktop, which records messages and reports. The candidates'
 * table is shared between the test and the screen, so filter, order and current row can be checked
 * after printing. Each test ends by verifying that desktop.
 */
#include "certificates/licprn.h"
#include "common/context.h"
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "common/output/calibrationdialog.h"
#include "common/output/report.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/certificates/certificatedata.h"
#include "tests/support/testapp.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::certificates;
using namespace dorvane::testing;

namespace {

// The menu number under which the Fixture opens the screen.
constexpr int licprnMenu = 30;

// Holds the application and the candidates' table for one test or one data row, so nothing carries
// over between them. The table handle is declared after the application and is therefore released
// before it.
struct Fixture
{
    TestApp app;
    std::shared_ptr<Table> stu;
    explicit Fixture(const QList<Candidate> &cands = numberedCandidates())
    {
        // The code tables and candidates must be in place before open() is called. A test that
        // needs other dates changes the settings after this constructor and before open().
        addCertificateCodes(app.db());
        stu = app.db().open(u"studata1"_s);
        addCandidates(*stu, cands);
        app.settings().setValue(effectiveDateKey, u"115/06/01"_s);
        app.settings().setValue(exemptEffectiveDateKey, u"114/12/25"_s);
    }
    // Returns null when the application does not give a licprn, so callers check the result before
    // using it. The window is activated because Qt gives a widget keyboard focus only in the
    // active window, and some tests wait for that focus.
    licprn *open()
    {
        licprn *screen = app.open<licprn>(licprnMenu);
        if (screen)
            screen->activateWindow();
        return screen;
    }
};

// The IDs printed, page after page, which tell the candidates apart.
QStringList printedIds(const PageModel &pages)
{
    // Anchored at both ends, so only a text that is exactly A and nine digits counts as an ID. A
    // candidate with another letter, such as F223456789 in oneCertificate(), would not be picked
    // up here.
    static const QRegularExpression id(u"^A\\d{9}$"_s);
    QStringList out;
    for (int p = 0; p < pages.pages.size(); ++p) {
        for (const QString &t : pages.texts(p)) {
            if (id.match(t).hasMatch())
                out << t;
        }
    }
    return out;
}

// Turns admission numbers into IDs in the same order, so the expected rows can be written as
// admission numbers and still be compared with printedIds().
QStringList ids(const QStringList &regnos)
{
    QStringList out;
    for (const QString &r : regnos)
        out << idOf(r);
    return out;
}

// Runs pdftotext with its output sent to standard output. The result is empty when the program
// cannot be started or does not finish within 30 seconds, and the caller takes an empty result as
// a reason to skip.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Replaces a box's text by keyboard, so the box's own handling of input and of losing focus takes
// part, which setText() would pass by.
void typeInto(QLineEdit *box, const QString &text)
{
    box->setFocus();
    QTRY_VERIFY(box->hasFocus());
    // The old text is deleted separately because an empty new text sends no keys at all; without
    // the Delete the old date would stay.
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, text);
    // Tab moves the focus away, and leaving the box is what makes the screen tidy and keep the
    // date.
    QTest::keyClick(box, Qt::Key_Tab);
}

} // namespace

// Lets QTest carry LicprnOptions in a data column. The macro has to stand at global scope, hence
// the full name.
Q_DECLARE_METATYPE(dorvane::certificates::LicprnOptions)

class TestLicprn : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs the private slots in the order declared. A slot whose name ends in _data is not a
    // test itself: it supplies the rows for the slot of the same name without the ending.
    void screenAsOpened_data();
    void screenAsOpened();
    void selection_data();
    void selection();
    void choicesThroughTheDropDowns();
    void withoutNationalNumber_data();
    void withoutNationalNumber();
    void names_data();
    void names();
    void datesKeptUnderTheirKeys();
    void blankDatesRefused_data();
    void blankDatesRefused();
    void oneCertificate_data();
    void oneCertificate();
    void calibrationOfTheChosenLayout();
    void closingRemovesTheFilter();
};

// Pairs a stored date with the text the box should show. Month and day are padded to two digits
// while the year keeps its length, so 95/7/1 becomes 95/07/01; the placeholder 99/99/99 shows as
// an empty box.
void TestLicprn::screenAsOpened_data()
{
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("shown");
    QTest::newRow("a date of three-digit year") << u"115/06/01"_s << u"115/06/01"_s;
    QTest::newRow("a two-digit year") << u"95/7/1"_s << u"95/07/01"_s;
    QTest::newRow("the 99/99/99 of a missing key") << u"99/99/99"_s << QString();
    QTest::newRow("empty") << QString() << QString();
}

// The date under test is written to the settings before the screen opens. The exempt date keeps
// the Fixture's value, which shows that the two boxes are filled independently.
void TestLicprn::screenAsOpened()
{
    QFETCH(QString, stored);
    QFETCH(QString, shown);
    Fixture f;
    if (stored.isEmpty())
        f.app.settings().setValue(effectiveDateKey, QString());
    else
        f.app.settings().setValue(effectiveDateKey, stored);
    licprn *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), u"證照列印視窗"_s);
    QCOMPARE(screen->dateBox->text(), shown);
    QCOMPARE(screen->exemptDateBox->text(), u"114/12/25"_s);
    QCOMPARE(screen->dateBox->toolTip(), u"來源檔案路徑名稱"_s);
    QCOMPARE(screen->exemptDateBox->toolTip(), u"來源檔案路徑名稱"_s);
    QCOMPARE(screen->layoutGroup->checkedButton()->text(), u"94新格式"_s);
    QCOMPARE(screen->senior->choice(), int(Everybody));
    // QButtonGroup returns -1 when no button is checked, so the screen opens without a test type
    // chosen.
    QCOMPARE(screen->typeGroup->checkedId(), -1);
    QVERIFY(!screen->byRegnoBox->isChecked());
    QCOMPARE(screen->schoolChoice->toolTip(), u"按我來選擇"_s);
    QCOMPARE(screen->tradeChoice->toolTip(), u"按我來選擇"_s);
    for (QLineEdit *box :
         {screen->firstBox, screen->lastBox, screen->schoolBox, screen->tradeBox, screen->markBox})
        QCOMPARE(box->text(), QString());
    VERIFY_DESKTOP(f.app.desktop);
}

// Each row stores its own copy of the options, so the same variable can be altered for the next
// row. Resetting it with {} drops the earlier choices; where that is left out, the next row builds
// on the one before.
void TestLicprn::selection_data()
{
    QTest::addColumn<LicprnOptions>("options");
    QTest::addColumn<QStringList>("printed"); // admission numbers, in the order printed

    // The first four belong to school 01 and the last two to another school. Within a school the
    // admission numbers ascend, which is why 0080001 comes after 3080001.
    const QStringList everybody = {u"0050001"_s, u"0080002"_s, u"1080001"_s,
                                   u"3080001"_s, u"0080001"_s, u"2080001"_s};
    LicprnOptions o;
    QTest::newRow("no choice: every qualified candidate, school by school") << o << everybody;
    o.first = u"0080002"_s;
    QTest::newRow("a range with only its start is ignored") << o << everybody;
    // Both ends are now set. 0050001 lies below the range and 2080001 and 3080001 above it, which
    // leaves three. They still come out school by school, so 0080001 is printed last although it
    // is the lowest.
    o.first = u"0080001"_s;
    o.last = u"1080001"_s;
    QTest::newRow("a range, both ends included")
        << o << QStringList{u"0080002"_s, u"1080001"_s, u"0080001"_s};
    o = {};
    // The same six candidates, now sorted across the schools.
    o.byRegno = true;
    QTest::newRow("in admission-number order")
        << o << QStringList{u"0050001"_s, u"0080001"_s, u"0080002"_s,
                            u"1080001"_s, u"2080001"_s, u"3080001"_s};
    o = {};
    o.school = u"01市立大安高級工業職業學校"_s;
    QTest::newRow("a school") << o << everybody.mid(0, 4);
    o = {};
    // Only 0050001 is of another trade, so the other five remain in their order.
    o.trade = u"08烘焙食品(麵包)"_s;
    QTest::newRow("a trade") << o << everybody.mid(1);
    o = {};
    o.testType = 2;
    QTest::newRow("1.免術 is p_012 2") << o << QStringList{u"1080001"_s};
    o = {};
    o.mark = u"A"_s;
    QTest::newRow("a mark") << o << QStringList{u"0080002"_s};
    o = {};
    o.senior = SeniorOnly;
    QTest::newRow("1.僅高年級") << o
                                << QStringList{u"0050001"_s, u"1080001"_s, u"3080001"_s,
                                               u"0080001"_s};
    // Only the senior choice changes from the row before. The two rows divide the six candidates
    // between them, four and two.
    o.senior = NotSenior;
    QTest::newRow("2.非高年級") << o << QStringList{u"0080002"_s, u"2080001"_s};
    o = {};
    // Equal ends select a single admission number. As that candidate is not qualified nothing is
    // left, and this row takes the branch with the error message.
    o.first = u"0080003"_s;
    o.last = u"0080003"_s;
    QTest::newRow("the one not qualified, never") << o << QStringList();
}

// Copies the options into the widgets and prints in the default layout. The table is given the
// order p_name first, so the check at the end can tell a restored order from one the screen left
// behind.
void TestLicprn::selection()
{
    QFETCH(LicprnOptions, options);
    QFETCH(QStringList, printed);
    Fixture f;
    f.stu->setOrder(u"p_name"_s);
    licprn *screen = f.open();
    QVERIFY(screen);
    screen->firstBox->setText(options.first);
    screen->lastBox->setText(options.last);
    screen->schoolBox->setText(options.school);
    screen->tradeBox->setText(options.trade);
    screen->markBox->setText(options.mark);
    // A testType of 0 stands for no choice, and the group then stays without a checked button, as
    // it was when the screen opened. Otherwise the type is also the button's id.
    if (options.testType > 0)
        screen->typeGroup->button(options.testType)->setChecked(true);
    screen->senior->setChoice(options.senior);
    screen->byRegnoBox->setChecked(options.byRegno);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);

    // An empty selection must end in one critical message and no report; any other must give one
    // report and no message.
    if (printed.isEmpty()) {
        QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"無任何符合資料，此次作業無效"_s});
        QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY(f.app.desktop.reports.isEmpty());
    } else {
        QCOMPARE(f.app.desktop.messageTexts(), QStringList());
        QCOMPARE(f.app.desktop.reports.size(), 1);
        const auto &report = f.app.desktop.reports.first();
        QCOMPARE(report.layoutName, u"licprn_nl"_s);
        QCOMPARE(report.dest, ReportDest::Preview);
        QCOMPARE(report.pages->pages.size(), printed.size()); // one certificate a sheet
        QCOMPARE(printedIds(*report.pages), ids(printed));
    }
    // Afterwards: no filter, the order it had, the first row.
    QVERIFY(!f.stu->hasFilter());
    QCOMPARE(f.stu->order(), u"p_name"_s);
    QCOMPARE(f.stu->recno(), f.stu->select().first());
    VERIFY_DESKTOP(f.app.desktop);
}

// School and trade chosen as a user does, the laser layout with two certificates a sheet.
void TestLicprn::choicesThroughTheDropDowns()
{
    // With school 01 and trade 08 chosen, three candidates remain, and at two certificates a sheet
    // they need two pages.
    Fixture f;
    licprn *screen = f.open();
    QVERIFY(screen);
    // One Down key in a focused drop-down takes its first entry and copies code and name into the
    // box beside it.
    for (CodeChoice *choice : {screen->schoolChoice, screen->tradeChoice}) {
        choice->setFocus();
        QTRY_VERIFY(choice->hasFocus());
        QTest::keyClick(choice, Qt::Key_Down);
    }
    QCOMPARE(screen->schoolBox->text(), u"01市立大安高級工業職業學校"_s);
    QCOMPARE(screen->tradeBox->text(), u"05美容"_s);
    // The trade drop-down was the last one focused by the loop, so a second Down moves it on from
    // 05 to 08.
    QTest::keyClick(screen->tradeChoice, Qt::Key_Down);
    QCOMPARE(screen->tradeBox->text(), u"08烘焙食品(麵包)"_s);
    QTest::mouseClick(screen->layoutGroup->button(1), Qt::LeftButton);
    QCOMPARE(screen->layoutGroup->checkedButton()->text(), u"雷射報表"_s);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.reports.size(), 1);
    const auto &report = f.app.desktop.reports.first();
    QCOMPARE(report.layoutName, u"licprn_l"_s);
    QCOMPARE(report.pages->pages.size(), 2);
    QCOMPARE(printedIds(*report.pages), ids({u"0080002"_s, u"1080001"_s, u"3080001"_s}));
    VERIFY_DESKTOP(f.app.desktop);
}

// School 01 and trade 08 give three candidates. The rows differ in how many of them lack a number
// and in the answer to the question: with two lacking and the answer no, one is printed; with all
// three lacking and the answer no, the empty-selection message appears.
void TestLicprn::withoutNationalNumber_data()
{
    QTest::addColumn<QStringList>("unnumbered");
    QTest::addColumn<bool>("answer");
    QTest::addColumn<QStringList>("printed");
    QTest::addColumn<QString>("message");
    QTest::newRow("printed with the others")
        << QStringList{u"1080001"_s, u"3080001"_s} << true
        << QStringList{u"0080002"_s, u"1080001"_s, u"3080001"_s} << QString();
    QTest::newRow("left out") << QStringList{u"1080001"_s, u"3080001"_s} << false
                              << QStringList{u"0080002"_s} << QString();
    QTest::newRow("nobody left") << QStringList{u"0080002"_s, u"1080001"_s, u"3080001"_s} << false
                                 << QStringList() << u"無任何符合資料，此次作業無效"_s;
}

void TestLicprn::withoutNationalNumber()
{
    QFETCH(QStringList, unnumbered);
    QFETCH(bool, answer);
    QFETCH(QStringList, printed);
    QFETCH(QString, message);
    // The numbers are cleared in the list before the Fixture writes it to the table, so the screen
    // finds them missing when it prints.
    QList<Candidate> cands = numberedCandidates();
    for (Candidate &c : cands) {
        if (unnumbered.contains(c.regno))
            c.licno.clear();
    }
    Fixture f(cands);
    licprn *screen = f.open();
    QVERIFY(screen);
    // The bare code is enough in these boxes; the name that the drop-downs add after it is not
    // needed.
    screen->schoolBox->setText(u"01"_s);
    screen->tradeBox->setText(u"08"_s);
    // The answer has to be arranged before the click, since the question is asked while the click
    // is being handled. The count is padded to six places, so 2 appears as five blanks and the
    // digit.
    f.app.desktop.expectQuestion(u"選取的考生中有"_s +
                                     QString::number(unnumbered.size()).rightJustified(6, u' ') +
                                     u"人尚無技術證號，是否一併列印?"_s,
                                 answer);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.messageTexts(),
             message.isEmpty() ? QStringList() : QStringList{message});
    if (printed.isEmpty()) {
        QVERIFY(f.app.desktop.reports.isEmpty());
    } else {
        QCOMPARE(f.app.desktop.reports.size(), 1);
        QCOMPARE(printedIds(*f.app.desktop.reports.first().pages), ids(printed));
    }
    QVERIFY(!f.stu->hasFilter());
    VERIFY_DESKTOP(f.app.desktop);
}

// Covers how trade, level, school and department are worded from the codes and the memo. A memo
// takes the place of a bracketed part or is added in brackets where there is none.
void TestLicprn::names_data()
{
    QTest::addColumn<QString>("trade");
    QTest::addColumn<QString>("memo");
    QTest::addColumn<QString>("school");
    QTest::addColumn<QString>("dept");
    QTest::addColumn<QString>("deptName");
    QTest::addColumn<QStringList>("shown"); // trade, level, school, department
    QTest::newRow("X(Y) with memo Z is X(Z)")
        << u"08"_s << u"RT"_s << u"01"_s << u"301"_s << QString()
        << QStringList{u"烘焙食品(RT)"_s, u"丙"_s, u"市立大安高級工業職業學校"_s, u"資訊科"_s};
    QTest::newRow("X with memo Z is X(Z), a single-level trade")
        << u"11"_s << u"A"_s << u"02"_s << u"302"_s << QString()
        << QStringList{u"電腦軟體應用(A)"_s, u"單一"_s, u"私立開南商工"_s, u"餐飲管理科技"_s};
    QTest::newRow("an empty memo leaves the name")
        << u"08"_s << QString() << u"01"_s << u"301"_s << QString()
        << QStringList{u"烘焙食品(麵包)"_s, u"丙"_s, u"市立大安高級工業職業學校"_s, u"資訊科"_s};
    QTest::newRow("codes their tables lack")
        << u"77"_s << u"A"_s << u"99"_s << u"999"_s << QString()
        << QStringList{u"查無代碼"_s, u"??"_s, u"查無代碼"_s, QString()};
    // The department name has nine characters and only the first six are printed. The cut is the
    // same whether the name comes from the table or from the candidate.
    QTest::newRow("a department given only by name, cut alike")
        << u"05"_s << QString() << u"02"_s << QString() << u"觀光事業管理科學科"_s
        << QStringList{u"美容"_s, u"丙"_s, u"私立開南商工"_s, u"觀光事業管理"_s};
}

void TestLicprn::names()
{
    QFETCH(QString, trade);
    QFETCH(QString, memo);
    QFETCH(QString, school);
    QFETCH(QString, dept);
    QFETCH(QString, deptName);
    QFETCH(QStringList, shown);
    Candidate c{u"0080001"_s, trade, 1, 1};
    c.memo = memo;
    c.school = school;
    c.dept = dept;
    c.deptName = deptName;
    // A number is filled in so that the question about candidates without one does not come up.
    c.licno = u"120000001"_s;
    Fixture f({c});
    licprn *screen = f.open();
    QVERIFY(screen);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.reports.size(), 1);
    const QStringList texts = f.app.desktop.reports.first().pages->texts(0);
    // In the layout's order: name, ID, birth date, trade, level, the two numbers, school,
    // department, effective date.
    QCOMPARE(texts.mid(5, 2), shown.mid(0, 2));
    // The birth date takes three texts, 2 to 4, so trade and level are at 5 and 6, and school and
    // department at 9 and 10. value() gives an empty string past the end of the list, so a short
    // page fails the comparison instead of stopping the program.
    const QStringList schoolDept{texts.value(9), texts.value(10)};
    QCOMPARE(schoolDept, shown.mid(2, 2));
    VERIFY_DESKTOP(f.app.desktop);
}

// The boxes are kept, when left, under the upload's certificate-date keys; the upload's test
// dates are not touched.
void TestLicprn::datesKeptUnderTheirKeys()
{
    Fixture f;
    // These two dates are stored only to show that they survive: the screen writes S_date3 and
    // S_date4. They are read back below with a small s, so the lookup has to ignore case.
    f.app.settings().store(u"S_date1"_s, u"115/05/10"_s);
    f.app.settings().store(u"S_date2"_s, u"115/05/20"_s);
    licprn *screen = f.open();
    QVERIFY(screen);
    typeInto(screen->dateBox, u"115/7/1"_s);
    QCOMPARE(screen->dateBox->text(), u"115/07/01"_s);
    typeInto(screen->exemptDateBox, u"99/12/31"_s);
    // A second Settings object loads the file again, which proves that the dates reached the disk
    // and not only the application's memory.
    Settings saved(f.app.settings().filePath());
    QVERIFY(saved.load());
    QCOMPARE(saved.text(u"S_date3"_s), u"115/07/01"_s);
    QCOMPARE(saved.text(u"S_date4"_s), u"99/12/31"_s);
    QCOMPARE(saved.text(u"s_date1"_s), u"115/05/10"_s);
    QCOMPARE(saved.text(u"s_date2"_s), u"115/05/20"_s);

    // The next screen opens with them.
    QTest::mouseClick(screen->endButton, Qt::LeftButton);
    // Waiting until no window is listed makes sure the texts checked next come from a newly opened
    // screen.
    QTRY_VERIFY(f.app.modeless().isEmpty());
    licprn *again = f.open();
    QVERIFY(again);
    QCOMPARE(again->dateBox->text(), u"115/07/01"_s);
    QCOMPARE(again->exemptDateBox->text(), u"99/12/31"_s);
    VERIFY_DESKTOP(f.app.desktop);
}

// Either date missing is enough to refuse printing. Month 13 is no date, so 115/13/01 is refused
// with the same message as an empty box.
void TestLicprn::blankDatesRefused_data()
{
    QTest::addColumn<QString>("date");
    QTest::addColumn<QString>("exemptDate");
    QTest::newRow("[全測、免學] empty") << QString() << u"114/12/25"_s;
    QTest::newRow("[免術] empty") << u"115/06/01"_s << QString();
    QTest::newRow("no real date") << u"115/13/01"_s << u"114/12/25"_s;
}

// The dates are typed, not set, so each box is left before printing. A refused print must produce
// no report and leave the table's order alone.
void TestLicprn::blankDatesRefused()
{
    QFETCH(QString, date);
    QFETCH(QString, exemptDate);
    Fixture f;
    f.stu->setOrder(u"p_name"_s);
    licprn *screen = f.open();
    QVERIFY(screen);
    typeInto(screen->dateBox, date);
    typeInto(screen->exemptDateBox, exemptDate);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"兩個生效日期不可空白"_s});
    QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Critical);
    QVERIFY(f.app.desktop.reports.isEmpty());
    QCOMPARE(f.stu->order(), u"p_name"_s);
    VERIFY_DESKTOP(f.app.desktop);
}

// The test type decides which date is printed: types 1 and 3 take the first date, types 2 and 4
// the exempt one. The layout number is the id of the option button: 0 is licprn, 1 is licprn_l and
// 2 is licprn_nl.
void TestLicprn::oneCertificate_data()
{
    QTest::addColumn<int>("layout"); // the option's place
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("p012");
    QTest::addColumn<QStringList>("date"); // effective year, month, day
    QTest::newRow("94新格式, full test: the date of 全測、免學")
        << 2 << u"licprn_nl"_s << 1 << QStringList{u"115"_s, u"6"_s, u"1"_s};
    QTest::newRow("連續報表, practical exempt: the 免術 date")
        << 0 << u"licprn"_s << 2 << QStringList{u"114"_s, u"12"_s, u"25"_s};
    QTest::newRow("雷射報表, both exempt: the 免術 date")
        << 1 << u"licprn_l"_s << 4 << QStringList{u"114"_s, u"12"_s, u"25"_s};
    QTest::newRow("雷射報表, written exempt: the date of 全測、免學")
        << 1 << u"licprn_l"_s << 3 << QStringList{u"115"_s, u"6"_s, u"1"_s};
}

void TestLicprn::oneCertificate()
{
    QFETCH(int, layout);
    QFETCH(QString, name);
    QFETCH(int, p012);
    QFETCH(QStringList, date);
    Candidate c{u"0080001"_s, u"08"_s, p012, 1};
    c.name = u"歐陽娜娜"_s;
    c.id = u"F223456789"_s;
    c.birth = QDate(2011, 3, 9); // ROC year 100
    c.licno = u"120000104"_s;
    c.areano = u"12000104"_s;
    c.memo = u"RT"_s;
    Fixture f({c});
    licprn *screen = f.open();
    QVERIFY(screen);
    QTest::mouseClick(screen->layoutGroup->button(layout), Qt::LeftButton);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.reports.size(), 1);
    const auto &report = f.app.desktop.reports.first();
    QCOMPARE(report.layoutName, name);
    QCOMPARE(report.pages->pages.size(), 1);
    // The whole list is compared, so a missing, extra or misplaced text fails. Dates are split
    // into year, month and day without leading zeros: 9 March 2011 gives 100, 3 and 9, as 2011 -
    // 1911 = 100.
    const QStringList expected = QStringList{u"歐陽娜娜"_s, u"F223456789"_s,
                                             u"100"_s,      u"3"_s,
                                             u"9"_s,        u"烘焙食品(RT)"_s,
                                             u"丙"_s,       u"120000104"_s,
                                             u"12000104"_s, u"市立大安高級工業職業學校"_s,
                                             u"資訊科"_s} +
                                 date;
    QCOMPARE(report.pages->texts(0), expected);

    // Every text lands on the page: nothing cut by its box.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"certificate.pdf"_s);
    writePdf(pdf, *report.pages);
    const QString text = pdfText(pdf);
    // The comparisons above have already run by now; only the look at the finished PDF depends on
    // the outside program.
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    for (const QString &t : expected)
        QVERIFY2(text.contains(t), qPrintable(t + u"\n"_s + text));
    VERIFY_DESKTOP(f.app.desktop);
}

// The layout is chosen first because calibration belongs to one layout, whose name appears in the
// dialog's title.
void TestLicprn::calibrationOfTheChosenLayout()
{
    Fixture f;
    licprn *screen = f.open();
    QVERIFY(screen);
    QTest::mouseClick(screen->layoutGroup->button(0), Qt::LeftButton);
    QCOMPARE(screen->calibrateButton->text(), u"校正(&C)"_s);
    QString title;
    // The click does not return until the modal dialog is closed, so the second function works on
    // the dialog while the first is still waiting. The title is carried out and compared
    // afterwards, since a failed QCOMPARE returns only from the function it stands in.
    QVERIFY(TestApp::whileModal<CalibrationDialog>(
        [&] { QTest::mouseClick(screen->calibrateButton, Qt::LeftButton); },
        [&](CalibrationDialog &dialog) {
            title = dialog.windowTitle();
            dialog.dxBox()->setValue(2.5);
            dialog.save();
        }));
    QCOMPARE(title, u"印表機校正 - licprn"_s);
    // The shift moves the printed certificate.
    QTest::mouseClick(screen->layoutGroup->button(0), Qt::LeftButton);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.reports.size(), 1);
    const Page &page = f.app.desktop.reports.first().pages->pages.first();
    QCOMPARE(page.items.first().text, u"王小明"_s);
    // The name is the first item on the page, and its left edge moves from 60 to 62.5 with the
    // shift of 2.5 saved above.
    QCOMPARE(page.items.first().rect.left(), 62.5); // 60 in the layout
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLicprn::closingRemovesTheFilter()
{
    Fixture f;
    licprn *screen = f.open();
    QVERIFY(screen);
    // The test sets this filter itself on the shared table, so its removal can only come from
    // closing the screen.
    f.stu->setFilter([](const Row &r) { return r.str(u"p_kindno") == u"05"; }, u"職種=05"_s);
    QPointer<licprn> alive(screen);
    f.app.clickCloseBox(screen);
    // QPointer turns null once the screen is destroyed. The table is examined only after that, and
    // the plain screen pointer must not be used any more.
    QTRY_VERIFY(!alive);
    QVERIFY(!f.stu->hasFilter());
    QCOMPARE(f.stu->recno(), f.stu->select().first());
    VERIFY_DESKTOP(f.app.desktop);
}

// Supplies main() with the application object that widgets need. The moc file is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestLicprn)
#include "tst_licprn.moc"
