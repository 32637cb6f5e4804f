/*
 * Checks the way a report travels from a JSON layout to paper. A layout and a row source go
 * through layoutPages into a PageModel, whose texts and rectangles, in millimetres, are compared
 * with values worked out by hand. Further on, the same kind of model is painted, written to PDF,
 * shown in the print preview or handed to a scripted desktop. Calibration is kept in Settings
 * under the layout's name and moves the finished items without changing the texts. The test class
 * has no fields, so no state passes from one test to the next; the tests that open a dialog queue
 * their input before the call that opens it.
 */
#include "common/fonts.h"
#include "common/output/calibrationdialog.h"
#include "common/output/report.h"
#include "common/seam/desktopseam.h"
#include "common/settings.h"

#include "data/database.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "data/table.h"

#include "tests/support/scripteddesktop.h"
#include "tests/support/testapp.h"

#include <QAction>
#include <QApplication>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// The smallest row source layoutPages accepts: one map per row, filled directly by the tests. Rows
// need not hold the same names, as nothing here compares them.
class Rows : public RowSource
{
public:
    QList<QVariantMap> rows;
    int count() const override { return int(rows.size()); }
    QVariant value(int index, const QString &name) const override
    {
        // QVariantMap gives an invalid QVariant for a name it does not hold, which is how a row
        // says that it lacks a field. The index must be below count(), since at() does no wrapping
        // or growing.
        return rows.at(index).value(name);
    }
};

// Rows whose single field n holds the texts "1" to "n", so a printed value tells which row it came
// from. With 0 the loop never runs and the source is empty.
Rows numbered(int n)
{
    Rows r;
    for (int i = 1; i <= n; ++i)
        r.rows.append({{u"n"_s, QString::number(i)}});
    return r;
}

// Parses inline JSON under a made-up path, form/<name>.json. Errors quote that path, so with the
// default name the expected messages speak of form/t.json although no such file is read.
Layout layoutOf(const QString &json, const QString &name = u"t"_s)
{
    return parseLayout(json.toUtf8(), name, u"form/"_s + name + u".json"_s);
}

// Runs f and returns the message of the Error it throws, so that a failure can be compared as a
// plain text. Another type of exception is not caught here. When nothing is thrown the result is a
// fixed phrase, which makes the comparison fail with a readable difference.
QString errorOf(const std::function<void()> &f)
{
    try {
        f();
    } catch (const Error &e) {
        return e.message();
    }
    return u"(no error)"_s;
}

// A 100 x 100 mm page, 10 mm margins: title 10, header 10, footer 10, detail 5 mm a row, so
// 10 rows fit on the first page and 12 on the others.
const QString kPaged = uR"({
  "kind": "report",
  "page": { "size": [100, 100], "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
  "bands": {
    "title":      { "height": 10, "elements": [ { "type": "text", "text": "標題", "x": 0, "y": 0, "w": 80, "h": 10 } ] },
    "pageHeader": { "height": 10, "elements": [ { "type": "text", "text": "表頭", "x": 0, "y": 0, "w": 80, "h": 10 } ] },
    "detail":     { "height": 5,  "elements": [ { "type": "field", "name": "n", "x": 0, "y": 0, "w": 20, "h": 5 } ] },
    "pageFooter": { "height": 10, "elements": [ { "type": "text", "text": "第 {pageNo} 頁／共 {pageCount} 頁", "x": 0, "y": 0, "w": 80, "h": 10 } ] },
    "summary":    { "height": 10, "elements": [ { "type": "text", "text": "合計", "x": 0, "y": 0, "w": 80, "h": 10 } ] }
  }
})"_s;

// Joins the texts of the pages in page order. The result does not show where one page ends, so it
// proves the same texts in the same order, not the same breaks.
QStringList allTexts(const PageModel &m)
{
    QStringList out;
    for (int p = 0; p < m.pages.size(); ++p)
        out += m.texts(p);
    return out;
}

// Reads a PDF back as text through the external pdftotext: -layout keeps the columns side by side
// and "-" sends the text to standard output. A tool that cannot be started, or that runs past 30
// seconds, gives an empty string, and callers take that as having nothing to compare.
QString pdfText(const QString &pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-layout"_s, pdf, u"-"_s});
    if (!p.waitForFinished(30000))
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

// Qt Test runs each private slot as a test, in the order declared here. A slot ending in _data is
// not a test itself: it fills the table that the slot of the same name without the suffix is run
// over, once per row.
class TestReport : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void detailBreaksPages_data();
    void detailBreaksPages();
    void groupHeadersAndFooters();
    void groupOnNewPageRepeatsHeader();
    void labelsFillColumnsThenRows();
    void qrCodes();
    void longTextCutAtCharacter();
    void numberFormats();
    void layoutErrors_data();
    void layoutErrors();
    void unknownFieldNamed();
    void calibrationShiftsItems();
    void calibrationPageShowsCoordinates();
    void tableRowsInOrderUnderFilter();
    void workCursorRows();
    void pdfHoldsTheTexts();
    void printerAndPreview();
    void previewKeepsPdfInOutput();
    void calibrationDialog();
    void fontFamilies();
};

void TestReport::detailBreaksPages_data()
{
    // The column names must match the QFETCH names in detailBreaksPages, and the types must match
    // too, since the lookup happens at run time.
    QTest::addColumn<int>("rows");
    QTest::addColumn<QList<int>>("perPage"); // detail rows on each page
    QTest::addColumn<int>("summaryPage");
    // 10 rows on the first page, seven pages of 12 and a last one of 6: 10 + 84 + 6 = 100. Page
    // indexes count from 0, so the summary on the ninth page is 8.
    QTest::newRow("100 rows") << 100 << QList<int>{10, 12, 12, 12, 12, 12, 12, 12, 6} << 8;
    // Ten rows use up the body of the first page, so the summary needs a second page that holds no
    // detail row but still has its header and footer.
    QTest::newRow("first page exactly full") << 10 << QList<int>{10, 0} << 1;
    QTest::newRow("two full pages") << 22 << QList<int>{10, 12, 0} << 2;
    // The second page has 60 mm for its body under the header. Ten rows take 50 and leave exactly
    // the 10 mm of the summary, so a band that just fits must not be pushed on.
    QTest::newRow("room for the summary") << 20 << QList<int>{10, 10} << 1;
    // Without rows a report still yields one page, with title, header, summary and footer.
    QTest::newRow("no rows") << 0 << QList<int>{0} << 0;
}

