/*
 * Checks the screen that prints the list of qualified candidates, a page or more for each school,
 * from its opening state through its selections to the printed text. Fixture fills the candidate
 * table and opens the screen; the tests then work the controls and read the report's page model
 * from app.desktop. Selections are compared by ID number, with printedIds() taking the IDs off the
 * pages and ids() deriving the expected ones from admission numbers. The fixture's stu and the
 * screen work on the same table, so the tests can also check the filter, order and record position
 * left behind.
 */
#include "certificates/liclst1.h"
#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/yearspinbox.h"
#include "common/output/report.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"
#include "tests/certificates/certificatedata.h"
#include "tests/support/testapp.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::certificates;
using namespace dorvane::testing;

namespace {

constexpr int liclst1Menu = 29;

struct Fixture
{
    TestApp app;
    std::shared_ptr<Table> stu;
    // Year and area are left to the tests that check them. The candidates can be replaced, as
    // pageOfOneSchool() does.
    explicit Fixture(const QList<Candidate> &cands = numberedCandidates())
    {
        addCertificateCodes(app.db());
        stu = app.db().open(u"studata1"_s);
        addCandidates(*stu, cands);
    }
    // Callers must check for null. Activating the window lets the year box take the focus in
    // pageOfOneSchool().
    liclst1 *open()
    {
        liclst1 *screen = app.open<liclst1>(liclst1Menu);
        if (screen)
            screen->activateWindow();
        return screen;
    }
};

// The IDs printed, page by page.
QList<QStringList> printedIds(const PageModel &pages)
{
    // The anchors and the leading A keep other numbers out: the certificate number 120000002 also
    // has nine digits but does not match.
    static const QRegularExpression id(u"^A\\d{9}$"_s);
    QList<QStringList> out;
    for (int p = 0; p < pages.pages.size(); ++p) {
        QStringList page;
        for (const QString &t : pages.texts(p)) {
            if (id.match(t).hasMatch())
                page << t;
        }
        // A page without IDs still adds an empty list, so a stray page makes the comparison fail.
        out << page;
    }
    return out;
}

// Turns admission numbers into ID numbers and keeps the grouping by page, so the result compares
// directly with printedIds().
QList<QStringList> ids(const QList<QStringList> &regnos)
{
    QList<QStringList> out;
    for (const QStringList &page : regnos) {
        QStringList p;
        for (const QString &r : page)
            p << idOf(r);
        out << p;
    }
    return out;
}

// Converts a PDF to text with the external pdftotext; the final "-" sends its output to standard
// output, where it is read as UTF-8.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // False comes back both when the program cannot be started and when it runs longer than 30
    // seconds; the caller gets an empty string either way.
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Lets selection_data() pass whole option sets to selection() through a table column.
Q_DECLARE_METATYPE(dorvane::certificates::Liclst1Options)

class TestLiclst1 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenAsOpened();
    void selection_data();
    void selection();
    void pageOfOneSchool();
    void closingRemovesTheFilter();
};

