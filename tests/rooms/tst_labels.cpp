// The label screens "准考證標籤列印視窗", "座位標籤列印視窗" and "答案卡袋列印視窗", opened from
// their menu lines: marks typed, ranges typed, the labels laid out on their sheets, read back
// from the PDF and the QR code read back by a decoder.

#include "common/controls/areaoption.h"
#include "common/controls/marklist.h"
#include "common/output/calibrationdialog.h"
#include "common/output/report.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/anslab.h"
#include "rooms/labels_jobs.h"
#include "rooms/reglab.h"
#include "rooms/sit1.h"
#include "rooms/sitlab.h"
#include "tests/rooms/roomfixture.h"
#include "tests/support/testapp.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTreeView>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::rooms::anslab;
using dorvane::rooms::reglab;
using dorvane::rooms::sitlab;

namespace {

// Menu lines of the three label screens. The two seat table screens, 13 and 14, appear further
// down as plain numbers.
constexpr int reglabLine = 15;
constexpr int sitlabLine = 16;
constexpr int anslabLine = 17;

// Looks for the line whose second column holds the code, makes it current and types the key there.
// The focus must be on the list before the key is sent, as the mark goes to the current line of
// the list.
void markLine(rooms::PrintScreen &screen, const QString &code, const QString &key)
{
    for (int line = 0; line < screen.marks->count(); ++line) {
        if (screen.marks->marks()->index(line, 1).data().toString().trimmed() == code) {
            screen.marks->setCurrentLine(line);
            break;
        }
    }
    screen.marks->list()->setFocus();
    QTest::keyClicks(screen.marks->list(), key);
}

// The admission numbers printed, page by page ("|" between pages), from the QR codes' texts.
QString regnosByPage(const PageModel &model)
{
    QStringList pages;
    for (const Page &page : model.pages) {
        QStringList numbers;
        for (const PageItem &item : page.items) {
            // The QR items alone are counted, one to a label, so a number that is also printed as
            // plain text is not listed twice. A page without labels gives an empty part between
            // the bars.
            if (item.kind == PageItem::Qr)
                numbers << item.text;
        }
        pages << numbers.join(u' ');
    }
    return pages.join(u'|');
}

// Adds a candidate who already has a written-test seat. The two set calls work on the row that
// addStudent has just added, so they have to come after it.
void seat(Table &stu, const QString &regno, const QString &room, int seatNo)
{
    addStudent(stu, regno);
    stu.setStr(u"clano", room);
    stu.setNum(u"setno", seatNo);
}

// Returns what the program wrote to its standard output. A program that cannot be started, or that
// takes longer than 60 seconds, gives a fixed text instead, so the caller's comparison fails and
// shows the reason.
QString run(const QString &program, const QStringList &args)
{
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000))
        return u"(did not finish)"_s;
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Most tests here work a screen inside runModal and look at the results after it has closed: the
// reports recorded by the desktop, and the tables sitlab and anslab that the runs fill. Each test
// builds its own TestApp, so table contents and recorded reports do not carry over.
class tst_Labels : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void reglabRuns_data();
    void reglabRuns();
    void labelsFillColumnsFirst();
    void qrReadBack();
    void sitlabRuns_data();
    void sitlabRuns();
    void sitlabPdfAndRecompute();
    void bagLabels();
    void bagLabelsWithoutRecompute();
    void longRunsTellTheirProgress();
    void calibration_data();
    void calibration();
    void exitClearsTheCandidateFilter_data();
    void exitClearsTheCandidateFilter();
};