void TestReport::detailBreaksPages()
{
    QFETCH(int, rows);
    QFETCH(QList<int>, perPage);
    QFETCH(int, summaryPage);
    const auto model = layoutPages(layoutOf(kPaged), numbered(rows));
    QCOMPARE(model->pages.size(), perPage.size());
    QCOMPARE(model->pageSize, QSizeF(100, 100));
    // The footer of the first page already names the total, so page numbers can only be filled in
    // once the last page is known.
    const QString count = QString::number(perPage.size());
    // Runs on across the pages, so a row that is lost, doubled or out of order at a break shows up
    // as a wrong number on that page.
    int n = 0;
    for (int p = 0; p < perPage.size(); ++p) {
        // The texts are expected in band order: title on the first page only, header, detail rows,
        // summary on its one page, footer last.
        QStringList expected;
        if (p == 0)
            expected << u"標題"_s;
        expected << u"表頭"_s;
        for (int i = 0; i < perPage.at(p); ++i)
            expected << QString::number(++n);
        if (p == summaryPage)
            expected << u"合計"_s;
        expected << u"第 %1 頁／共 "_s.arg(p + 1) + count + u" 頁"_s;
        QCOMPARE(model->texts(p), expected);
        // The footer's top is the page height less the bottom margin and its own height: 100 - 10
        // - 10 = 80. The small tolerance below absorbs floating-point sums of band heights.
        for (const PageItem &item : model->pages.at(p).items) {
            // Nothing of the body runs into the footer; the footer sits on the bottom margin.
            if (item.text.startsWith(u"第 "_s))
                QCOMPARE(item.rect.top(), 80.0);
            else
                QVERIFY2(item.rect.bottom() <= 80.0 + 1e-9, qPrintable(item.text));
        }
    }
    // Guards the data table itself: the perPage counts must add up to the rows put in.
    QCOMPARE(n, rows);
}

// Two nested groups, sch outside and kind inside, of which only sch has a footer. A change of the
// outer value must close and reopen the inner group as well.
void TestReport::groupHeadersAndFooters()
{
    const Layout layout = layoutOf(uR"({
      "kind": "report",
      "groups": [
        { "field": "sch", "header": { "height": 5, "elements": [ { "type": "text", "text": "學校 {sch}", "x": 0, "y": 0, "w": 50, "h": 5 } ] },
                          "footer": { "height": 5, "elements": [ { "type": "text", "text": "小計 {sch}", "x": 0, "y": 0, "w": 50, "h": 5 } ] } },
        { "field": "kind", "header": { "height": 5, "elements": [ { "type": "text", "text": "職種 {kind}", "x": 0, "y": 0, "w": 50, "h": 5 } ] } }
      ],
      "bands": { "detail": { "height": 5, "elements": [ { "type": "field", "name": "n", "x": 0, "y": 0, "w": 20, "h": 5 } ] },
                 "summary": { "height": 5, "elements": [ { "type": "text", "text": "總計", "x": 0, "y": 0, "w": 20, "h": 5 } ] } }
    })"_s);
    Rows rows;
    // The step from r3 to r4 is the telling one: sch goes from A to B while kind stays 2. The kind
    // header is still expected again under school B, because the inner group starts afresh with
    // the outer one.
    rows.rows = {{{u"sch"_s, u"A"_s}, {u"kind"_s, u"1"_s}, {u"n"_s, u"r1"_s}},
                 {{u"sch"_s, u"A"_s}, {u"kind"_s, u"1"_s}, {u"n"_s, u"r2"_s}},
                 {{u"sch"_s, u"A"_s}, {u"kind"_s, u"2"_s}, {u"n"_s, u"r3"_s}},
                 {{u"sch"_s, u"B"_s}, {u"kind"_s, u"2"_s}, {u"n"_s, u"r4"_s}}};
    const auto model = layoutPages(layout, rows);
    QCOMPARE(model->pages.size(), 1);
    // The footer of A comes before the header of B, and the last group's footer before the
    // summary, so footers are also due at the end of the data and not only at a change of value.
    QCOMPARE(model->texts(0),
             (QStringList{u"學校 A"_s, u"職種 1"_s, u"r1"_s, u"r2"_s, u"職種 2"_s, u"r3"_s,
                          u"小計 A"_s, u"學校 B"_s, u"職種 2"_s, u"r4"_s, u"小計 B"_s, u"總計"_s}));
    // Bands follow each other down the page.
    const QList<PageItem> &items = model->pages.at(0).items;
    // Each band in this layout is 5 mm high with one element at its top, so neighbouring items
    // must lie exactly 5 mm apart, with no gap where a group changes.
    for (int i = 1; i < items.size(); ++i)
        QCOMPARE(items.at(i).rect.top(), items.at(i - 1).rect.top() + 5);
}

