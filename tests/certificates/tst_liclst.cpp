/*
 * Drives the statistics screen from opening to output and checks what it produces: the candidates
 * of each trade in a school and how many of them qualified, as an Excel workbook or as a previewed
 * report. Fixture fills the tables and settings, open() shows the screen, and press() puts a set
 * of options into its controls and clicks print. The outcome is read from app.desktop, which
 * collects messages, workbooks, reports and file dialogs. Expected sheets come from sheetOf() and
 * are compared with what cellsOf() reads back. Data, settings and the answer to a file dialog must
 * be in place before the click.
 */
#include "certificates/liclst.h"
#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/codechoice.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/yearspinbox.h"
#include "common/output/report.h"
#include "common/output/spreadsheetreader.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/certificates/certificatedata.h"
#include "tests/support/testapp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::certificates;
using namespace dorvane::testing;

namespace {

constexpr int liclstMenu = 28;

// School 01: two of trade 05 (one qualified), three of 08 (two qualified, one of them not of
// the highest grade); school 02: one of 11; school 03 none. A school and a trade the code
// tables lack are not counted.
QList<Candidate> candidates()
{
    // The fourth value decides who is qualified: 1 counts, 0 and 2 do not, though such candidates
    // still count as registered. The last value is 1 for the highest grade. Trade 08 at school 01
    // thus gives 3 registered and 2 qualified; SeniorOnly leaves 2 and 1, NotSenior 1 and 1.
    return {
        {u"0050001"_s, u"05"_s, 1, 1, {}, {}, {}, u"01"_s, 1},
        {u"0050002"_s, u"05"_s, 1, 2, {}, {}, {}, u"01"_s, 1},
        {u"0080001"_s, u"08"_s, 1, 1, {}, {}, {}, u"01"_s, 1},
        {u"0080002"_s, u"08"_s, 1, 1, {}, {}, {}, u"01"_s, 0},
        {u"0080003"_s, u"08"_s, 1, 0, {}, {}, {}, u"01"_s, 1},
        {u"0110001"_s, u"11"_s, 1, 1, {}, {}, {}, u"02"_s, 1},
        {u"0080004"_s, u"08"_s, 1, 1, {}, {}, {}, u"77"_s, 1},
        {u"0660001"_s, u"66"_s, 1, 1, {}, {}, {}, u"01"_s, 1},
    };
}

// The setStr() calls name no row, so they rely on the blank row just appended being the current
// one.
void addSchool(Database &db, const QString &no, const QString &name)
{
    auto sch = db.open(u"schno"_s);
    sch->appendBlank();
    sch->setStr(u"no", no);
    sch->setStr(u"name", name);
}

// Members are destroyed in reverse order, so the stu handle is released before the app whose
// database it came from.
struct Fixture
{
    TestApp app;
    std::shared_ptr<Table> stu;
    // School 03 gets no candidate, for the case of a chosen school with nothing to count. Year and
    // area go into the settings here because the screen takes its starting values from them when
    // it opens.
    explicit Fixture(const QList<Candidate> &cands = candidates())
    {
        addCertificateCodes(app.db());
        addSchool(app.db(), u"03"_s, u"市立松山工農"_s);
        stu = app.db().open(u"studata1"_s);
        addCandidates(*stu, cands);
        app.settings().gvaryear = 115;
        app.settings().gvararea = 1;
    }
    // The result can be null, so callers check it with QVERIFY first. The window is activated
    // because the focus and shortcut steps of yearAndAreaOfTheTitle() need an active window.
    liclst *open()
    {
        liclst *screen = app.open<liclst>(liclstMenu);
        if (screen)
            screen->activateWindow();
        return screen;
    }
    // The year and area in o are not applied: the screen keeps those it took from the settings. A
    // test that needs others must change the settings before open() or work the controls itself.
    void press(liclst *screen, const LiclstOptions &o)
    {
        screen->schoolBox->setText(o.school);
        screen->senior->setChoice(o.senior);
        screen->excelBox->setChecked(o.excel);
        QTest::mouseClick(screen->printButton, Qt::LeftButton);
    }
};

// The title for the fixture's settings: 115 is written out as 一佰十五, and area 1 appears as 台北市.
const QString title115 = u"台北市一佰十五年度在校生丙級技士技能檢定核照人數統計"_s;

// The sheet's cells from row 1, formulas in place of their values.
QList<QStringList> cellsOf(const XlsxSheet &sheet)
{
    QList<QStringList> out;
    // Sheet rows and columns count from 1 and the lists from 0, so row 4, the first trade, lands
    // at index 3. With three columns taken from each row, a title row reads as its text and two
    // empty strings, just as sheetOf() writes it.
    for (int r = 1; r <= sheet.cells.size(); ++r) {
        QStringList row;
        for (int c = 1; c <= 3; ++c)
            row << (sheet.formula(r, c).isEmpty() ? sheet.text(r, c) : sheet.formula(r, c));
        out << row;
    }
    return out;
}

// Three rows of title, school and headings come first, then the given trade lines, then the total
// row with its formulas.
QList<QStringList> sheetOf(const QString &school, const QList<QStringList> &lines)
{
    QList<QStringList> out{{title115, {}, {}},
                           {u"學校："_s + school, {}, {}},
                           {u"職種名稱"_s, u"報名人數"_s, u"合格人數"_s}};
    out += lines;
    // With two trades out holds 5 rows here, so total is 6 and the formula reads =SUM(B3:B5). The
    // range starts at the heading in row 3, which SUM passes over as text.
    const int total = int(out.size()) + 1;
    const QString b = u"=SUM(B3:B%1)"_s.arg(total - 1), c = u"=SUM(C3:C%1)"_s.arg(total - 1);
    out << QStringList{u"合計人數"_s, b, c};
    return out;
}

} // namespace