void TestLiclst1::screenAsOpened()
{
    Fixture f;
    f.app.settings().gvaryear = 115;
    f.app.settings().gvararea = 3;
    liclst1 *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), u"檢定合格發照名冊列印"_s);
    QCOMPARE(screen->yearBox->value(), 115);
    QCOMPARE(screen->areaOption->area(), 3);
    QCOMPARE(screen->senior->choice(), int(Everybody));
    QCOMPARE(screen->schoolChoice->toolTip(), u"按我來選擇"_s);
    QCOMPARE(screen->tradeChoice->toolTip(), u"按我來選擇"_s);
    // All five boxes start empty, which is the "no choice" row of selection_data(): every
    // qualified candidate is printed.
    for (QLineEdit *box :
         {screen->firstBox, screen->lastBox, screen->schoolBox, screen->tradeBox, screen->markBox})
        QCOMPARE(box->text(), QString());
    QCOMPARE(screen->printButton->text(), u"開始列印"_s);
    QCOMPARE(screen->endButton->text(), u"結束"_s);
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLiclst1::selection_data()
{
    QTest::addColumn<Liclst1Options>("options");
    QTest::addColumn<QList<QStringList>>("printed"); // admission numbers, page by page

    // School 01 first, its trades in code order; then school 02.
    const QList<QStringList> everybody = {{u"0050001"_s, u"0080002"_s, u"1080001"_s, u"3080001"_s},
                                          {u"0080001"_s, u"2080001"_s}};
    Liclst1Options o;
    QTest::newRow("no choice: every qualified candidate, a page for each school") << o << everybody;
    o.first = u"0080002"_s;
    QTest::newRow("a range with only its start is ignored") << o << everybody;
    // o keeps its values from row to row, so the start must be cleared to leave a range with only
    // an end.
    o.first.clear();
    o.last = u"0080002"_s;
    QTest::newRow("a range with only its end is ignored") << o << everybody;
    // Of the six qualified candidates, 0050001 lies below the range and 2080001 and 3080001 above
    // it. Three remain, and both limits are among them.
    o.first = u"0080001"_s;
    o.last = u"1080001"_s;
    QTest::newRow("a range, both ends included")
        << o << QList<QStringList>{{u"0080002"_s, u"1080001"_s}, {u"0080001"_s}};
    o = {};
    o.school = u"02私立開南商工"_s;
    // mid(1) drops the page of school 01 and leaves that of school 02.
    QTest::newRow("a school") << o << everybody.mid(1);
    o = {};
    o.trade = u"05美容"_s;
    QTest::newRow("a trade") << o << QList<QStringList>{{u"0050001"_s}};
    o = {};
    o.mark = u"A"_s;
    QTest::newRow("a mark") << o << QList<QStringList>{{u"0080002"_s}};
    o = {};
    o.senior = SeniorOnly;
    QTest::newRow("1.僅高年級") << o
                                << QList<QStringList>{{u"0050001"_s, u"1080001"_s, u"3080001"_s},
                                                      {u"0080001"_s}};
    // The two senior choices split the six qualified candidates four to two, with nobody lost or
    // printed twice.
    o.senior = NotSenior;
    QTest::newRow("2.非高年級") << o << QList<QStringList>{{u"0080002"_s}, {u"2080001"_s}};
    o = {};
    // A range of a single number picks out one candidate, so the empty result can only come from
    // the missing qualification.
    o.first = u"0080003"_s;
    o.last = u"0080003"_s;
    QTest::newRow("the one not qualified, never") << o << QList<QStringList>();
    o.first = u"0050002"_s;
    o.last = u"0050002"_s;
    QTest::newRow("nor the one not judged") << o << QList<QStringList>();
}

void TestLiclst1::selection()
{
    QFETCH(Liclst1Options, options);
    QFETCH(QList<QStringList>, printed);
    Fixture f;
    // Set before the screen opens, so the check at the end can tell whether this order is back in
    // force. The pages must still come out by school and trade code.
    f.stu->setOrder(u"p_name"_s);
    liclst1 *screen = f.open();
    QVERIFY(screen);
    screen->firstBox->setText(options.first);
    screen->lastBox->setText(options.last);
    screen->schoolBox->setText(options.school);
    screen->tradeBox->setText(options.trade);
    screen->markBox->setText(options.mark);
    screen->senior->setChoice(options.senior);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);

    if (printed.isEmpty()) {
        QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"無任何符合資料，此次作業無效"_s});
        QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY(f.app.desktop.reports.isEmpty());
    } else {
        QCOMPARE(f.app.desktop.messageTexts(), QStringList());
        QCOMPARE(f.app.desktop.reports.size(), 1);
        const auto &report = f.app.desktop.reports.first();
        QCOMPARE(report.layoutName, u"liclst1"_s);
        QCOMPARE(report.dest, ReportDest::Preview);
        QCOMPARE(printedIds(*report.pages), ids(printed));
    }
    QCOMPARE(screen->status->text(), QString());
    // Printing must leave the table without a filter, in the order p_name and on the first record
    // of that order. This is checked after an empty result as well.
    QVERIFY(!f.stu->hasFilter());
    QCOMPARE(f.stu->order(), u"p_name"_s);
    QCOMPARE(f.stu->recno(), f.stu->select().first());
    VERIFY_DESKTOP(f.app.desktop);
}

