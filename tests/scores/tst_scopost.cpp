// The written score import "轉入讀卡成績檔視窗" and its card-file check, from the main menu.

#include "common/output/spreadsheetreader.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/scopost.h"
#include "tests/scores/scorefiles.h"
#include "tests/support/testapp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

// Drives the written score import screen end to end against a small candidate table, with a
// scripted desktop that answers file dialogs and records messages, browsed tables and workbooks. A
// test builds its own TestApp, fills studata1, prepares a card file, works the screen by keys and
// clicks, then compares scores, messages, job log and table state. Expected scores are lists in
// record order, so the order in which candidates are added matters to the expectations. Two
// data-driven tests cover transferred rows and refused files; the others cover a repeated run, a
// file made by GDAL, the controls and the check workbook.
Q_DECLARE_METATYPE(dorvane::FieldDef)

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::scores;
using namespace dorvane::testing;

namespace {

using CardRows = QList<QPair<QString, QVariant>>; // no, sco

// The defaults give the usual card layout, no as C(8) and sco as N(5,1). With scoreAsText the
// score becomes C(6), so the import has to parse it from text.
QList<FieldDef> cardFields(int noWidth = 8, bool scoreAsText = false)
{
    return {{u"no"_s, 'C', noWidth, 0},
            scoreAsText ? FieldDef{u"sco"_s, 'C', 6, 0} : FieldDef{u"sco"_s, 'N', 5, 1}};
}

// Rows go out in the order given, so the position in the list, counted from 1, is the record
// number that messages and reports quote.
void writeCard(const QString &path, const CardRows &rows, int noWidth = 8, bool scoreAsText = false)
{
    QList<QVariantList> values;
    for (const auto &[no, sco] : rows)
        values << QVariantList{no, sco};
    writeTable(path, cardFields(noWidth, scoreAsText), values);
}

// The candidates every transfer starts from, records 1-8.
void examinees(TestApp &app)
{
    // Setters and deleteRow act on the row just added, so the 50 belongs to record 1 and the
    // deletion to record 7. Moving a line here shifts the record numbers that the expected lists
    // depend on.
    auto stu = app.db().open(u"studata1"_s);
    addExaminee(*stu, u"0010001"_s, u"王一"_s);
    stu->setNum(u"p_sco1", 50);
    addExaminee(*stu, u"0010002"_s, u"王二"_s);
    addExaminee(*stu, u"0010003"_s, u"陳甲"_s);
    addExaminee(*stu, u"0010003"_s, u"陳乙"_s); // the same number as the one before
    addExaminee(*stu, QString(), u"未編一"_s);
    addExaminee(*stu, QString(), u"未編二"_s);
    addExaminee(*stu, u"0010005"_s, u"已刪除"_s);
    stu->deleteRow();
    addExaminee(*stu, u"1010001"_s, u"林免術"_s);
}

// One entry for each of the eight records, the deleted one included. Record 1 starts with a score
// so that a test can tell overwriting from filling an empty field.
const QStringList before = {u"50.0"_s, {}, {}, {}, {}, {}, {}, {}};

// Walks physical record numbers instead of the table's current order, so the result lines up with
// the list above whatever order or filter is set. The deleted record 7 keeps its place as well.
QStringList scoresOf(const Table &t)
{
    QStringList out;
    for (int r = 1; r <= t.recordCount(); ++r)
        out << t.rowAt(r).str(u"p_sco1");
    return out;
}

// Keeps the messages that report a problem. The closing summary of a transfer has the Question
// icon and so stays out of this list.
QStringList errorsOf(const ScriptedDesktop &desk)
{
    QStringList out;
    for (const auto &m : desk.messages)
        if (m.icon == MsgIcon::Critical)
            out << m.text;
    return out;
}

// Both counts are padded on the left to five positions: 2 becomes four blanks and the digit. The
// padding is part of the text compared, so a change of width in the screen's message has to be
// made here too.
QString doneText(int transferred, int notFound)
{
    return u"共總轉入"_s + QString::number(transferred).rightJustified(5) + u"筆資料\n有"_s +
           QString::number(notFound).rightJustified(5) + u"筆查無考號"_s;
}

// The screen as the menu opens it: the path typed into [來源], then a button pressed.
bool runScreen(TestApp &app, const QString &typed, const QString &button)
{
    // The QVERIFY and QCOMPARE macros return from the lambda, not from runScreen. A failure inside
    // is recorded and skips the remaining steps of the lambda, while the caller goes on with
    // whatever runModal returns.
    return app.runModal<scopost>(34, [&](scopost &screen) {
        auto *source = screen.findChild<QLineEdit *>();
        QVERIFY(source);
        QCOMPARE(source->accessibleName(), u"[來源]"_s);
        source->setFocus();
        QTest::keyClicks(source, typed);
        auto *b = buttonOf<QPushButton>(&screen, button);
        QVERIFY(b);
        QTest::mouseClick(b, Qt::LeftButton);
    });
}

// Builds a new JobLog on the data folder for each call, so the count doesn't come from an object
// kept from before the run.
int logLines(TestApp &app)
{
    return int(JobLog(app.db().dataDir()).entries().size());
}

} // namespace