// Covers both ways a group header can land on a new page: repeated because its group runs over the
// break, and printed for the first time there.
void TestReport::groupOnNewPageRepeatsHeader()
{
    // 50 mm of body: a header and 9 rows fit on a page.
    const Layout layout = layoutOf(uR"({
      "kind": "report",
      "page": { "size": [100, 70], "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
      "groups": [ { "field": "sch", "newPage": true, "repeatHeader": true,
                    "header": { "height": 5, "elements": [ { "type": "text", "text": "學校 {sch}", "x": 0, "y": 0, "w": 50, "h": 5 } ] } } ],
      "bands": { "detail": { "height": 5, "elements": [ { "type": "field", "name": "n", "x": 0, "y": 0, "w": 20, "h": 5 } ] } }
    })"_s);
    Rows rows;
    // A page takes the header and nine rows, so school A fills the first page with rows 1 to 9 and
    // carries 10 to 12 over. Row 13 belongs to B and opens a third page, although the second has
    // room left.
    for (int i = 1; i <= 12; ++i)
        rows.rows.append({{u"sch"_s, u"A"_s}, {u"n"_s, QString::number(i)}});
    rows.rows.append({{u"sch"_s, u"B"_s}, {u"n"_s, u"13"_s}});
    const auto model = layoutPages(layout, rows);
    QCOMPARE(model->pages.size(), 3);
    QCOMPARE(model->texts(0).first(), u"學校 A"_s);
    // One header and nine rows.
    QCOMPARE(model->texts(0).size(), 10);
    QCOMPARE(model->texts(1), (QStringList{u"學校 A"_s, u"10"_s, u"11"_s, u"12"_s}));
    QCOMPARE(model->texts(2), (QStringList{u"學校 B"_s, u"13"_s}));
    // The new group starts right at the 10 mm top margin; no empty band is left above it.
    QCOMPARE(model->pages.at(2).items.first().rect.top(), 10.0);

    // Without a page of its own, a group whose header falls to the next page heads it once.
    const Layout running = layoutOf(uR"({
      "kind": "report",
      "page": { "size": [100, 70], "margins": { "left": 10, "top": 10, "right": 10, "bottom": 10 } },
      "groups": [ { "field": "sch", "repeatHeader": true,
                    "header": { "height": 5, "elements": [ { "type": "text", "text": "學校 {sch}", "x": 0, "y": 0, "w": 50, "h": 5 } ] },
                    "footer": { "height": 5, "elements": [ { "type": "text", "text": "小計 {sch}", "x": 0, "y": 0, "w": 50, "h": 5 } ] } } ],
      "bands": { "detail": { "height": 5, "elements": [ { "type": "field", "name": "n", "x": 0, "y": 0, "w": 20, "h": 5 } ] } }
    })"_s);
    Rows nine;
    // Header, eight rows and footer make 10 bands of 5 mm, the whole 50 mm. The header of B is
    // then the first thing that does not fit, just where repeating it and printing it could both
    // happen.
    for (int i = 1; i <= 8; ++i)
        nine.rows.append({{u"sch"_s, u"A"_s}, {u"n"_s, QString::number(i)}});
    nine.rows.append({{u"sch"_s, u"B"_s}, {u"n"_s, u"9"_s}});
    const auto flowing = layoutPages(running, nine);
    QCOMPARE(flowing->pages.size(), 2);
    QCOMPARE(flowing->texts(0).first(), u"學校 A"_s);
    QCOMPARE(flowing->texts(0).last(), u"小計 A"_s); // header, 8 rows and the footer: full
    // A single header for B: the break came before the group began, so repeatHeader has nothing to
    // repeat.
    QCOMPARE(flowing->texts(1), (QStringList{u"學校 B"_s, u"9"_s, u"小計 B"_s}));
}

// Labels run across the columns first and then down the rows. A sheet holds 3 x 2 = 6 of them, so
// the seventh opens a second sheet.
void TestReport::labelsFillColumnsThenRows()
{
    const Layout layout = layoutOf(uR"({
      "kind": "label",
      "page": { "size": "A4", "margins": { "left": 10, "top": 15, "right": 0, "bottom": 0 } },
      "label": { "width": 60, "height": 30, "columns": 3, "rows": 2, "gapX": 5, "gapY": 3,
                 "elements": [ { "type": "field", "name": "n", "x": 2, "y": 1, "w": 40, "h": 6 },
                               { "type": "text", "text": "准考證", "x": 2, "y": 10, "w": 40, "h": 6 } ] }
    })"_s);
    const auto model = layoutPages(layout, numbered(7));
    QCOMPARE(model->pages.size(), 2);
    QCOMPARE(model->texts(1), (QStringList{u"7"_s, u"准考證"_s}));
    for (int k = 0; k < 7; ++k) {
        // Each label yields two items, the number and the fixed text, so the number of label k is
        // at twice its slot on the sheet.
        const PageItem &item = model->pages.at(k / 6).items.at((k % 6) * 2);
        QCOMPARE(item.text, QString::number(k + 1));
        const int slot = k % 6;
        // The pitch is size plus gap: 60 + 5 = 65 mm across and 30 + 3 = 33 mm down. For k = 4 the
        // slot is column 1, row 1, and the item starts at 10 + 65 + 2 = 77 mm and 15 + 33 + 1 = 49
        // mm.
        QCOMPARE(item.rect.topLeft(), QPointF(10 + (slot % 3) * 65 + 2, 15 + (slot / 3) * 33 + 1));
    }
}

// Follows a QR element through its three stages: the item in the page model, the module matrix and
// the painted pixels.
void TestReport::qrCodes()
{
    const Layout layout = layoutOf(uR"({
      "kind": "label",
      "page": { "size": "A4", "margins": { "left": 10, "top": 10, "right": 0, "bottom": 0 } },
      "label": { "width": 60, "height": 30, "columns": 2, "rows": 2,
                 "elements": [ { "type": "qr", "name": "n", "x": 30, "y": 2, "w": 20, "h": 14 } ] }
    })"_s);
    Rows rows;
    // The trailing blank must be gone from the item's text, or the code would hold a character
    // that is not part of the number.
    rows.rows.append({{u"n"_s, u"0010001 "_s}});
    // A row without a value still yields an item, so the count below is 2; painting is what has to
    // leave it out.
    rows.rows.append({{u"n"_s, QString()}});
    const auto model = layoutPages(layout, rows, Calibration{1, 2, 100});
    const QList<PageItem> &items = model->pages.first().items;
    QCOMPARE(items.size(), 2);
    QCOMPARE(items.first().kind, PageItem::Qr);
    QCOMPARE(items.first().text, u"0010001"_s);
    // The largest square the box holds, placed by the calibration.
    QCOMPARE(items.first().rect, QRectF(10 + 30 + 1, 10 + 2 + 2, 14, 14));
    // A code is no text of the page.
    QCOMPARE(model->texts(0), QStringList{});

    int side = 0;
    // The modules come row by row, side to a row, so module (row, column) is at row * side +
    // column.
    const QList<bool> modules = qrModules(u"0010001"_s, &side);
    QCOMPARE(side, 21); // version 1
    QCOMPARE(modules.size(), 21 * 21);
    // The finder pattern's corner, dark; the module inside its white ring, light.
    QVERIFY(modules.at(0));
    QVERIFY(!modules.at(1 * 21 + 1));
    // No value gives a side of 0, the sign that there is nothing to draw.
    qrModules(QString(), &side);
    QCOMPARE(side, 0);

    // Painted: dark squares inside the code's square, nothing beside it; an empty value paints
    // nothing.
    QImage image(2480, 3508, QImage::Format_RGB32);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    image.fill(Qt::white);
    {
        // The inner block ends the painter before the pixels are read.
        QPainter painter(&image);
        paintPage(painter, *model, 0);
    }
    const double px = 300 / 25.4;
    // Counts the dark pixels in a rectangle given in millimetres. QRect's bottom() and right() are
    // the last pixel inside, so the loops include them.
    auto darkIn = [&](const QRectF &mm) {
        int n = 0;
        const QRect r(int(mm.x() * px), int(mm.y() * px), int(mm.width() * px),
                      int(mm.height() * px));
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    // The 14 mm square is about 165 pixels wide, some 27,000 pixels in all. The bound of 1000 only
    // asks that a code was drawn, not which one.
    QVERIFY(darkIn(items.first().rect) > 1000);
    // 20 mm to the right lies the strip from 61 to 75 mm, between the first code and the place of
    // the second, which would start at 101 mm.
    QCOMPARE(darkIn(items.first().rect.translated(20, 0)), 0);
    QCOMPARE(darkIn(items.at(1).rect), 0);
    QCOMPARE(errorOf([] {
                 layoutOf(uR"({"kind": "label", "label": {"width": 10, "height": 10,
                     "elements": [ { "type": "qr", "x": 0, "y": 0, "w": 5, "h": 5 } ] } })"_s);
             }),
             u"報表定義 form/t.json 格式錯誤：label的第 1 個元素缺少 name"_s);
}