void tst_Labels::reglabRuns_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("marked"); // school=key typed on its line
    QTest::addColumn<QString>("held");   // school 01's mark before the screen opens
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("printed"); // "" for no run at all

    // 0010001 lies outside the range. The other three belong to schools 02, 01 and 03, yet they
    // follow each other by number on one sheet: a range run does not start a new sheet for a new
    // school.
    QTest::newRow("range before marks") << u"0010002"_s << u"0020001"_s << u"01=a"_s << u"A"_s
                                        << u"A"_s << u"0010002 0010003 0020001"_s;
    // School 01 holds its mark from the table and 03 gets it by key. School 02 has none, so
    // 0010002 is missing, and the bar shows the new sheet for 03.
    QTest::newRow("marked schools, each from a fresh sheet")
        << QString() << QString() << u"03=a"_s << u"A"_s << u"A"_s << u"0010001 0010003|0020001"_s;
    // A first number without a last one is no range, so the marks decide, and 0010003 is printed
    // although one number alone was typed.
    QTest::newRow("one range box only: the marks")
        << u"0010001"_s << QString() << u"03=b"_s << u"B"_s << u"B"_s
        << u"0010001 0010003|0020001"_s;
    // No school carries Z, so the run ends before any report is made, not with an empty one.
    QTest::newRow("nothing marked: nothing printed")
        << QString() << QString() << u"01=a"_s << u"A"_s << u"Z"_s << QString();
}

void tst_Labels::reglabRuns()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, marked);
    QFETCH(QString, held);
    QFETCH(QString, box);
    QFETCH(QString, printed);
    TestApp app;
    addCodes(app.db());
    auto sch = app.db().open(u"schno"_s);
    // Row 1 of the table is school 01. Its mark is written before the screen opens, so the screen
    // has to pick it up from the table.
    sch->go(1);
    sch->setStr(u"mark", held);
    auto stu = app.db().open(u"studata1"_s);
    // Added in falling number order, so the rising order expected on the sheets cannot come from
    // the order of the rows.
    addStudent(*stu, u"0020001"_s, u"03"_s);
    addStudent(*stu, u"0010003"_s, u"01"_s);
    addStudent(*stu, u"0010002"_s, u"02"_s);
    addStudent(*stu, u"0010001"_s, u"01"_s);
    QVERIFY(app.runModal<reglab>(reglabLine, [&](reglab &s) {
        QCOMPARE(s.windowTitle(), u"准考證標籤列印視窗"_s);
        QVERIFY(s.previewOption->isChecked());
        markLine(s, marked.section(u'=', 0, 0), marked.section(u'=', 1));
        // The box is typed in lower case while the table holds capitals, so the run must find A
        // for a typed a.
        QTest::keyClicks(s.markBox, box.toLower());
        QTest::keyClicks(s.firstBox, first);
        QTest::keyClicks(s.lastBox, last);
        // Counting clicks proves that Alt+P reached the button, even in the case where nothing is
        // printed and no report could show it.
        QSignalSpy pressed(s.printButton, &QPushButton::clicked);
        QTest::keyClick(&s, Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(pressed.count(), 1);
        // After a run the focus is back on the list of marks, ready for the next school.
        QVERIFY(s.marks->list()->hasFocus());
    }));
    if (printed.isEmpty()) {
        QCOMPARE(app.desktop.reports.size(), 0);
        return;
    }
    QCOMPARE(app.desktop.reports.size(), 1);
    QCOMPARE(app.desktop.reports.first().layoutName, u"regno"_s);
    QCOMPARE(app.desktop.reports.first().dest, ReportDest::Preview);
    QCOMPARE(regnosByPage(*app.desktop.reports.first().pages), printed);
    QVERIFY(!stu->hasFilter());
}