// Qt Test calls the private slots as tests, in the order declared. A slot whose name ends in _data
// is not a test itself but supplies the rows for the slot of the same name, which then runs once
// for each row.
class TestScopost : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void transfer_data();
    void transfer();
    void sameTransferTwice();
    void refusedFileChangesNothing_data();
    void refusedFileChangesNothing();
    void cardFileOfAnotherProgram();
    void screen();
    void cardCheck();
};

void TestScopost::transfer_data()
{
    QTest::addColumn<CardRows>("rows");
    QTest::addColumn<int>("noWidth");
    QTest::addColumn<bool>("scoreAsText");
    QTest::addColumn<bool>("filtered");
    QTest::addColumn<QStringList>("scores");
    QTest::addColumn<int>("transferred");
    QTest::addColumn<QStringList>("errors");

    // Copies the starting scores and replaces one of them. Record numbers count from 1 and list
    // positions from 0, so with(8, "59.5") changes position 7, the last candidate.
    auto with = [](int recno, const QString &score) {
        QStringList s = before;
        s[recno - 1] = score;
        return s;
    };
    // An empty card file is a valid transfer: the summary reports 0 and 0, and transfer() still
    // expects one line in the job log.
    QTest::newRow("no rows") << CardRows{} << 8 << false << false << before << 0 << QStringList{};
    // Both rows count as transferred, so the total is 2 although one candidate changed. Rows apply
    // in file order: 61.5 is written first and 70.0 replaces it.
    QTest::newRow("one number twice: both taken, the later stays")
        << CardRows{{u"0010002"_s, 61.5}, {u"0010002"_s, 70.0}} << 8 << false << false
        << with(2, u"70.0"_s) << 2 << QStringList{};
    // Records 3 and 4 share 0010003. The score goes to record 3, and record 4 must stay blank.
    QTest::newRow("two candidates of one number: the first")
        << CardRows{{u"0010003"_s, 88.0}} << 8 << false << false << with(3, u"88.0"_s) << 1
        << QStringList{};
    QTest::newRow("-1 makes the candidate absent")
        << CardRows{{u"0010001"_s, -1.0}} << 8 << false << false << with(1, u"-1.0"_s) << 1
        << QStringList{};
    // A blank score is neither skipped nor an error. It clears the 50.0 of record 1 and counts as
    // one transferred row.
    QTest::newRow("a blank score is written as it is")
        << CardRows{{u"0010001"_s, QVariant()}} << 8 << false << false << with(1, QString()) << 1
        << QStringList{};
    // The seven digits fill the field completely, so there is no trailing blank to rely on when
    // the number is read.
    QTest::newRow("a number in a field of 7") << CardRows{{u"0010002"_s, 64.5}} << 7 << false
                                              << false << with(2, u"64.5"_s) << 1 << QStringList{};
    // Here the number has a blank in front and the rest of the ten positions behind it, and both
    // sides must be ignored for it to match 0010002.
    QTest::newRow("blanks around the number") << CardRows{{u" 0010002"_s, 80.0}} << 10 << false
                                              << false << with(2, u"80.0"_s) << 1 << QStringList{};
    QTest::newRow("a score kept as text") << CardRows{{u"0010002"_s, u" 72.5"_s}} << 8 << true
                                          << false << with(2, u"72.5"_s) << 1 << QStringList{};
    // Guards against two false matches: a blank number finding the unnumbered records 5 and 6, and
    // 001 matching 0010001 by its beginning. Both rows are reported and neither is counted as
    // transferred.
    QTest::newRow("blank and short numbers fit nobody, not the unnumbered")
        << CardRows{{QString(), 90.0}, {u"001"_s, 91.0}} << 8 << false << false << before << 0
        << QStringList{u"查無考號<>"_s, u"查無考號<001>"_s};
    // Record 7 still holds 0010005 but is marked deleted, so the number counts as not found and
    // the record's score stays blank.
    QTest::newRow("a deleted candidate's number")
        << CardRows{{u"0010005"_s, 77.0}} << 8 << false << false << before << 0
        << QStringList{u"查無考號<0010005>"_s};
    // The filter hides numbers starting with 1, yet 1010001 must receive its score, since a filter
    // left on by another screen must not lose results. The unknown 0010009 shows that real misses
    // are still reported under a filter.
    QTest::newRow("a candidate the candidate screen's filter hides")
        << CardRows{{u"1010001"_s, 59.5}, {u"0010009"_s, 40.0}} << 8 << false << true
        << with(8, u"59.5"_s) << 1 << QStringList{u"查無考號<0010009>"_s};
}