// Makes the options type known to Qt's meta-type system, which addColumn() and QFETCH work
// through. The macro belongs at global scope, hence its place after the anonymous namespace.
Q_DECLARE_METATYPE(dorvane::certificates::LiclstOptions)

class TestLiclst : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // QTest runs the private slots as tests in the order declared. A slot ending in _data is no
    // test itself: it fills the table of rows for the test of the same name.
    void screenAsOpened();
    void workbook_data();
    void workbook();
    void sheetsBeyondTheTemplate();
    void yearAndAreaOfTheTitle();
    void nothingToCount_data();
    void nothingToCount();
    void templateChosenByTheUser_data();
    void templateChosenByTheUser();
    void printedReport();
};

void TestLiclst::screenAsOpened()
{
    Fixture f;
    // Replaces the fixture's area 1 before the screen opens, so the check below shows that the
    // value comes from the settings.
    f.app.settings().gvararea = 2;
    liclst *screen = f.open();
    QVERIFY(screen);
    QCOMPARE(screen->windowTitle(), u"各校核照人數統計列印"_s);
    QCOMPARE(screen->yearBox->value(), 115);
    QCOMPARE(screen->areaOption->area(), 2);
    QCOMPARE(screen->senior->choice(), int(Everybody));
    QCOMPARE(screen->schoolBox->text(), QString());
    QCOMPARE(screen->schoolChoice->toolTip(), u"按我來選擇"_s);
    QVERIFY(!screen->excelBox->isChecked());
    QCOMPARE(screen->excelBox->toolTip(), u"輸出至Excel"_s);
    QCOMPARE(screen->printButton->text(), u"列印統計表(&P)"_s);
    QCOMPARE(screen->exitButton->text(), u"離開(&X)"_s);
    QStringList texts;
    // The note is searched for among all labels by its full text, so its place on the screen does
    // not matter.
    for (const QLabel *l : screen->findChildren<QLabel *>())
        texts << l->text();
    QVERIFY(texts.contains(
        u"各校核照人數統計列印的為了通知各受測學校檢定合格人數，並以此數據來向各校收取核照費用，"
        u"使用者可選擇單一學校，或不選學校，則表示列印所有的學校。"_s));
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLiclst::workbook_data()
{
    QTest::addColumn<LiclstOptions>("options");
    QTest::addColumn<QList<QList<QStringList>>>("sheets");
    const QList<QStringList> school01 = {{u"美容"_s, u"2"_s, u"1"_s},
                                         {u"烘焙食品(麵包)"_s, u"3"_s, u"2"_s}};
    const QList<QStringList> school02 = {{u"電腦軟體應用"_s, u"1"_s, u"1"_s}};
    // One o serves all rows: << stores a copy, so later changes leave earlier rows alone. Whatever
    // is not changed carries over to the next row, and after a reset to {} excel has to be set
    // again.
    LiclstOptions o;
    o.excel = true;
    QTest::newRow("every school: a sheet each that has candidates")
        << o
        << QList<QList<QStringList>>{sheetOf(u"市立大安高級工業職業學校"_s, school01),
                                     sheetOf(u"私立開南商工"_s, school02)};
    // The school is given here as code and name run together, in the next row as the bare code.
    o.school = u"02私立開南商工"_s;
    QTest::newRow("one school chosen: one sheet")
        << o << QList<QList<QStringList>>{sheetOf(u"私立開南商工"_s, school02)};
    // An empty list of sheets makes workbook() expect the error message and no file at all.
    o.school = u"03"_s;
    QTest::newRow("a chosen school without candidates") << o << QList<QList<QStringList>>();
    o = {};
    o.excel = true;
    o.senior = SeniorOnly;
    QTest::newRow("1.僅高年級") << o
                                << QList<QList<QStringList>>{
                                       sheetOf(u"市立大安高級工業職業學校"_s,
                                               {{u"美容"_s, u"2"_s, u"1"_s},
                                                {u"烘焙食品(麵包)"_s, u"2"_s, u"1"_s}}),
                                       sheetOf(u"私立開南商工"_s, school02)};
    // Only 0080002 is below the highest grade, so trade 05 loses its line and school 02 its whole
    // sheet; neither is shown with zeros.
    o.senior = NotSenior;
    QTest::newRow("2.非高年級") << o
                                << QList<QList<QStringList>>{
                                       sheetOf(u"市立大安高級工業職業學校"_s,
                                               {{u"烘焙食品(麵包)"_s, u"1"_s, u"1"_s}})};
}

void TestLiclst::workbook()
{
    QFETCH(LiclstOptions, options);
    QFETCH(QList<QList<QStringList>>, sheets);
    Fixture f;
    liclst *screen = f.open();
    QVERIFY(screen);
    f.press(screen, options);
    QVERIFY(f.app.desktop.reports.isEmpty());
    if (sheets.isEmpty()) {
        QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"無任何符合資料，此次作業無效"_s});
        QVERIFY(f.app.desktop.workbooks.isEmpty());
        VERIFY_DESKTOP(f.app.desktop);
        return;
    }
    QCOMPARE(f.app.desktop.messageTexts(), QStringList());
    QCOMPARE(f.app.desktop.workbooks.size(), 1);
    const QString path = f.app.desktop.workbooks.first();
    QVERIFY(path.startsWith(f.app.path(u"output/liclst_"_s)));
    QStringList names;
    for (int i = 1; i <= sheets.size(); ++i)
        names << u"Sheet"_s + QString::number(i);
    // The match is exact: sheets are numbered from 1 without gaps, and no unused sheet may be left
    // in the workbook.
    QCOMPARE(xlsxSheetNames(path), names);
    for (int i = 0; i < sheets.size(); ++i) {
        const XlsxSheet sheet = readXlsxSheet(path, names.at(i));
        QCOMPARE(cellsOf(sheet), sheets.at(i));
        // The total's values are stored with its formulas; a line above it, A to C only.
        const int total = int(sheets.at(i).size());
        int n1 = 0, n2 = 0;
        // Indexes 0 to 2 are title, school and headings, and the last is the total, so the trades
        // run from 3 to total - 2. For all of school 01 that is 3 and 4: n1 = 2 + 3 = 5 and n2 = 1
        // + 2 = 3.
        for (int r = 3; r < total - 1; ++r) {
            n1 += sheets.at(i).at(r).at(1).toInt();
            n2 += sheets.at(i).at(r).at(2).toInt();
        }
        QCOMPARE(sheet.text(total, 2), QString::number(n1));
        QCOMPARE(sheet.text(total, 3), QString::number(n2));
        for (int c = 1; c <= 4; ++c)
            QCOMPARE(sheet.topBorder(total, c), c <= 3);
        QVERIFY(!sheet.topBorder(total - 1, 1));
    }
    VERIFY_DESKTOP(f.app.desktop);
}