void tst_Labels::labelsFillColumnsFirst()
{
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addStudents(*stu, u"0010001"_s, 25);
    QVERIFY(app.runModal<reglab>(reglabLine, [&](reglab &s) {
        // Preview is chosen when the screen opens, so the printer has to be picked for this run.
        s.printerOption->click();
        QTest::keyClicks(s.firstBox, u"0010001"_s);
        QTest::keyClicks(s.lastBox, u"0010025"_s);
        s.printButton->click();
    }));
    QCOMPARE(app.desktop.reports.size(), 1);
    QCOMPARE(app.desktop.reports.first().dest, ReportDest::Printer);
    const PageModel &model = *app.desktop.reports.first().pages;
    // 3 x 8 of 70 x 37 mm: 24 on the first sheet, the 25th on the second.
    QCOMPARE(model.pages.size(), 2);
    QList<QPointF> at;
    for (const PageItem &item : model.pages.first().items) {
        if (item.kind == PageItem::Qr)
            at << item.rect.topLeft();
    }
    QCOMPARE(at.size(), 24);
    // Labels go across the three columns first and then down a row: x steps with i % 3, y with i /
    // 3. For i = 4 that is column 1 of row 1, so x = 50 + 70 = 120 and y = 0.5 + 8 + 37 = 45.5 mm.
    for (int i = 0; i < 24; ++i) {
        QVERIFY(qAbs(at.at(i).x() - (50 + (i % 3) * 70)) < 0.01);
        QVERIFY(qAbs(at.at(i).y() - (0.5 + 8 + (i / 3) * 37)) < 0.01);
    }
    // section from 1 takes everything after the first bar, so this also shows that the second
    // sheet holds nothing but the 25th label.
    QCOMPARE(regnosByPage(model).section(u'|', 1), u"0010025"_s);
    const QStringList texts = model.texts(0);
    QVERIFY(texts.contains(u"考生001"_s));
    QVERIFY(texts.contains(u"市立大安高工"_s));
    QVERIFY(texts.contains(u"電腦軟體應用（全測）"_s));
}

// Draws the sheet as a picture and has a separate decoder read it, which tests the printed pattern
// and not just the text stored in the page model. A missing decoder fails the test; it is not
// skipped.
void tst_Labels::qrReadBack()
{
    const QString zbar = QStandardPaths::findExecutable(u"zbarimg"_s);
    QVERIFY2(!zbar.isEmpty(), "zbarimg (zbar-tools) is installed by scripts/setup");
    TestApp app;
    addCodes(app.db());
    auto stu = app.db().open(u"studata1"_s);
    addStudent(*stu, u"2010357"_s);
    QVERIFY(app.runModal<reglab>(reglabLine, [&](reglab &s) {
        QTest::keyClicks(s.firstBox, u"2010357"_s);
        QTest::keyClicks(s.lastBox, u"2010357"_s);
        s.printButton->click();
    }));
    QCOMPARE(app.desktop.reports.size(), 1);
    const PageModel &model = *app.desktop.reports.first().pages;
    QImage image(2480, 3508, QImage::Format_RGB32); // A4 at 300 dpi
    // 300 dots per inch are 300 / 0.0254 = 11811 per metre. At that density 210 mm make 2480 dots
    // and 297 mm make 3508, the size of the image above.
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    // A new QImage holds undefined pixels, so the background has to be painted before the label is
    // drawn.
    image.fill(Qt::white);
    {
        // The painter lives in its own block so that it has finished with the image before the
        // image is saved.
        QPainter painter(&image);
        paintPage(painter, model, 0);
    }
    const QString png = app.path(u"output/label.png"_s);
    QVERIFY(image.save(png));
    // With --raw the decoder prints the bare content without the name of the code type, and -q
    // keeps its statistics out. One label was printed, so trimming the line end leaves the number
    // alone.
    QCOMPARE(run(zbar, {u"--raw"_s, u"-q"_s, png}).trimmed(), u"2010357"_s);
}