// A text too wide for its element is cut at a whole character: as long as fits the width, but
// never splitting a surrogate pair or parting an accent from its letter.
void TestReport::longTextCutAtCharacter()
{
    const QString longName = u"台北市立松山高級工農職業學校附設進修學校"_s;
    const QString json = uR"({ "kind": "report", "font": { "family": "print", "size": 12 },
      "bands": { "detail": { "height": 6, "elements": [ { "type": "field", "name": "n", "x": 0, "y": 0, "w": %1, "h": 6 } ] } } })"_s;
    // An independent measure: the print font at its point size on the screen.
    QFont font(printFontFamily());
    font.setPointSizeF(12);
    const QFontMetricsF fm(font);
    // Font metrics on the screen count in logical pixels, so the screen's resolution turns them
    // into millimetres.
    const double mmPerPixel = 25.4 / qApp->primaryScreen()->logicalDotsPerInchX();
    // At 12 points a Chinese character is about 4.2 mm wide. 5 mm therefore holds about one, the
    // middle widths cut at various places, and 200 mm holds all 20 characters, about 85 mm.
    for (int widthMm : {5, 12, 20, 33, 47, 200}) {
        Rows rows;
        rows.rows.append({{u"n"_s, longName}});
        rows.rows.append({{u"n"_s, u"𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋𠀋"_s}}); // outside the BMP
        // Each visible letter is two code units, e and a combining accent, so a correct cut has an
        // even length here as well.
        rows.rows.append({{u"n"_s, u"e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301e\u0301"_s}});
        const auto model = layoutPages(layoutOf(json.arg(widthMm)), rows);
        const QStringList texts = model->texts(0);
        const QString cut = texts.at(0);
        QVERIFY(longName.startsWith(cut));
        const double w = fm.horizontalAdvance(cut) * mmPerPixel;
        // Half a millimetre of slack either way allows for the rounding of screen metrics against
        // the layout's own measuring.
        QVERIFY2(w <= widthMm + 0.5, qPrintable(u"%1 mm: %2"_s.arg(widthMm).arg(cut)));
        if (cut.size() < longName.size()) {
            // One more character must no longer fit; without this check, cutting far too early
            // would pass as well.
            const double more = fm.horizontalAdvance(longName.left(cut.size() + 1)) * mmPerPixel;
            QVERIFY2(more > widthMm - 0.5, qPrintable(u"%1 mm: %2"_s.arg(widthMm).arg(cut)));
        } else {
            QCOMPARE(widthMm, 200);
        }
        QCOMPARE(texts.at(1).size() % 2, 0); // never half of a surrogate pair
        // At 5 mm even one of these wide characters may not fit, so an empty text is accepted only
        // there.
        QVERIFY(!texts.at(1).isEmpty() || widthMm < 6);
        QCOMPARE(texts.at(2).size() % 2, 0); // an accent stays with its letter
    }
}

// The same value is printed twice, once with decimals and width and once plain, to show what the
// two options change; a date and the {today} placeholder stand beside them.
void TestReport::numberFormats()
{
    const Layout layout = layoutOf(uR"({ "kind": "report",
      "bands": { "detail": { "height": 6, "elements": [
        { "type": "field", "name": "v", "x": 0, "y": 0, "w": 30, "h": 6, "decimals": 1, "width": 6 },
        { "type": "field", "name": "v", "x": 30, "y": 0, "w": 30, "h": 6 },
        { "type": "field", "name": "d", "x": 60, "y": 0, "w": 30, "h": 6 },
        { "type": "text", "text": "{today}", "x": 90, "y": 0, "w": 30, "h": 6 } ] } } })"_s);
    Rows rows;
    // 87.25 is an exact binary tie at one decimal, so the expected 87.3 fixes rounding upwards
    // where round-half-to-even would give 87.2. Width 6 then puts two blanks before the four
    // characters.
    rows.rows.append({{u"v"_s, 87.25}, {u"d"_s, QDate(2026, 6, 1)}});
    rows.rows.append({{u"v"_s, 60.0}, {u"d"_s, QDate(2003, 1, 1)}});
    const auto model = layoutPages(layout, rows);
    const QString today = RocDate::format(QDate::currentDate());
    // Without decimals a number keeps only the digits it has: 87.25 stays and 60.0 becomes 60.
    // Dates are in ROC years, the Gregorian year less 1911: 2026 gives 115, and 2003 gives 92
    // without padding.
    QCOMPARE(model->texts(0), (QStringList{u"  87.3"_s, u"87.25"_s, u"115/06/01"_s, today,
                                           u"  60.0"_s, u"60"_s, u"92/01/01"_s, today}));
}

void TestReport::layoutErrors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("message");
    // Empty content means that layoutErrors writes no file at all, not an empty one.
    QTest::newRow("missing") << QByteArray() << u"找不到報表定義 form/reg1.json"_s;
    // The message ends at the colon because the parser's own words follow it; the test therefore
    // compares only the beginning.
    QTest::newRow("not json") << QByteArray("{ kind: ") << u"報表定義 form/reg1.json 格式錯誤："_s;
    QTest::newRow("unknown kind")
        << QByteArray(R"({ "kind": "chart" })")
        << u"報表定義 form/reg1.json 格式錯誤：kind 只能是 report 或 label"_s;
    QTest::newRow("element without size")
        << QByteArray(
               R"({ "kind": "report", "bands": { "detail": { "height": 5, "elements": [ { "type": "text", "text": "x", "x": 0, "y": 0 } ] } } })")
        << u"報表定義 form/reg1.json 格式錯誤：detail的第 1 個元素缺少 w"_s;
    // Three labels of 80 mm need 240 mm across, more than the sheet has. The layout is refused on
    // loading, before any row is seen.
    QTest::newRow("labels beyond the sheet")
        << QByteArray(
               R"({ "kind": "label", "label": { "width": 80, "height": 30, "columns": 3 } })")
        << u"報表定義 form/reg1.json 格式錯誤：標籤的欄列排不進紙張"_s;
}