// 61 schools of one trade each: Sheet61 comes as a copy of the template's sheet.
void TestLiclst::sheetsBeyondTheTemplate()
{
    // Fixture is not used, as its candidates and school 03 would get in the way. The school table
    // is emptied so that it holds just the 61 schools added below, and the inner block drops sch
    // before addSchool() opens that table again.
    TestApp app;
    addCertificateCodes(app.db());
    {
        auto sch = app.db().open(u"schno"_s);
        sch->zap();
    }
    QList<Candidate> cands;
    for (int s = 1; s <= 61; ++s) {
        // Codes run from 11 to 71 and so stay two digits long. The last school is 學校71, which is
        // therefore expected on Sheet61.
        const QString code = QString::number(s + 10);
        addSchool(app.db(), code, u"學校"_s + code);
        cands.append({u"00800"_s + code, u"08"_s, 1, 1, {}, {}, {}, code});
    }
    auto stu = app.db().open(u"studata1"_s);
    addCandidates(*stu, cands);
    auto *screen = app.open<liclst>(liclstMenu);
    QVERIFY(screen);
    screen->excelBox->setChecked(true);
    QTest::mouseClick(screen->printButton, Qt::LeftButton);
    QCOMPARE(app.desktop.workbooks.size(), 1);
    const QString path = app.desktop.workbooks.first();
    const QStringList names = xlsxSheetNames(path);
    QCOMPARE(names.size(), 61);
    QCOMPARE(names.last(), u"Sheet61"_s);
    const XlsxSheet last = readXlsxSheet(path, u"Sheet61"_s);
    QCOMPARE(last.text(2, 1), u"學校：學校71"_s);
    QCOMPARE(last.text(3, 2), u"報名人數"_s);
    // Equal column widths show that the copied sheet has the layout of the first one and not only
    // its texts.
    QCOMPARE(last.columnWidths.value(1), readXlsxSheet(path, u"Sheet1"_s).columnWidths.value(1));
    VERIFY_DESKTOP(app.desktop);
}