void TestScopost::transfer()
{
    QFETCH(CardRows, rows);
    QFETCH(int, noWidth);
    QFETCH(bool, scoreAsText);
    QFETCH(bool, filtered);
    QFETCH(QStringList, scores);
    QFETCH(int, transferred);
    QFETCH(QStringList, errors);

    TestApp app;
    examinees(app);
    writeCard(app.path(u"card.dbf"_s), rows, noWidth, scoreAsText);
    // This handle shares its state with the one the screen uses: the order and filter set here are
    // in force during the transfer, and the order the screen leaves can be read back from it.
    auto stu = app.db().open(u"studata1"_s);
    if (filtered)
        stu->setFilter([](const Row &r) { return !r.str(u"regno").startsWith(u'1'); },
                       u"非免術科"_s);
    // Starts from an order other than regno, so the later check on the order proves that the
    // screen set it.
    stu->setOrder(u"p_name"_s);

    // A relative path is taken from the application folder.
    QVERIFY(runScreen(app, u"card.dbf"_s, u"開始轉入(&T)"_s));

    QCOMPARE(scoresOf(*stu), scores);
    QCOMPARE(errorsOf(app.desktop), errors);
    // The not-found count is taken from the number of errors, which holds because the error texts
    // in these rows are all misses. A row with another kind of error would need its own column.
    QCOMPARE(app.desktop.lastMessage().text, doneText(transferred, int(errors.size())));
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Question);
    QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
    QCOMPARE(stu->order(), u"regno"_s);
    // The transfer reaches hidden candidates, but the filter must be back in place afterwards. The
    // count of 6 is eight records less the deleted one and less 1010001, which the filter hides.
    QCOMPARE(stu->hasFilter(), filtered);
    if (filtered)
        QCOMPARE(stu->count(), 6);
    // The scores are in the file, not only in memory.
    app.db().closeAll();
    // The test's own handle has to go as well, so that the table opened next reads its data from
    // the file and not from a copy still in memory.
    stu.reset();
    QCOMPARE(scoresOf(*Table::open(app.db().pathOf(u"studata1"_s))), scores);
    QCOMPARE(logLines(app), 1);
    VERIFY_DESKTOP(app.desktop);
}

// Repeating a transfer must be harmless: the second run overwrites with the same scores and gives
// the same messages. The summary says 2 again, so it counts rows taken and not scores that
// changed.
void TestScopost::sameTransferTwice()
{
    TestApp app;
    examinees(app);
    writeCard(app.path(u"data/card115.dbf"_s),
              {{u"0010001"_s, 66.5}, {u"0019999"_s, 70.0}, {u"0010002"_s, -1.0}});
    const QStringList scores = {u"66.5"_s, u"-1.0"_s, {}, {}, {}, {}, {}, {}};
    // The order matters, since the whole message list is compared: misses are told as they are
    // met, the summary comes last.
    const QStringList told = {u"查無考號<0019999>"_s, doneText(2, 1)};
    for (int run = 0; run < 2; ++run) {
        // Without this the second run's messages would be added to those of the first and the
        // comparison would fail.
        app.desktop.clearRecords();
        QVERIFY(runScreen(app, app.path(u"data/card115.dbf"_s), u"開始轉入(&T)"_s));
        QCOMPARE(app.desktop.messageTexts(), told);
        QCOMPARE(scoresOf(*app.db().open(u"studata1"_s)), scores);
    }
    VERIFY_DESKTOP(app.desktop);
}