void TestReport::layoutErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, message);
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkpath(u"form"_s));
    if (!content.isEmpty()) {
        // The file object lives only inside this block, so its buffer is written and the file
        // closed before loadLayout opens it.
        QFile f(dir.filePath(u"form/reg1.json"_s));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
    }
    try {
        loadLayout(dir.path(), u"reg1"_s);
        QFAIL("no error");
    } catch (const Error &e) {
        // A layout that is not there and one that cannot be used carry different codes, so a
        // caller can tell them apart without reading the message.
        QCOMPARE(e.code(), content.isEmpty() ? Error::Missing : Error::Malformed);
        QVERIFY2(e.message().startsWith(message), qPrintable(e.message()));
        if (content.isEmpty())
            QCOMPARE(e.message(), message);
    }
}

void TestReport::unknownFieldNamed()
{
    QCOMPARE(errorOf([] {
                 // A copy of the shared layout is changed, as replace() edits in place and kPaged
                 // is const. The quotes in the search text keep "name" and other keys untouched.
                 layoutPages(layoutOf(QString(kPaged).replace(u"\"n\""_s, u"\"p_xyz\""_s)),
                             numbered(3));
             }),
             u"報表定義 form/t.json 的欄位 p_xyz 在資料中沒有"_s);
}

// Takes a calibration through the settings file and then onto a page. The file is written and read
// by two separate Settings objects, so the values compared are those from disk.
void TestReport::calibrationShiftsItems()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(u"dorvane"_s);
    {
        Settings s(file);
        setCalibration(s, u"sitlab"_s, Calibration{5, -3, 110});
        s.save();
    }
    Settings settings(file);
    QVERIFY(settings.load());
    // The stored form is one line under s_cal_ and the layout's name: across, down and scale in
    // percent, one decimal each, separated by commas.
    QCOMPARE(settings.text(u"s_cal_sitlab"_s), u"5.0,-3.0,110.0"_s);
    const Calibration cal = calibration(settings, u"sitlab"_s);
    QCOMPARE(cal.dx, 5.0);
    QCOMPARE(cal.dy, -3.0);
    QCOMPARE(cal.scale, 110.0);
    // A layout that was never calibrated gets the identity, not the values of another layout.
    QVERIFY(calibration(settings, u"other"_s).isIdentity());

    const Layout layout = layoutOf(kPaged);
    const auto plain = layoutPages(layout, numbered(3));
    const auto shifted = layoutPages(layout, numbered(3), cal);
    // Rows are broken into pages by the uncalibrated sizes, so a scale of 110 percent must not
    // change which texts are printed.
    QCOMPARE(allTexts(*shifted), allTexts(*plain));
    const QList<PageItem> &a = plain->pages.at(0).items;
    const QList<PageItem> &b = shifted->pages.at(0).items;
    for (int i = 0; i < a.size(); ++i) {
        // Scaling comes first and the shift after it, so the shift is not scaled itself. An item
        // at 10, 10 goes to 10 * 1.1 + 5 = 16 across and 10 * 1.1 - 3 = 8 down; sizes and type
        // only take the factor.
        QVERIFY(qAbs(b.at(i).rect.x() - (a.at(i).rect.x() * 1.1 + 5)) < 1e-9);
        QVERIFY(qAbs(b.at(i).rect.y() - (a.at(i).rect.y() * 1.1 - 3)) < 1e-9);
        QVERIFY(qAbs(b.at(i).rect.width() - a.at(i).rect.width() * 1.1) < 1e-9);
        QVERIFY(qAbs(b.at(i).pointSize - a.at(i).pointSize * 1.1) < 1e-9);
    }
}

// The calibration page prints crosses labelled with their nominal coordinates, while the crosses
// themselves are drawn at the calibrated place; a ruler on the paper then shows what is still off.
void TestReport::calibrationPageShowsCoordinates()
{
    const Layout layout = layoutOf(uR"({ "kind": "label", "page": { "size": "A4" },
      "label": { "width": 60, "height": 30, "columns": 3, "rows": 8, "elements": [] } })"_s,
                                   u"sitlab"_s);
    const PageModel page = calibrationPage(layout, Calibration{2, 1, 100});
    QCOMPARE(page.pages.size(), 1);
    const QStringList texts = page.texts(0);
    QVERIFY(texts.contains(u"(30, 30) mm"_s));
    QVERIFY(texts.contains(u"(180, 267) mm"_s));
    // The middle of an A4 sheet is 148.5 mm down, so either rounding is accepted.
    QVERIFY(texts.contains(u"(105, 149) mm"_s) || texts.contains(u"(105, 148) mm"_s));
    QVERIFY(texts.contains(u"印表機校正頁：sitlab"_s));
    QVERIFY(texts.contains(u"左右位移 2.0 mm，上下位移 1.0 mm，縮放 100.0%"_s));
    // The horizontal arm of the first cross, moved by the calibration.
    bool found = false;
    int lines = 0;
    for (const PageItem &item : page.pages.at(0).items) {
        if (item.kind != PageItem::Line)
            continue;
        ++lines;
        // The cross at (30, 30) moves by 2 and 1 mm to (32, 31). Its horizontal arm reaches 5 mm
        // to each side, from 27 to 37.
        if (item.rect.topLeft() == QPointF(27, 31) && item.rect.bottomRight() == QPointF(37, 31))
            found = true;
    }
    QVERIFY(found);
    // 4 for the frame, 2 for each of 5 crosses and 4 for each of the 3 x 8 labels: 110 lines.
    QCOMPARE(lines, 4 + 5 * 2 + 24 * 4); // frame, crosses, label outlines
}