// The title takes the spinner's year and the area chosen on the screen.
void TestLiclst::yearAndAreaOfTheTitle()
{
    Fixture f;
    liclst *screen = f.open();
    QVERIFY(screen);
    screen->yearBox->setFocus();
    QTRY_VERIFY(screen->yearBox->hasFocus());
    // One step up from the fixture's 115 gives 116, 一佰十六 in the title; button 3 of the group
    // selects 花東區.
    QTest::keyClick(screen->yearBox, Qt::Key_Up);
    QTest::mouseClick(screen->areaOption->group()->button(3), Qt::LeftButton);
    screen->excelBox->setFocus();
    QTRY_VERIFY(screen->excelBox->hasFocus());
    QTest::keyClick(screen->excelBox, Qt::Key_Space);
    QVERIFY(screen->excelBox->isChecked());
    // Alt+P is the mnemonic of the print button. Qt animates such a click and releases the button
    // a moment later, so the workbook has to be waited for.
    QTest::keyClick(screen, Qt::Key_P, Qt::AltModifier);
    QTRY_COMPARE(f.app.desktop.workbooks.size(), 1);
    QCOMPARE(readXlsxSheet(f.app.desktop.workbooks.first()).text(1, 1),
             u"花東區一佰十六年度在校生丙級技士技能檢定核照人數統計"_s);
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLiclst::nothingToCount_data()
{
    QTest::addColumn<bool>("excel");
    QTest::newRow("report") << false;
    QTest::newRow("workbook") << true;
}

// Candidates only of codes the tables lack: nothing is counted, nothing is shown.
void TestLiclst::nothingToCount()
{
    QFETCH(bool, excel);
    // Trade 08 is a known code and school 77 is not, so the missing school alone is enough to
    // leave the candidate out.
    Fixture f({{u"0080004"_s, u"08"_s, 1, 1, {}, {}, {}, u"77"_s, 1}});
    liclst *screen = f.open();
    QVERIFY(screen);
    f.press(screen, {{}, 115, 1, Everybody, excel});
    QCOMPARE(f.app.desktop.messageTexts(), QStringList{u"無任何符合資料，此次作業無效"_s});
    QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Critical);
    QVERIFY(f.app.desktop.workbooks.isEmpty());
    QVERIFY(f.app.desktop.reports.isEmpty());
    VERIFY_DESKTOP(f.app.desktop);
}

void TestLiclst::templateChosenByTheUser_data()
{
    QTest::addColumn<QString>("chosen"); // empty: the dialog cancelled
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message"); // %1: the file chosen
    // An empty content stands for a copy of the real template; a non-empty message marks the row
    // that expects an error.
    QTest::newRow("a template elsewhere") << u"mine/liclst.xlt.json"_s << QByteArray() << QString();
    QTest::newRow("cancelled") << QString() << QByteArray() << QString();
    QTest::newRow("a file that is no template")
        << u"mine/broken.xlt.json"_s << QByteArray("{ \"sheets\": ") << u"%1"_s;
}