// Each row is a file the import must refuse as a whole, with the one message it gives. The rows
// with a bad value put it in record 2, after a good record 1, so a transfer that wrote while still
// checking would be caught.
void TestScopost::refusedFileChangesNothing_data()
{
    QTest::addColumn<QList<FieldDef>>("fields");
    QTest::addColumn<QList<QVariantList>>("rows");
    QTest::addColumn<QString>("told");     // %1: the file
    QTest::addColumn<QByteArray>("bytes"); // instead of the table; no fields, no bytes: no file

    const FieldDef no{u"no"_s, 'C', 8, 0};
    const FieldDef sco{u"sco"_s, 'N', 5, 1};
    QTest::newRow("no such file") << QList<FieldDef>{} << QList<QVariantList>{}
                                  << u"找不到檔案 %1，未轉入任何成績。"_s << QByteArray();
    // A DBF starts with its version byte. Here the first byte is the letter n of the heading,
    // 0x6e, which is the value the message quotes.
    QTest::newRow("a text file named .dbf")
        << QList<FieldDef>{} << QList<QVariantList>{}
        << u"資料檔 %1 的格式不正確：不是 dBASE 資料檔（版本位元組 0x6e），未轉入任何成績。"_s
        << QByteArray("no,sco\n0010001,72.5\n");
    // The column is called score, not sco; a similar name is not accepted in its place.
    QTest::newRow("no sco") << QList<FieldDef>{no, {u"score"_s, 'N', 5, 1}}
                            << QList<QVariantList>{{u"0010001"_s, 70.0}}
                            << u"讀卡檔 %1 缺少欄位：sco，未轉入任何成績。"_s << QByteArray();
    QTest::newRow("no no") << QList<FieldDef>{{u"regno"_s, 'C', 8, 0}, sco}
                           << QList<QVariantList>{{u"0010001"_s, 70.0}}
                           << u"讀卡檔 %1 缺少欄位：no，未轉入任何成績。"_s << QByteArray();
    // Stored as a number, 0010001 becomes 10001 and can't be matched to a candidate any more, so
    // the type of the field alone is reason to refuse the file.
    QTest::newRow("no as a number")
        << QList<FieldDef>{{u"no"_s, 'N', 8, 0}, sco} << QList<QVariantList>{{10001.0, 70.0}}
        << u"讀卡檔 %1 的 no 欄位不是文字欄位：准考證號碼存成數字會失去"
           u"開頭的 0，未轉入任何成績。"_s
        << QByteArray();
    QTest::newRow("abc as the score")
        << QList<FieldDef>{no, {u"sco"_s, 'C', 6, 0}}
        << QList<QVariantList>{{u"0010001"_s, u"72.5"_s}, {u"0010002"_s, u"abc"_s}}
        << u"讀卡檔 %1 第 2 筆的 sco 欄位「abc」不是數字，未轉入任何成績。"_s << QByteArray();
    // The value fits the card's own field but needs six positions, one more than the N(5,1) of the
    // candidate table. The check is on the value against the target field.
    QTest::newRow("1234.5 in N(7,1)")
        << QList<FieldDef>{no, {u"sco"_s, 'N', 7, 1}}
        << QList<QVariantList>{{u"0010001"_s, 60.0}, {u"0010002"_s, 1234.5}}
        << u"讀卡檔 %1 第 2 筆的 sco 欄位「1234.5」超出學科成績欄位 N(5,1) 的範圍，未轉入任何成績。"_s
        << QByteArray();
}