void tst_Labels::sitlabRuns_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("printed"); // "regno room/seat" in order

    // Rooms 1002 and 1003 carry mark K; 1001 none.
    QTest::newRow("marked rooms in room-and-seat order")
        << QString() << QString() << u"K"_s << u"0010004 1002/1,0010003 1002/2,0020001 1003/1"_s;
    // The range brings in the two candidates of the unmarked room 1001 and leaves out 0020001,
    // though room 1003 is marked. Two rooms carry K, yet each of the four is printed once.
    QTest::newRow("a range under the first marked room only")
        << u"0010001"_s << u"0010004"_s << u"K"_s
        << u"0010002 1001/1,0010001 1001/2,0010004 1002/1,0010003 1002/2"_s;
    // The range alone is not enough: with no room marked Q there is nothing to print, though all
    // four numbers exist.
    QTest::newRow("a range and no room marked so")
        << u"0010001"_s << u"0010004"_s << u"Q"_s << QString();
    // An empty box is a choice of its own here. It stands for the rooms without a mark, not for
    // all rooms.
    QTest::newRow("blank box: unmarked rooms")
        << QString() << QString() << QString() << u"0010002 1001/1,0010001 1001/2"_s;
}

void tst_Labels::sitlabRuns()
{
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, box);
    QFETCH(QString, printed);
    TestApp app;
    addCodes(app.db());
    {
        auto rooms = app.db().open(u"claord"_s);
        // Rooms and candidates are added out of order, so the expected order has to come from the
        // run's own sorting.
        addRoom(*rooms, u"10"_s, u"1003"_s, u"0020001"_s, u"0020001"_s);
        addRoom(*rooms, u"10"_s, u"1001"_s, u"0010001"_s, u"0010002"_s);
        addRoom(*rooms, u"10"_s, u"1002"_s, u"0010003"_s, u"0010004"_s, u"K"_s);
    }
    auto stu = app.db().open(u"studata1"_s);
    seat(*stu, u"0020001"_s, u"1003"_s, 1);
    seat(*stu, u"0010001"_s, u"1001"_s, 2);
    seat(*stu, u"0010002"_s, u"1001"_s, 1);
    seat(*stu, u"0010003"_s, u"1002"_s, 2);
    seat(*stu, u"0010004"_s, u"1002"_s, 1);
    QVERIFY(app.runModal<sitlab>(sitlabLine, [&](sitlab &s) {
        QCOMPARE(s.windowTitle(), u"座位標籤列印視窗"_s);
        QVERIFY(!s.previewBox->isChecked());
        QVERIFY(s.recomputeBox->isChecked());
        // Room 1002 has its K from the table, while 1003 gets it here by key, in lower case.
        markLine(s, u"1003"_s, u"k"_s);
        QTest::keyClicks(s.markBox, box);
        QTest::keyClicks(s.firstBox, first);
        QTest::keyClicks(s.lastBox, last);
        QTest::keyClick(&s, Qt::Key_P, Qt::AltModifier);
        // A report is made in every case, even in the one that prints no labels; there the regno
        // run would have made none.
        QTRY_COMPARE(app.desktop.reports.size(), 1);
    }));
    QStringList rows;
    {
        // The run leaves its labels in this table. The block ends the exclusive hold on it as soon
        // as the rows have been read.
        auto labels = app.db().openExclusive(u"sitlab"_s);
        labels->setOrder(u"clanosetno"_s);
        for (int r : labels->select())
            rows << labels->rowAt(r).str(u"regno") + u' ' + labels->rowAt(r).str(u"clano") + u'/' +
                        QString::number(labels->rowAt(r).integer(u"setno"));
    }
    QCOMPARE(rows.join(u','), printed);
    const auto &report = app.desktop.reports.first();
    QCOMPARE(report.layoutName, u"sitlab"_s);
    QCOMPARE(report.dest, ReportDest::Printer);
    QStringList numbers;
    // Page breaks are flattened away, as this test is about order. Leaving out empty parts turns a
    // report without labels into an empty list, which matches an empty expectation.
    for (const QString &n : regnosByPage(*report.pages).split(u'|'))
        numbers += n.split(u' ', Qt::SkipEmptyParts);
    QStringList expected;
    for (const QString &r : printed.split(u',', Qt::SkipEmptyParts))
        expected << r.section(u' ', 0, 0);
    QCOMPARE(numbers, expected);
}