// Runs a real table through layoutReport and printReport, which read the layout from the
// application folder and the calibration from the settings. The table's current order and filter
// decide which rows are printed and in what sequence.
void TestReport::tableRowsInOrderUnderFilter()
{
    TestApp app;
    QVERIFY(app.isValid());
    TableDef def;
    def.name = u"rep"_s;
    def.fields = {{u"regno"_s, 'C', 8, 0},
                  {u"p_name"_s, 'C', 12, 0},
                  {u"p_sco1"_s, 'N', 5, 1},
                  {u"birth"_s, 'D', 8, 0}};
    def.tags = {{u"name"_s, {u"p_name"_s}, false}};
    auto table = Table::create(app.path(u"rep.dbf"_s), def);
    // Added out of order on purpose, so that neither the order of adding nor that of the numbers
    // could pass for the order by name.
    const QList<std::tuple<QString, QString, double>> rows = {
        {u"10100003"_s, u"陳"_s, 71.5}, {u"10100001"_s, u"王"_s, 60}, {u"10100002"_s, u"李"_s, 88}};
    for (const auto &[regno, name, score] : rows) {
        table->appendBlank();
        table->setStr(u"regno"_s, regno);
        table->setStr(u"p_name"_s, name);
        table->setNum(u"p_sco1"_s, score);
        table->setDate(u"birth"_s, QDate(2009, 3, 4));
    }
    table->setOrder(u"name"_s); // Big5 order: 王 李 陳
    // Drops 李 with 88 points; 王 with 60 and 陳 with 71.5 remain.
    table->setFilter([](const Row &r) { return r.num(u"p_sco1"_s) < 80; });

    QVERIFY(QDir(app.appDir).mkpath(u"form"_s));
    QFile f(app.path(u"form/rep.json"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({ "kind": "report",
      "bands": { "title": { "height": 8, "elements": [ { "type": "field", "name": "area", "x": 0, "y": 0, "w": 40, "h": 8 } ] },
                 "detail": { "height": 6, "elements": [
        { "type": "field", "name": "regno", "x": 0, "y": 0, "w": 30, "h": 6 },
        { "type": "field", "name": "p_name", "x": 30, "y": 0, "w": 30, "h": 6 },
        { "type": "field", "name": "p_sco1", "x": 60, "y": 0, "w": 20, "h": 6, "decimals": 1 },
        { "type": "field", "name": "birth", "x": 80, "y": 0, "w": 20, "h": 6 } ] } } })");
    // Closing writes out the buffered text; until then the layout reader could find an incomplete
    // file.
    f.close();
    // Named values are asked for each element by name. An invalid QVariant means "not mine" and
    // lets the table's own field answer, as for regno, p_sco1 and birth.
    const NamedValues values = [](const QString &name, const Row &row) -> QVariant {
        if (name == u"area")
            return u"台北市"_s;
        if (name == u"p_name") // a named value goes before the field of that name
            return QString(row.str(u"p_name"_s) + u"君"_s);
        return {};
    };
    setCalibration(app.settings(), u"rep"_s, Calibration{1, 2, 100});
    const auto model = layoutReport(app.appDir, app.settings(), u"rep"_s, *table, values);
    QCOMPARE(model->texts(0),
             (QStringList{u"台北市"_s, u"10100001"_s, u"王君"_s, u"60.0"_s, u"98/03/04"_s,
                          u"10100003"_s, u"陳君"_s, u"71.5"_s, u"98/03/04"_s}));
    // The layout names no margins and the title's field sits at 0, 0, so the 10 mm default plus
    // the shift of 1 and 2 mm gives 11 and 12.
    QCOMPARE(model->pages.at(0).items.at(0).rect.topLeft(), QPointF(11, 12));

    printReport(app.desktop, app.appDir, app.settings(), u"rep"_s, *table, values,
                ReportDest::Printer);
    QCOMPARE(app.desktop.reports.size(), 1);
    QCOMPARE(app.desktop.reports.at(0).layoutName, u"rep"_s);
    QCOMPARE(app.desktop.reports.at(0).dest, ReportDest::Printer);
    // printReport must hand over the same page as layoutReport builds, filter, named values and
    // calibration included.
    QCOMPARE(app.desktop.reports.at(0).pages->texts(0), model->texts(0));
    QCOMPARE(errorOf([&] {
                 printReport(app.desktop, app.appDir, app.settings(), u"nosuch"_s, *table, values,
                             ReportDest::Preview);
             }),
             u"找不到報表定義 form/nosuch.json"_s);
}

// A screen's work cursor goes through a layout as a table does: its rows in the order they
// were added, a row's own value before the one every row shares, the calibration applied and
// the pages handed to the desktop.
void TestReport::workCursorRows()
{
    TestApp app;
    QVERIFY(app.isValid());
    QVERIFY(QDir(app.appDir).mkpath(u"form"_s));
    QFile f(app.path(u"form/cur.json"_s));
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(R"({ "kind": "report",
      "bands": { "pageHeader": { "height": 8, "elements": [ { "type": "field", "name": "school", "x": 0, "y": 0, "w": 40, "h": 8 } ] },
                 "detail": { "height": 6, "elements": [
        { "type": "field", "name": "name1", "x": 0, "y": 0, "w": 30, "h": 6 },
        { "type": "field", "name": "name2", "x": 30, "y": 0, "w": 30, "h": 6, "optional": true },
        { "type": "field", "name": "note", "x": 60, "y": 0, "w": 30, "h": 6 } ] } } })");
    f.close();
    CursorRows lines;
    lines.setShared({{u"school"_s, u"01市立高工"_s}, {u"note"_s, u"共同"_s}});
    // The first row has no note and takes the shared one; the second has its own note and lacks
    // name2, which the layout marks as optional.
    lines.append({{u"name1"_s, u"王小明"_s}, {u"name2"_s, u"李大華"_s}});
    lines.append({{u"name1"_s, u"陳一"_s}, {u"note"_s, u"本行"_s}});
    QCOMPARE(lines.count(), 2);
    QVERIFY(!lines.value(1, u"name2"_s).isValid());

    setCalibration(app.settings(), u"cur"_s, Calibration{2, 3, 100});
    printReport(app.desktop, app.appDir, app.settings(), u"cur"_s, lines, ReportDest::Preview);
    QCOMPARE(app.desktop.reports.size(), 1);
    const ScriptedDesktop::Report &report = app.desktop.reports.at(0);
    QCOMPARE(report.layoutName, u"cur"_s);
    QCOMPARE(report.dest, ReportDest::Preview);
    // The suggested PDF is named after the layout and lies in the application folder's output
    // folder, also when the destination is the preview.
    QCOMPARE(report.pdfPath, app.path(u"output/cur.pdf"_s));
    // The empty text is the missing name2 of the second row: an optional field keeps its place in
    // the list instead of raising an error.
    QCOMPARE(report.pages->texts(0), (QStringList{u"01市立高工"_s, u"王小明"_s, u"李大華"_s,
                                                  u"共同"_s, u"陳一"_s, QString(), u"本行"_s}));
    QCOMPARE(report.pages->pages.at(0).items.at(0).rect.topLeft(), QPointF(12, 13));

    // A name neither the row nor the shared values hold, where the layout needs it.
    CursorRows bare;
    // Has name1 but no shared values, so the page header finds no school, and that field is not
    // optional.
    bare.append({{u"name1"_s, u"王小明"_s}});
    QCOMPARE(errorOf([&] { layoutReport(app.appDir, app.settings(), u"cur"_s, bare); }),
             u"報表定義 form/cur.json 的欄位 school 在資料中沒有"_s);
    // No rows: the page still has its header.
    CursorRows none;
    // The shared values alone must be enough for the page header, as there is no row to take them
    // from.
    none.setShared(lines.shared());
    const auto empty = layoutReport(app.appDir, app.settings(), u"cur"_s, none);
    QCOMPARE(empty->pages.size(), 1);
}

// Uses the list layout of the build, and reads the written PDF back to see that the text in it is
// real text and sits on the right page.
void TestReport::pdfHoldsTheTexts()
{
    TestApp app; // with the layouts of the build
    QVERIFY(app.isValid());
    const Layout list = loadLayout(app.appDir, u"list"_s);
    Rows rows;
    // Seventy rows are enough for a second page with this layout. Titles and headings are repeated
    // in each row because they come through the same row source as the columns.
    for (int i = 1; i <= 70; ++i) {
        rows.rows.append({{u"title"_s, u"考生名冊"_s},
                          {u"head1"_s, u"准考證號碼"_s},
                          {u"head2"_s, u"姓名"_s},
                          {u"head3"_s, u"學校"_s},
                          {u"col1"_s, u"%1"_s.arg(10100000 + i)},
                          {u"col2"_s, i % 2 ? u"王小明"_s : u"歐陽娜娜"_s},
                          {u"col3"_s, u"台北市立松山高級工農職業學校"_s},
                          {u"total"_s, u"共 70 人"_s}});
    }
    const auto model = layoutPages(list, rows);
    QCOMPARE(model->pages.size(), 2);
    QTemporaryDir dir;
    const QString pdf = dir.filePath(u"list.pdf"_s);
    presentReport(nullptr, u"list"_s, *model, ReportDest::Pdf, pdf);
    const QString text = pdfText(pdf);
    // Skipping ends the test at this point, so without pdftotext the checks of permissions and of
    // the missing folder below do not run either.
    if (text.isEmpty())
        QSKIP("pdftotext is not installed");
    // pdftotext ends a page with a form feed, so the split may leave a last empty part; hence at
    // least 2 and not exactly 2.
    const QStringList pages = text.split(u'\f');
    QVERIFY(pages.size() >= 2);
    for (const QString &t :
         {u"考生名冊"_s, u"准考證號碼"_s, u"10100001"_s, u"歐陽娜娜"_s, u"第 1 頁／共 2 頁"_s})
        QVERIFY2(pages.at(0).contains(t), qPrintable(t + u"\n"_s + pages.at(0)));
    QVERIFY(pages.at(0).contains(u"台北市立松山"_s));
    QVERIFY(!pages.at(0).contains(u"台北市立松山高級工農職業學校"_s)); // cut to its column
    QVERIFY(pages.at(1).contains(u"第 2 頁／共 2 頁"_s));
    QVERIFY(pages.at(1).contains(u"10100070"_s));
    QVERIFY(pages.at(1).contains(u"共 70 人"_s));
    QVERIFY(!pages.at(1).contains(u"考生名冊"_s)); // the title only on the first page

    // Readable like the tables beside it, not private to the program.
    TableDef def;
    def.fields = {{u"a"_s, 'C', 1, 0}};
    // A table made in the same folder shows which permissions ordinary files get here, so the
    // comparison does not depend on the umask.
    Table::create(dir.filePath(u"t.dbf"_s), def);
    QCOMPARE(QFileInfo(pdf).permissions(), QFileInfo(dir.filePath(u"t.dbf"_s)).permissions());
    QVERIFY(QFileInfo(pdf).permissions() & QFileDevice::ReadOther);

    QCOMPARE(errorOf([&] { writePdf(dir.filePath(u"no/dir/x.pdf"_s), *model); }),
             u"無法寫入 PDF 檔 "_s + dir.filePath(u"no/dir/x.pdf"_s) + u"：資料夾不存在"_s);
}

// Drives the real preview dialog and the file dialog it opens. Findings go into flags set by the
// queued handlers and are checked once presentReport has returned.
void TestReport::printerAndPreview()
{
    PageModel model = *layoutPages(layoutOf(kPaged), numbered(3));
    // Can only be checked on a machine without a default printer; elsewhere this part is passed
    // over, so nothing is sent to a real one.
    if (QPrinterInfo::defaultPrinter().isNull()) {
        QCOMPARE(errorOf([&] { presentReport(nullptr, u"t"_s, model, ReportDest::Printer); }),
                 u"找不到預設印表機，請先在系統中設定印表機。"_s);
    }
    // The preview's "PDF" asks for a file name and writes the pages there.
    QTemporaryDir dir;
    const QString kept = dir.filePath(u"kept"_s); // ".pdf" is added
    bool sawPdf = false;
    bool pdfShown = false;
    bool asked = false;
    bool closed = false;
    // Must be queued before presentReport, which stays in the modal preview until it is closed.
    // The timer fires inside the preview's own event loop.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        QCOMPARE(dialog->windowTitle(), u"預覽列印 - t"_s);
        auto *pdf = dialog->findChild<QAction *>(u"pdfAction"_s);
        sawPdf = pdf && pdf->text() == u"PDF"_s;
        // On the tool bar itself, not behind its overflow arrow.
        auto *bar = dialog->findChild<QToolBar *>();
        // widgetForAction gives the button the bar made for the action. That button exists even
        // when the bar is too narrow to show it, hence the wait for it to be visible.
        QWidget *pdfButton = bar && pdf ? bar->widgetForAction(pdf) : nullptr;
        pdfShown = QTest::qWaitFor([pdfButton] { return pdfButton && pdfButton->isVisible(); });
        if (pdf) {
            // Queued before trigger() for the same reason: the file dialog is modal as well, and
            // this handler has to run while it is open.
            QTimer::singleShot(0, this, [&] {
                QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
                auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                asked = files->windowTitle() == u"存成 PDF 檔"_s;
                files->selectFile(kept);
                // accept() is protected in QFileDialog, so it is called by name through the
                // meta-object.
                QMetaObject::invokeMethod(files, "accept");
            });
            pdf->trigger();
        }
        dialog->reject();
        closed = true;
    });
    presentReport(nullptr, u"t"_s, model, ReportDest::Preview);
    QVERIFY(closed);
    QVERIFY(sawPdf);
    QVERIFY(pdfShown);
    QVERIFY(asked);
    QVERIFY(QFileInfo::exists(kept + u".pdf"_s));
    const QString text = pdfText(kept + u".pdf"_s);
    if (!text.isEmpty())
        QVERIFY(text.contains(u"第 1 頁／共 1 頁"_s));
}