void TestScopost::refusedFileChangesNothing()
{
    QFETCH(QList<FieldDef>, fields);
    QFETCH(QList<QVariantList>, rows);
    QFETCH(QString, told);
    QFETCH(QByteArray, bytes);

    TestApp app;
    examinees(app);
    const QString path = app.path(u"card.dbf"_s);
    // Fields make a table, bytes make a raw file, and with neither the path is left without a
    // file, which is the "no such file" row.
    if (bytes.isEmpty() && !fields.isEmpty()) {
        writeTable(path, fields, rows);
    } else if (!bytes.isEmpty()) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Taken before the screen runs. Comparing the whole file afterwards also catches changes
    // outside the score field.
    const QByteArray candidates = bytesOf(app.db().pathOf(u"studata1"_s));

    QVERIFY(runScreen(app, path, u"開始轉入(&T)"_s));
    // The full list is compared, so a refusal gives exactly one message and no summary follows it.
    QCOMPARE(app.desktop.messageTexts(), QStringList{told.arg(path)});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QCOMPARE(bytesOf(app.db().pathOf(u"studata1"_s)), candidates);
    QCOMPARE(logLines(app), 0);

    // The check refuses the same file with the same words, its own ending.
    app.desktop.clearRecords();
    QVERIFY(runScreen(app, path, u"核對讀卡檔(&C)"_s));
    // The check shares the import's wording up to the last clause. Replacing that clause in the
    // expected text keeps one column for both buttons, and works as long as each text in the data
    // contains it.
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{told.arg(path).replace(u"未轉入任何成績"_s, u"沒有核對"_s)});
    QVERIFY(app.desktop.workbooks.isEmpty());
    VERIFY_DESKTOP(app.desktop);
}

void TestScopost::cardFileOfAnotherProgram()
{
    TestApp app;
    examinees(app);
    // A card file saved from a spreadsheet and made into a DBF by GDAL, marked Big5.
    QFile csv(app.path(u"card.csv"_s));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("no,sco\n0010001,72.5\n0010002,59.5\n0010004,60\n");
    csv.close();
    QFile csvt(app.path(u"card.csvt"_s));
    QVERIFY(csvt.open(QIODevice::WriteOnly));
    // The csvt file gives ogr2ogr the column types: no stays text and keeps its leading zeros, sco
    // becomes a numeric field.
    csvt.write("\"String\",\"Real\"\n");
    csvt.close();
    QProcess ogr;
    ogr.start(u"ogr2ogr"_s, {u"-f"_s, u"ESRI Shapefile"_s, u"-lco"_s, u"ENCODING=LDID/120"_s,
                             app.path(u"out"_s), app.path(u"card.csv"_s)});
    // A program that can't be started, crashes or outlasts the default wait skips the test. One
    // that ends normally with a nonzero code fails it at the next check.
    if (!ogr.waitForFinished() || ogr.exitStatus() != QProcess::NormalExit)
        QSKIP("ogr2ogr (GDAL) is not installed");
    QCOMPARE(ogr.exitCode(), 0);
    const QString path = app.path(u"out/card.dbf"_s);
    QVERIFY(QFile::exists(path));
    // A score of GDAL is a real of 24 positions.
    QCOMPARE(Table::open(path)->field(u"sco").width, 24);

    // The score field is far wider than N(5,1), yet the file is accepted because 72.5 and 59.5
    // fit. Width alone is no reason to refuse a card file.
    QVERIFY(runScreen(app, path, u"開始轉入(&T)"_s));
    QCOMPARE(app.desktop.messageTexts(), (QStringList{u"查無考號<0010004>"_s, doneText(2, 1)}));
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(scoresOf(*stu).mid(0, 2), (QStringList{u"72.5"_s, u"59.5"_s}));
    VERIFY_DESKTOP(app.desktop);
}