// Prints twice in one visit to the screen, first for mark A and then for B without recomputing.
// The first report is afterwards written as a PDF and its text read back.
void tst_Labels::sitlabPdfAndRecompute()
{
    TestApp app;
    addCodes(app.db());
    {
        auto rooms = app.db().open(u"claord"_s);
        addRoom(*rooms, u"10"_s, u"1001"_s, u"0010001"_s, u"0010002"_s, u"A"_s);
        addRoom(*rooms, u"11"_s, u"1101"_s, u"0010003"_s, u"0010003"_s, u"B"_s);
    }
    auto stu = app.db().open(u"studata1"_s);
    seat(*stu, u"0010001"_s, u"1001"_s, 1);
    stu->setStr(u"p_name", u"王小明"_s);
    seat(*stu, u"0010003"_s, u"1101"_s, 1);
    app.settings().gvaryear = 115;
    app.settings().gvararea = 2;
    QVERIFY(app.runModal<sitlab>(sitlabLine, [&](sitlab &s) {
        // The area option starts from the settings, here 2, and the heading checked at the end
        // names that area.
        QCOMPARE(s.area->area(), 2);
        QTest::keyClicks(s.markBox, u"A"_s);
        s.previewBox->click();
        s.printButton->click();
        // Without "重計" the rows of the last run are printed again, whatever the mark says.
        s.markBox->clear();
        QTest::keyClicks(s.markBox, u"B"_s);
        s.recomputeBox->click();
        s.printButton->click();
    }));
    QCOMPARE(app.desktop.reports.size(), 2);
    QCOMPARE(app.desktop.reports.at(0).dest, ReportDest::Preview);
    // Had the second run worked out its rows afresh for mark B, it would show 0010003, the
    // candidate of room 1101.
    QCOMPARE(regnosByPage(*app.desktop.reports.at(1).pages), u"0010001"_s);

    const QString pdf = app.path(u"output/sitlab.pdf"_s);
    writePdf(pdf, *app.desktop.reports.at(0).pages);
    // The dash makes pdftotext write to standard output, which is what run returns.
    const QString text = run(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    // Year 115 from the settings is written in Chinese numerals, as 一佰十五.
    QVERIFY2(text.contains(u"一佰十五學年度基北區在校生丙級技術士檢定"_s), qPrintable(text));
    // The extracted text has the ideographic space as a plain one.
    QVERIFY2(text.contains(u"試場 1001 座號 1"_s), qPrintable(text));
    QVERIFY(text.contains(u"0010001"_s));
    QVERIFY(text.contains(u"王小明"_s));
    QVERIFY(text.contains(u"市立大安高工"_s));
}

// Follows ranges of rooms into the table anslab, where one row is one bag with space for nine
// ranges, and then onto the printed sheet. The cases are a missing candidate, an unknown trade, a
// tenth range and an unmarked room.
void tst_Labels::bagLabels()
{
    TestApp app;
    addCodes(app.db());
    {
        auto rooms = app.db().open(u"claord"_s);
        // 1001: three ranges, the second's first number has no candidate, the third's trade is
        // not in the trade table. 1101: ten ranges.
        addRoom(*rooms, u"10"_s, u"1001"_s, u"0010001"_s, u"0010002"_s, u"A"_s);
        addRoom(*rooms, u"10"_s, u"1001"_s, u"0020005"_s, u"0020009"_s, u"A"_s);
        addRoom(*rooms, u"10"_s, u"1001"_s, u"0070001"_s, u"0070003"_s, u"A"_s);
        // i % 10 gives last digits 1 to 9 and then 0, so the tenth range added is 0010100, the
        // lowest number. It is later found on the second bag, which shows that ranges fill the
        // bags in the order they were added, not by number.
        for (int i = 1; i <= 10; ++i)
            addRoom(*rooms, u"11"_s, u"1101"_s, u"001010"_s + QString::number(i % 10),
                    u"001010"_s + QString::number(i % 10), u"A"_s);
        // This room has no mark, so it gets no bag; the three bags counted below are one for 1001
        // and two for 1101.
        addRoom(*rooms, u"12"_s, u"1201"_s, u"0010001"_s, u"0010001"_s);
    }
    auto stu = app.db().open(u"studata1"_s);
    addStudents(*stu, u"0010001"_s, 2);
    addStudent(*stu, u"0070001"_s);
    addStudents(*stu, u"0010100"_s, 10);
    QVERIFY(app.runModal<anslab>(anslabLine, [&](anslab &s) {
        QCOMPARE(s.windowTitle(), u"答案卡袋列印視窗"_s);
        QTest::keyClicks(s.markBox, u"a"_s);
        s.areaButton->click();
    }));
    // One row of anslab as the test compares it; a range reads "trade code|trade name|first-last".
    struct Bag
    {
        QString room;
        QStringList ranges;
    };
    QList<Bag> bags;
    {
        auto t = app.db().openExclusive(u"anslab"_s);
        t->setOrder(u"clano"_s);
        for (int r : t->select()) {
            const Row row = t->rowAt(r);
            Bag b{row.str(u"clano"), {}};
            for (int i = 1; i <= 9; ++i) {
                const QString n = QString::number(i);
                // A blank first number means that the place is unused, so a bag with three ranges
                // gives a list of three.
                if (row.isBlank(QString(u"st_no"_s + n)))
                    continue;
                b.ranges << row.str(QString(u"kindno"_s + n)) + u'|' +
                                row.padded(QString(u"kindname"_s + n)).trimmed() + u'|' +
                                row.str(QString(u"st_no"_s + n)) + u'-' +
                                row.str(QString(u"ed_no"_s + n));
            }
            bags << b;
        }
    }
    QCOMPARE(bags.size(), 3);
    QCOMPARE(bags.at(0).room, u"1001"_s);
    // The second range has neither code nor name because no candidate exists for 0020005. The
    // third has a candidate, so the code 07 is known, and the name says that the trade table lacks
    // it.
    QCOMPARE(bags.at(0).ranges,
             (QStringList{u"01|電腦軟體應用|0010001-0010002"_s, u"||0020005-0020009"_s,
                          u"07|查無代碼|0070001-0070003"_s}));
    {
        auto t = app.db().openExclusive(u"anslab"_s);
        // Reads the field untrimmed, since the comparison above cuts the blanks off: the four
        // characters are followed by 4 + 6 = 10 blanks.
        QCOMPARE(t->rowAt(1).padded(u"kindname3"), u"查無代碼    "_s + QString(6, u' '));
    }
    // Ten ranges: nine on the first bag, the tenth on a second bag of the same room.
    QCOMPARE(bags.at(1).room, u"1101"_s);
    QCOMPARE(bags.at(1).ranges.size(), 9);
    QCOMPARE(bags.at(2).room, u"1101"_s);
    QCOMPARE(bags.at(2).ranges, QStringList{u"01|電腦軟體應用|0010100-0010100"_s});

    QCOMPARE(app.desktop.reports.size(), 1);
    const auto &report = app.desktop.reports.first();
    // The area button prints with the layout anslab2, while the room button, used in the next
    // test, gives anslab1.
    QCOMPARE(report.layoutName, u"anslab2"_s);
    QCOMPARE(report.dest, ReportDest::Printer);
    const QStringList texts = report.pages->texts(0);
    QVERIFY(texts.contains(u"市立大安高工"_s));
    QVERIFY(texts.contains(u"市立松山工農"_s));
    QVERIFY(texts.contains(u"0020005 ～ 0020009"_s));
    auto sch = app.db().open(u"schno"_s);
    // The tables are opened again after the run to see that it has not left them in some other
    // order.
    QCOMPARE(sch->order(), u"no"_s);
    auto rooms = app.db().open(u"claord"_s);
    QCOMPARE(rooms->order(), u"uniq"_s);
}

// No candidates are added, because room codes are enough to tell the two runs apart. Both reports
// must show room 1001, and neither may show 1101, although the second was asked for with mark B.
void tst_Labels::bagLabelsWithoutRecompute()
{
    TestApp app;
    addCodes(app.db());
    {
        auto rooms = app.db().open(u"claord"_s);
        addRoom(*rooms, u"10"_s, u"1001"_s, u"0010001"_s, u"0010002"_s, u"A"_s);
        addRoom(*rooms, u"11"_s, u"1101"_s, u"0010003"_s, u"0010004"_s, u"B"_s);
    }
    QVERIFY(app.runModal<anslab>(anslabLine, [&](anslab &s) {
        QVERIFY(!s.previewBox->isChecked());
        QVERIFY(s.recomputeBox->isChecked());
        QTest::keyClicks(s.markBox, u"A"_s);
        s.roomButton->click();
        // Without "重計" the bags of the last run are printed again, whatever the mark says.
        s.markBox->clear();
        QTest::keyClicks(s.markBox, u"B"_s);
        s.recomputeBox->click();
        s.roomButton->click();
    }));
    QCOMPARE(app.desktop.reports.size(), 2);
    for (const auto &report : std::as_const(app.desktop.reports)) {
        QCOMPARE(report.layoutName, u"anslab1"_s);
        const QStringList texts = report.pages->texts(0);
        QVERIFY(texts.contains(u"試場代碼：1001"_s));
        QVERIFY(!texts.contains(u"試場代碼：1101"_s));
    }
}

// The label runs of many candidates or rooms say on the status line how far they are.
void tst_Labels::longRunsTellTheirProgress()
{
    TestApp app;
    addCodes(app.db());
    auto sch = app.db().open(u"schno"_s);
    for (int r : {1, 2}) {
        sch->go(r);
        sch->setStr(u"mark", u"A"_s);
    }
    auto stu = app.db().open(u"studata1"_s);
    addStudents(*stu, u"0010001"_s, 3, u"01"_s);
    addStudents(*stu, u"0020001"_s, 2, u"02"_s);
    {
        auto rooms = app.db().open(u"claord"_s);
        // The rooms have no number ranges, yet each still gets a bag, so the run returns 150.
        for (int i = 1; i <= 150; ++i)
            addRoom(*rooms, u"10"_s, QString::number(1000 + i), {}, {}, u"A"_s);
    }
    QStringList told;
    // Keeps the text and drops the two numbers passed with it, as the text states them too.
    const Progress record = [&](int, int, const QString &text) { told << text; };
    rooms::RegnoLabelOptions tickets;
    tickets.schoolMark = u"A"_s;
    QCOMPARE(
        rooms::printRegnoLabels(app.db(), app.desktop, app.appDir, app.settings(), tickets, record),
        5);
    // Progress is told per school, before its labels are made: 0 at school 01, then 3 at school 02
    // once the three of 01 are done. The final 5 is not told.
    QCOMPARE(told, (QStringList{u"准考證標籤 0 / 5 張"_s, u"准考證標籤 3 / 5 張"_s}));
    told.clear();
    rooms::BagLabelOptions bags;
    bags.roomMark = u"A"_s;
    QCOMPARE(rooms::printBagLabels(app.db(), app.desktop, app.appDir, app.settings(), bags, record),
             150);
    // With 150 rooms there is one text, at 100; the end of the run is not announced.
    QCOMPARE(told, QStringList{u"答案卡袋 100 / 150 間"_s});
    // The screens' status lines are empty again once the labels are out.
    QVERIFY(app.runModal<anslab>(anslabLine, [&](anslab &s) {
        QTest::keyClicks(s.markBox, u"A"_s);
        s.roomButton->click();
        QCOMPARE(s.status->text(), QString());
    }));
    // One report from each direct call and one from the screen.
    QCOMPARE(app.desktop.reports.size(), 3);
}

void tst_Labels::calibration_data()
{
    QTest::addColumn<int>("line");
    QTest::addColumn<int>("seats"); // the seat option chosen first, 0 for none
    QTest::addColumn<QString>("layout");
    // With 0 the seat option is left as it opens, so this row also checks that 45 seats is the
    // starting choice, with layout sit.
    QTest::newRow("學科考場座位表, 45") << 13 << 0 << u"sit"_s;
    QTest::newRow("學科考場座位表, 50") << 13 << 50 << u"sit50"_s;
    QTest::newRow("學科考場座位表, 42") << 13 << 42 << u"sit42"_s;
    QTest::newRow("術科考場座位表") << 14 << 0 << u"sit"_s;
    QTest::newRow("准考證標籤列印") << reglabLine << 0 << u"regno"_s;
    QTest::newRow("座位標籤列印") << sitlabLine << 0 << u"sitlab"_s;
    QTest::newRow("答案卡袋標籤列印") << anslabLine << 0 << u"anslab1"_s;
}

void tst_Labels::calibration()
{
    QFETCH(int, line);
    QFETCH(int, seats);
    QFETCH(QString, layout);
    TestApp app;
    QString seen;
    // The base class is enough to reach the calibration button, so a single body serves all five
    // screens.
    QVERIFY(app.runModal<rooms::PrintScreen>(line, [&](rooms::PrintScreen &s) {
        if (seats > 0)
            static_cast<rooms::sit &>(s).seatGroup->button(seats)->click();
        QCOMPARE(s.calibrateButton->text(), u"印表校正"_s);
        // The dialog opens on top of a screen that is itself modal, so its title is stored in seen
        // and compared once both are closed.
        QVERIFY(TestApp::whileModal<CalibrationDialog>(
            [&] { s.calibrateButton->click(); },
            [&](CalibrationDialog &d) { seen = d.windowTitle(); }));
    }));
    QCOMPARE(seen, u"印表機校正 - "_s + layout);
}

void tst_Labels::exitClearsTheCandidateFilter_data()
{
    QTest::addColumn<int>("line");
    QTest::newRow("學科考場座位表") << 13;
    QTest::newRow("術科考場座位表") << 14;
    QTest::newRow("准考證標籤列印") << reglabLine;
    QTest::newRow("座位標籤列印") << sitlabLine;
    QTest::newRow("答案卡袋標籤列印") << anslabLine;
}

void tst_Labels::exitClearsTheCandidateFilter()
{
    QFETCH(int, line);
    TestApp app;
    auto stu = app.db().open(u"studata1"_s);
    addStudents(*stu, u"0010001"_s, 2);
    // The filter is set by the test and not by the screen, and it hides 0010002. Leaving the
    // screen must clear it all the same.
    stu->setFilter([](const Row &r) { return r.str(u"regno") == u"0010001"; }, u"一位"_s);
    bool closed = false;
    QVERIFY(app.runModal<rooms::PrintScreen>(line, [&](rooms::PrintScreen &s) {
        QCOMPARE(s.exitButton->text(), u"離開(&X)"_s);
        QTest::keyClick(&s, Qt::Key_X, Qt::AltModifier);
        QTRY_VERIFY(!s.isVisible());
        // A failed check returns from the lambda and not from the test, so this flag tells the
        // code outside that the lambda ran to its end.
        closed = true;
    }));
    QVERIFY(closed);
    QVERIFY(!stu->hasFilter());
    // The count was 1 under the filter, so 2 shows that the hidden candidate is back.
    QCOMPARE(stu->count(), 2);
}

QTEST_MAIN(tst_Labels)
#include "tst_labels.moc"