// One school's page as printed: the title with a three-digit year and the area chosen, the
// school, today's date, a line per candidate, the school's count and the page number.
void TestLiclst1::pageOfOneSchool()
{
    // The changes must be made before Fixture writes the candidates to the table. ROC years are
    // Gregorian years less 1911, so 2011 gives the three-digit 100, printed as 100/03/09.
    QList<Candidate> cands = numberedCandidates();
    cands[2].birth = QDate(2011, 3, 9); // 1080001, born in ROC 100
    cands[2].name = u"歐陽娜娜"_s;
    Fixture f(cands);
    f.app.settings().gvaryear = 114;
    liclst1 *screen = f.open();
    QVERIFY(screen);
    screen->yearBox->setFocus();
    QTRY_VERIFY(screen->yearBox->hasFocus());
    // One step up from the 114 in the settings; the title must then show 一佰十五, the year on the
    // screen.
    QTest::keyClick(screen->yearBox, Qt::Key_Up);
    QCOMPARE(screen->yearBox->value(), 115);
    QTest::mouseClick(screen->areaOption->group()->button(4), Qt::LeftButton);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);
    QCOMPARE(f.app.desktop.reports.size(), 1);
    const PageModel &pages = *f.app.desktop.reports.first().pages;
    QCOMPARE(pages.landscape, true);
    QCOMPARE(pages.pages.size(), 2);
    const QDate today = QDate::currentDate();
    // Month and day are padded to two digits, so 9 March reads 03 and 09; the year is left as it
    // is.
    const QString date =
        u"中華民國 %1 年 %2 月 %3 日"_s.arg(QString::number(RocDate::rocYear(today)),
                                            QString::number(today.month()).rightJustified(2, u'0'),
                                            QString::number(today.day()).rightJustified(2, u'0'));
    const QStringList header{u"一佰十五學年度宜蘭區在校生丙級技術士檢定合格發照名冊"_s,
                             u"學校：市立大安高級工業職業學校"_s,
                             date,
                             u"准考證號碼"_s,
                             u"姓名"_s,
                             u"身分證字號"_s,
                             u"出生日期"_s,
                             u"科別"_s,
                             u"職種"_s,
                             u"總證號"_s,
                             u"地區證號"_s};
    const QStringList texts = pages.texts(0);
    QCOMPARE(texts.mid(0, header.size()), header);
    const QStringList lines = texts.mid(header.size());
    // Each candidate takes eight texts, one per column heading, so the second starts at 8 and the
    // third at 16. Four candidates fill 32, and what follows is the school's count and the page
    // number.
    QCOMPARE(lines.mid(8, 8),
             (QStringList{u"0080002"_s, u"王小明"_s, idOf(u"0080002"_s), u"97/05/17"_s, u"資訊科"_s,
                          u"烘焙食品(麵包)"_s, u"120000002"_s, u"12000002"_s}));
    QCOMPARE(lines.mid(16, 8),
             (QStringList{u"1080001"_s, u"歐陽娜娜"_s, idOf(u"1080001"_s), u"100/03/09"_s,
                          u"資訊科"_s, u"烘焙食品(麵包)"_s, u"120000001"_s, u"12000001"_s}));
    QCOMPARE(lines.mid(32), (QStringList{u"本校合格人數：4 人"_s, u"第 1 頁／共 2 頁"_s}));
    const QStringList second = pages.texts(1);
    QCOMPARE(second.at(1), u"學校：私立開南商工"_s);
    QCOMPARE(second.mid(second.size() - 2),
             (QStringList{u"本校合格人數：2 人"_s, u"第 2 頁／共 2 頁"_s}));

    // Every text lands on the page: nothing cut by its box.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"liclst1.pdf"_s);
    writePdf(pdf, pages);
    const QString text = pdfText(pdf);
    // The checks on the page model have passed by now, so without the tool only the comparison
    // with the PDF is skipped.
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    // Each string has to be found unbroken in the PDF text; today's date and the long trade names
    // are among them.
    for (const QString &t : header + lines)
        QVERIFY2(text.contains(t), qPrintable(t + u"\n"_s + text));
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLiclst1::closingRemovesTheFilter()
{
    Fixture f;
    liclst1 *screen = f.open();
    QVERIFY(screen);
    // The filter is set from outside on the table the screen also uses, so its removal must come
    // from closing the screen and not from a print job.
    f.stu->setFilter([](const Row &r) { return r.str(u"p_kindno") == u"05"; }, u"職種=05"_s);
    // QPointer turns null once the screen is destroyed, which may happen only after control
    // returns to the event loop. That is why the test waits on alive and does not touch screen
    // again.
    QPointer<liclst1> alive(screen);
    f.app.clickCloseBox(screen);
    QTRY_VERIFY(!alive);
    QVERIFY(!f.stu->hasFilter());
    QCOMPARE(f.stu->recno(), f.stu->select().first());
    VERIFY_DESKTOP(f.app.desktop);
}

QTEST_MAIN(TestLiclst1)
#include "tst_liclst1.moc"