// The preview's "PDF" of a report run offers the application folder's output/, where the
// program keeps its workbooks and PDF files, under the layout's name.
void TestReport::previewKeepsPdfInOutput()
{
    TestApp app;
    QVERIFY(app.isValid());
    auto stu = app.db().open(u"studata1"_s);
    stu->appendBlank();
    stu->setStr(u"p_name"_s, u"王小明"_s);
    // The real desktop seam and not the scripted one, so that the preview and the file dialog
    // actually open.
    DesktopSeam desk;
    QString folder, name;
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget()));
        auto *dialog = qobject_cast<QPrintPreviewDialog *>(QApplication::activeModalWidget());
        auto *pdf = dialog->findChild<QAction *>(u"pdfAction"_s);
        QVERIFY(pdf);
        QTimer::singleShot(0, this, [&] {
            QTRY_VERIFY(qobject_cast<QFileDialog *>(QApplication::activeModalWidget()));
            auto *files = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            // The folder and the file name are read as offered, before accept(): nothing is
            // selected by the test, so the file checked at the end was written under the suggested
            // name.
            folder = files->directory().absolutePath();
            name = QFileInfo(files->selectedFiles().value(0)).fileName();
            QMetaObject::invokeMethod(files, "accept");
        });
        pdf->trigger();
        dialog->reject();
    });
    printReport(desk, app.appDir, app.settings(), u"list"_s, *stu, {}, ReportDest::Preview);
    QCOMPARE(folder, QDir(app.path(u"output"_s)).absolutePath());
    QCOMPARE(name, u"list.pdf"_s);
    QVERIFY(QFileInfo::exists(app.path(u"output/list.pdf"_s)));
}