// Covers texts, tooltips and buttons in a single opening of the screen. The steps build on each
// other: no file chosen, then a file chosen, then the choice cancelled, then the screen closed.
void TestScopost::screen()
{
    TestApp app;
    examinees(app);
    const QString card = app.path(u"data/card115.dbf"_s);
    writeCard(card, {{u"0010001"_s, 90.0}});
    auto stu = app.db().open(u"studata1"_s);
    stu->setOrder(u"p_name"_s);
    QString browsedOrder;
    // Runs at every browse, so the variable holds the order of the table browsed last. It must be
    // read after the main file is shown, as the card file's browse sets it too.
    app.desktop.setBrowseAction([&](Table &t) { browsedOrder = t.order(); });

    const bool ran = app.runModal<scopost>(34, [&](scopost &s) {
        QCOMPARE(s.windowTitle(), u"轉入讀卡成績檔視窗"_s);
        QStringList texts;
        for (QLabel *l : s.findChildren<QLabel *>())
            texts << l->text();
        QVERIFY(texts.contains(
            u"開啟「來源」檔案後，系統會自動開啟流覽畫面，請務必檢視「來源」資料是否正確，確認無誤"
            u"後，才能按下「開始轉入」的按鈕。"_s));
        QVERIFY(texts.contains(
            u"按下「開始轉入」按鈕，系統會依次將<來源>的讀卡成績檔內容中的每個學生考號，然後在<考生"
            u"基本資料庫>中找出該考號的考生，將讀卡成績填入該生的學科成績。"_s));
        auto *source = s.findChild<QLineEdit *>();
        QCOMPARE(source->toolTip(), u"來源檔案路徑名稱"_s);
        const QList<QPair<QString, QString>> tips = {
            {u"開始轉入(&T)"_s, u"開始執行合併檔案"_s},
            {u"檢視內容(&L)"_s, u"流覽來源檔案內容"_s},
            {u"流覽主檔(&V)"_s, u"流覽合併過後的主檔"_s},
            {u"核對讀卡檔(&C)"_s, u"轉入前核對讀卡檔與考生資料"_s},
            {u"結束作業(&X)"_s, u"結束目前工作回到建檔工作"_s}};
        for (const auto &[text, tip] : tips) {
            auto *b = buttonOf<QPushButton>(&s, text);
            QVERIFY2(b, qPrintable(text));
            QCOMPARE(b->toolTip(), tip);
        }
        // The button has no caption of its own, so the name used here to find it is not the text
        // shown on it.
        auto *open = buttonOf<QToolButton>(&s, u"開啟來源檔案"_s);
        QVERIFY(open && open->text().isEmpty());

        // Nothing chosen yet: each button that reads the file says so.
        for (const QString &b : {u"開始轉入(&T)"_s, u"檢視內容(&L)"_s, u"核對讀卡檔(&C)"_s}) {
            // The button for the main file is left out of this loop because it doesn't need a
            // source file. Clearing first ties the single expected message to the button just
            // pressed.
            app.desktop.clearRecords();
            QTest::mouseClick(buttonOf<QPushButton>(&s, b), Qt::LeftButton);
            QCOMPARE(app.desktop.messageTexts(), QStringList{u"請先開啟檔案"_s});
            QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        }

        // Chosen: shown in the box and browsed at once.
        app.desktop.clearRecords();
        // The answer has to be set before the click, because the click opens the dialog that
        // consumes it.
        app.desktop.answerFile(card);
        QTest::mouseClick(open, Qt::LeftButton);
        QCOMPARE(app.desktop.fileDialogs.last().filter, u"報名資料檔(*.dbf)"_s);
        QCOMPARE(app.desktop.fileDialogs.last().acceptLabel, u"開啟"_s);
        QCOMPARE(source->text(), QDir::toNativeSeparators(card));
        QCOMPARE(app.desktop.browsed, QStringList{u"card115"_s});
        QTest::mouseClick(buttonOf<QPushButton>(&s, u"檢視內容(&L)"_s), Qt::LeftButton);
        // The list grows with each browse: the first card115 comes from choosing the file, the
        // second from this button.
        QCOMPARE(app.desktop.browsed, (QStringList{u"card115"_s, u"card115"_s}));
        QTest::mouseClick(buttonOf<QPushButton>(&s, u"流覽主檔(&V)"_s), Qt::LeftButton);
        QCOMPARE(app.desktop.browsed.last(), u"studata1"_s);
        QCOMPARE(browsedOrder, u"regno"_s);
        QVERIFY(app.desktop.messages.isEmpty());

        // Cancelling the dialog empties the box, so the transfer has no file.
        app.desktop.answerFile(QString());
        // An empty answer stands for a cancelled dialog. The earlier path is dropped instead of
        // kept, so a transfer can't run on a file the user has just backed away from.
        QTest::mouseClick(open, Qt::LeftButton);
        QVERIFY(source->text().isEmpty());
        QTest::mouseClick(buttonOf<QPushButton>(&s, u"開始轉入(&T)"_s), Qt::LeftButton);
        QCOMPARE(app.desktop.lastMessage().text, u"請先開啟檔案"_s);

        QTest::mouseClick(buttonOf<QPushButton>(&s, u"結束作業(&X)"_s), Qt::LeftButton);
        QVERIFY(!s.isVisible());
    });
    QVERIFY(ran);
    // Choosing, browsing and the refused transfers must leave the scores as they were. The order
    // does change, from p_name to regno, and stays so after the screen closes.
    QCOMPARE(scoresOf(*stu), before);
    QCOMPARE(stu->order(), u"regno"_s);
    VERIFY_DESKTOP(app.desktop);
}