void TestLiclst::templateChosenByTheUser()
{
    QFETCH(QString, chosen);
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    Fixture f;
    const QString own = f.app.path(u"liclst.xlt.json"_s);
    QDir(f.app.appDir).mkpath(u"mine"_s);
    if (!chosen.isEmpty()) {
        if (content.isEmpty())
            QVERIFY(QFile::copy(own, f.app.path(chosen)));
        else {
            // The block closes the file at its end, so the content is written out before the
            // screen reads it.
            QFile file(f.app.path(chosen));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(content);
        }
    }
    // With the template gone from its usual place the screen has to ask for one. The removal must
    // follow the copy above, and the answer must be queued before the click.
    QVERIFY(QFile::remove(own));
    f.app.desktop.answerFile(chosen.isEmpty() ? QString() : f.app.path(chosen));
    liclst *screen = f.open();
    QVERIFY(screen);
    f.press(screen, {{}, 115, 1, Everybody, true});
    QCOMPARE(f.app.desktop.fileDialogs.size(), 1);
    const auto &dialog = f.app.desktop.fileDialogs.first();
    QCOMPARE(dialog.title, u"開啟"_s);
    QVERIFY2(dialog.filter.contains(u"(*.xlt.json)"_s), qPrintable(dialog.filter));
    // The dialog starts at the full path of the absent template; cleanPath() evens out the
    // notation before the comparison.
    QCOMPARE(QDir::cleanPath(dialog.startDir), own);
    if (!message.isEmpty()) {
        QCOMPARE(f.app.desktop.messages.size(), 1);
        QCOMPARE(f.app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY2(f.app.desktop.lastMessage().text.contains(u"broken.xlt.json"_s),
                 qPrintable(f.app.desktop.lastMessage().text));
        QVERIFY(f.app.desktop.workbooks.isEmpty());
    } else if (chosen.isEmpty()) {
        // Cancelling ends the job quietly, with neither a message nor a workbook.
        QCOMPARE(f.app.desktop.messageTexts(), QStringList());
        QVERIFY(f.app.desktop.workbooks.isEmpty());
    } else {
        QCOMPARE(f.app.desktop.messageTexts(), QStringList());
        QCOMPARE(f.app.desktop.workbooks.size(), 1);
        // Row 4 holds the first trade line, so this shows that the chosen template was filled with
        // data.
        QCOMPARE(readXlsxSheet(f.app.desktop.workbooks.first()).text(4, 1), u"美容"_s);
    }
    VERIFY_DESKTOP(f.app.desktop);
}

// Without "Excel": a page per school, its trades and the school's totals.
void TestLiclst::printedReport()
{
    Fixture f;
    liclst *screen = f.open();
    QVERIFY(screen);
    // Default options leave excel off, which sends the result to the preview.
    f.press(screen, {});
    QCOMPARE(f.app.desktop.messageTexts(), QStringList());
    QVERIFY(f.app.desktop.workbooks.isEmpty());
    QCOMPARE(f.app.desktop.reports.size(), 1);
    const auto &report = f.app.desktop.reports.first();
    QCOMPARE(report.layoutName, u"liclst"_s);
    QCOMPARE(report.dest, ReportDest::Preview);
    const PageModel &pages = *report.pages;
    QCOMPARE(pages.pages.size(), 2);
    const QStringList head{u"代碼"_s, u"職種名稱"_s, u"報名人數"_s, u"合格人數"_s};
    // Texts follow the page from top to bottom: title, school, four headings, four texts per
    // trade, the totals 2 + 3 = 5 and 1 + 2 = 3, and the page number. Unlike the workbook, the
    // report has a column for the trade code.
    const QStringList first =
        QStringList{title115, u"學校：市立大安高級工業職業學校"_s} + head +
        QStringList{u"05"_s, u"美容"_s, u"2"_s,        u"1"_s, u"08"_s, u"烘焙食品(麵包)"_s,
                    u"3"_s,  u"2"_s,    u"合計人數"_s, u"5"_s, u"3"_s,  u"第 1 頁／共 2 頁"_s};
    QCOMPARE(pages.texts(0), first);
    const QStringList second =
        QStringList{title115, u"學校：私立開南商工"_s} + head +
        QStringList{u"11"_s, u"電腦軟體應用"_s,    u"1"_s, u"1"_s, u"合計人數"_s, u"1"_s,
                    u"1"_s,  u"第 2 頁／共 2 頁"_s};
    QCOMPARE(pages.texts(1), second);
    VERIFY_DESKTOP(f.app.desktop);
}

// The moc output is included below because the Q_OBJECT class is defined in this .cpp and not in a
// header.
QTEST_MAIN(TestLiclst)
#include "tst_liclst.moc"