// A trial print uses the values in the boxes without keeping them; only save() writes them to the
// settings.
void TestReport::calibrationDialog()
{
    TestApp app;
    QVERIFY(app.isValid());
    CalibrationDialog dialog(app.desktop, app.appDir, app.settings(), u"list"_s);
    QCOMPARE(dialog.value().scale, 100.0);
    dialog.dxBox()->setValue(1.5);
    dialog.dyBox()->setValue(-2);
    dialog.scaleBox()->setValue(98);
    dialog.printCalibrationPage();
    QCOMPARE(app.desktop.reports.size(), 1);
    QCOMPARE(app.desktop.reports.at(0).dest, ReportDest::Printer);
    const QStringList texts = app.desktop.reports.at(0).pages->texts(0);
    QVERIFY(texts.contains(u"印表機校正頁：list"_s));
    QVERIFY(texts.contains(u"左右位移 1.5 mm，上下位移 -2.0 mm，縮放 98.0%"_s));
    QVERIFY(calibration(app.settings(), u"list"_s).isIdentity()); // not saved by a trial

    dialog.save();
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"校正值已儲存。"_s});
    // Reads the file again from its path, so the values compared were really written and are not
    // just those held in memory.
    Settings reread(app.settings().filePath());
    QVERIFY(reread.load());
    const Calibration cal = calibration(reread, u"list"_s);
    QCOMPARE(cal.dx, 1.5);
    QCOMPARE(cal.dy, -2.0);
    QCOMPARE(cal.scale, 98.0);
    // A new dialog on the reread settings must open with the saved values, not with the identity.
    CalibrationDialog again(app.desktop, app.appDir, reread, u"list"_s);
    QCOMPARE(again.dxBox()->value(), 1.5);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));

    // Through its buttons, as the user finds them: a layout without a file is told, not thrown.
    app.desktop.clearRecords();
    // Building the dialog for a layout that does not exist must succeed; the error comes only on
    // printing, as a critical message with no page sent.
    CalibrationDialog none(app.desktop, app.appDir, app.settings(), u"nosuch"_s);
    QPushButton *print = nullptr;
    for (QPushButton *b : none.findChildren<QPushButton *>()) {
        if (b->accessibleName() == u"列印校正頁")
            print = b;
    }
    QVERIFY(print);
    QTest::mouseClick(print, Qt::LeftButton);
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"找不到報表定義 form/nosuch.json"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QVERIFY(app.desktop.reports.isEmpty());
}

// The names print and Screen stand for the program's own two families, with the capital S making
// no difference; another name, such as DejaVu Sans, is returned as it is.
void TestReport::fontFamilies()
{
    QCOMPARE(resolveFontFamily(u"print"_s), printFontFamily());
    QCOMPARE(resolveFontFamily(u""_s), printFontFamily());
    QCOMPARE(resolveFontFamily(u"Screen"_s), screenFontFamily());
    QCOMPARE(resolveFontFamily(u"DejaVu Sans"_s), u"DejaVu Sans"_s);
    const QStringList installed = QFontDatabase::families();
    // The preferred families are demanded only where they are installed, as another machine falls
    // back to something else.
    if (installed.contains(u"AR PL UMing TW"_s))
        QCOMPARE(printFontFamily(), u"AR PL UMing TW"_s);
    if (installed.contains(u"Noto Sans CJK TC"_s))
        QCOMPARE(screenFontFamily(), u"Noto Sans CJK TC"_s);
    // Never empty, whatever is installed.
    QVERIFY(!printFontFamily().isEmpty());
    QVERIFY(!screenFontFamily().isEmpty());

    // A label run without rows sends nothing to the printer, whether or not there is one.
    PageModel empty = *layoutPages(
        layoutOf(
            uR"({ "kind": "label", "label": { "width": 60, "height": 30, "elements": [] } })"_s),
        numbered(0));
    // Unlike a report, which has one page even without rows, a label run without rows has no page
    // at all. Printing it must return quietly, also where a missing printer would otherwise be an
    // error.
    QCOMPARE(empty.pages.size(), 0);
    presentReport(nullptr, u"t"_s, empty, ReportDest::Printer);
}

// Supplies main() with a QApplication, which the fonts and dialogs here need. The moc file below
// has to be included because the Q_OBJECT class is defined in a source file and not in a header.
QTEST_MAIN(TestReport)
#include "tst_report.moc"