// One set of candidates and cards feeds all four sheets of the workbook, so adding a row to either
// changes several expected counts and lists at once.
void TestScopost::cardCheck()
{
    TestApp app;
    auto sch = app.db().open(u"schno"_s);
    for (const auto &[no, name] :
         {std::pair{u"01"_s, u"市立大安高工"_s}, std::pair{u"02"_s, u"私立開南商工"_s}}) {
        sch->appendBlank();
        sch->setStr(u"no", no);
        sch->setStr(u"name", name);
    }
    auto stu = app.db().open(u"studata1"_s);
    // Fills in room and seat on the current row, so it has to follow the addExaminee call of the
    // candidate it belongs to.
    auto seat = [&](const QString &room, int n) {
        stu->setStr(u"clano", room);
        stu->setNum(u"setno", n);
    };
    addExaminee(*stu, u"0010001"_s, u"王一"_s);
    seat(u"1001"_s, 2);
    addExaminee(*stu, u"0010002"_s, u"王二"_s);
    seat(u"1001"_s, 1);
    addExaminee(*stu, u"1010001"_s, u"王三"_s, u"02"_s);
    seat(u"1002"_s, 5);
    addExaminee(*stu, u"2010001"_s, u"王四"_s); // written exempt: no card
    addExaminee(*stu, u"0010003"_s, u"王五"_s);
    seat(u"1002"_s, 1);
    addExaminee(*stu, QString(), u"未編號"_s);
    addExaminee(*stu, u"0020001"_s, u"已刪除"_s);
    stu->deleteRow();
    addExaminee(*stu, u"0010009"_s, u"王九"_s, u"07"_s); // no room, a school the table lacks
    // The candidate screen's filter hides nobody from the check.
    stu->setFilter([](const Row &r) { return r.str(u"regno") == u"2010001"_s; }, u"一筆"_s);

    const QString card = app.path(u"data/card115.dbf"_s);
    // Numbers 0010003 and 0010001 appear twice, at records 1 and 5 and at 2 and 6. Records 3 and 4
    // match nobody. The scores 120 and -5 are out of range, while the -1 of record 6 means absent.
    // Record 7 belongs to an exempt candidate, who is still found.
    writeCard(card, {{u"0010003"_s, 80.0},
                     {u"0010001"_s, 120.0},
                     {u"9999999"_s, 50.0},
                     {QString(), 40.0},
                     {u"0010003"_s, 85.0},
                     {u"0010001"_s, -1.0},
                     {u"2010001"_s, -5.0}});
    const QByteArray candidates = bytesOf(app.db().pathOf(u"studata1"_s));

    QVERIFY(runScreen(app, u"data/card115.dbf"_s, u"核對讀卡檔(&C)"_s));
    QVERIFY(app.desktop.messages.isEmpty());
    QCOMPARE(app.desktop.workbooks.size(), 1);
    const QString book = app.desktop.workbooks.first();
    QVERIFY2(QFileInfo(book).fileName().startsWith(u"cardchk_"_s), qPrintable(book));
    QCOMPARE(QFileInfo(book).absolutePath(), app.path(u"output"_s));
    QCOMPARE(xlsxSheetNames(book),
             (QStringList{u"核對結果"_s, u"缺讀卡考生"_s, u"查無考號"_s, u"重複考號"_s}));

    const XlsxSheet summary = readXlsxSheet(book, u"核對結果"_s);
    QCOMPARE(summary.text(1, 1), u"讀卡檔核對結果"_s);
    // The path was typed relative to the application folder, but the sheet names the full path
    // with the separators of the platform.
    QCOMPARE(summary.text(2, 1), u"讀卡檔："_s + QDir::toNativeSeparators(card));
    QCOMPARE(summary.text(3, 1), u"學年度："_s + QString::number(app.settings().gvaryear));
    QVERIFY(summary.text(4, 1).startsWith(u"核對時間："_s));
    // The five written candidates are 0010001, 0010002, 0010003, 0010009 and 1010001; the exempt,
    // unnumbered and deleted ones don't count. Two of them have cards and three don't. The card
    // lines count records, except the repeated line, which counts numbers: two numbers, though
    // four records are involved.
    const QList<QPair<QString, QString>> counts = {
        {u"應考學科考生（准考證號碼第一碼為 0 或 1）"_s, u"5"_s},
        {u"　有讀卡資料"_s, u"2"_s},
        {u"　　其中成績為 -1（缺考）"_s, u"1"_s},
        {u"　沒有讀卡資料"_s, u"3"_s},
        {u"讀卡檔的資料筆數"_s, u"7"_s},
        {u"查無考號的資料"_s, u"2"_s},
        {u"重複出現的考號"_s, u"2"_s},
        {u"成績不在 0 到 100 之間（-1 除外）"_s, u"2"_s}};
    for (int i = 0; i < counts.size(); ++i) {
        QCOMPARE(summary.text(7 + i, 1), counts.at(i).first);
        QCOMPARE(summary.text(7 + i, 2), counts.at(i).second);
    }

    // Reads every row the sheet has, heading included, so a surplus row makes the comparison fail.
    // Columns beyond the number asked for are not looked at.
    auto rowsOf = [&](const QString &sheet, int columns) {
        const XlsxSheet s = readXlsxSheet(book, sheet);
        QList<QStringList> out;
        for (int r = 1; r <= s.cells.size(); ++r) {
            QStringList line;
            for (int c = 1; c <= columns; ++c)
                line << s.text(r, c);
            out << line;
        }
        return out;
    };
    // The last candidate has no room or seat, shown as blanks and not as 0, and school code 07,
    // which schno lacks, so a fixed text replaces the name.
    QCOMPARE(rowsOf(u"缺讀卡考生"_s, 5),
             (QList<QStringList>{{u"試場"_s, u"座號"_s, u"准考證號碼"_s, u"姓名"_s, u"學校"_s},
                                 {u"1001"_s, u"1"_s, u"0010002"_s, u"王二"_s, u"市立大安高工"_s},
                                 {u"1002"_s, u"5"_s, u"1010001"_s, u"王三"_s, u"私立開南商工"_s},
                                 {QString(), QString(), u"0010009"_s, u"王九"_s, u"查無代碼"_s}}));
    QCOMPARE(rowsOf(u"查無考號"_s, 3), (QList<QStringList>{{u"記錄"_s, u"考號"_s, u"成績"_s},
                                                           {u"3"_s, u"9999999"_s, u"50"_s},
                                                           {u"4"_s, QString(), u"40"_s}}));
    // Numbers are listed by first appearance in the card file, so 0010003 of record 1 comes before
    // 0010001 of record 2. Record numbers and scores are joined in matching order: record 2 has
    // 120.0 and record 6 has -1.0.
    QCOMPARE(rowsOf(u"重複考號"_s, 5),
             (QList<QStringList>{{u"考號"_s, u"次數"_s, u"記錄"_s, u"成績"_s, u"姓名"_s},
                                 {u"0010003"_s, u"2"_s, u"1、5"_s, u"80.0、85.0"_s, u"王五"_s},
                                 {u"0010001"_s, u"2"_s, u"2、6"_s, u"120.0、-1.0"_s, u"王一"_s}}));

    // Looked at, nothing changed.
    QCOMPARE(bytesOf(app.db().pathOf(u"studata1"_s)), candidates);
    QCOMPARE(logLines(app), 0);
    // The filter set before the check is still on and lets through just 2010001.
    QCOMPARE(stu->count(), 1);
    VERIFY_DESKTOP(app.desktop);
}

// Supplies main() and the application object the widgets need. The moc file is included below
// because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestScopost)

#include "tst_scopost.moc"
