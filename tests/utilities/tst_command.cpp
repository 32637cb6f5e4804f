// The command window "命令視窗": statements kept in a list and run against the open tables.

#include "app/mainwindow.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/sqltables.h"
#include "data/table.h"
#include "registration/studata.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"
#include "utilities/command.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::utilities::command;

namespace {

// The menu number by which the tests open the command window, find it and click its line.
constexpr int commandLine = 42;

// Three candidates of two schools, in record order.
void addCandidates(Database &db)
{
    // The expected counts rest on these values: school 12 has records 1 and 2, school 07 has
    // record 3, and the scores are 72.5, 48 and 60, so just one lies below 60.
    auto stu = db.open(u"studata1"_s);
    addCandidate(*stu, {{u"regno"_s, u"1010001"_s},
                        {u"p_name"_s, u"王小明"_s},
                        {u"p_schno"_s, u"12"_s},
                        {u"p_kindno"_s, u"01"_s},
                        {u"p_012"_s, 3.0},
                        {u"p_sco1"_s, 72.5}});
    addCandidate(*stu, {{u"regno"_s, u"1010002"_s},
                        {u"p_name"_s, u"陳大文"_s},
                        {u"p_schno"_s, u"12"_s},
                        {u"p_kindno"_s, u"01"_s},
                        {u"p_012"_s, 1.0},
                        {u"p_sco1"_s, 48.0}});
    addCandidate(*stu, {{u"regno"_s, u"2030001"_s},
                        {u"p_name"_s, u"林美麗"_s},
                        {u"p_schno"_s, u"07"_s},
                        {u"p_kindno"_s, u"03"_s},
                        {u"p_012"_s, 3.0},
                        {u"p_sco1"_s, 60.0}});
}

// The list as kept from an earlier opening.
void keepLines(Database &db, const QStringList &lines)
{
    // Call this before the window is opened: the window keeps the table to itself while it is up,
    // and opening it here would then throw.
    auto t = db.open(u"command"_s);
    for (const QString &line : lines) {
        t->appendBlank();
        t->setStr(u"fld", line);
    }
}

QStringList keptLines(Database &db)
{
    // Only for use while the window is closed, for the same reason. The lines come in record
    // order, blank ones included.
    auto t = db.open(u"command"_s);
    QStringList out;
    for (int recno : t->select())
        out << t->rowAt(recno).str(u"fld");
    return out;
}

QStringList gridLines(const command &screen)
{
    // Reads the list's model, so it gives the lines as the window holds them now. A cell still
    // being typed into is not part of that until it is written.
    QStringList out;
    for (int r = 0; r < screen.list->rowCount(); ++r)
        out << screen.list->data(screen.list->index(r, 0)).toString();
    return out;
}

QStringList resultRows(const command &screen)
{
    QStringList out;
    const auto *m = screen.results;
    for (int r = 0; r < m->rowCount(); ++r) {
        // One string for each row, its cells joined with a bar, so that a row compares as
        // "1010001|05".
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->data(m->index(r, c)).toString();
        out << cells.join(u'|');
    }
    return out;
}

QStringList resultHeader(const command &screen)
{
    QStringList out;
    // With no query in the run there are no columns, and the header is an empty list.
    for (int c = 0; c < screen.results->columnCount(); ++c)
        out << screen.results->headerData(c, Qt::Horizontal).toString();
    return out;
}

QString field(Database &db, int recno, const QString &name)
{
    // recno is the record's place in the table, counted from 1, not the admission number.
    return db.open(u"studata1"_s)->rowAt(recno).str(name);
}

// Types as a user does into whatever has the focus: letters as keys, Chinese through the input
// method.
void type(const QString &text)
{
    QString chinese;
    // Sends the Chinese gathered so far as one commit, the way an input method delivers a finished
    // word. With nothing gathered it sends no event.
    auto flush = [&chinese] {
        if (chinese.isEmpty())
            return;
        QInputMethodEvent im;
        im.setCommitString(chinese);
        QApplication::sendEvent(QApplication::focusWidget(), &im);
        chinese.clear();
    };
    for (const QChar c : text) {
        // Key events are made for ASCII only. For '李四' the opening quote goes as a key, the two
        // characters as one commit and the closing quote as a key again. Both halves of a
        // surrogate pair are above 128, so such a character is not split.
        if (c.unicode() >= 128) {
            chinese += c;
            continue;
        }
        flush();
        // The focus widget is asked for anew at each character: the first key opens the cell's
        // editor, and the rest must go there and not to the grid.
        QTest::keyClicks(QApplication::focusWidget(), QString(c));
    }
    // Text that ends in Chinese has no later key to send it off.
    flush();
}

void key(Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QTest::keyClick(QApplication::focusWidget(), k, modifiers);
}

// Enter in a cell being typed into: the cell is written as the event loop turns, and the
// grid has the focus again.
void enter(QWidget *grid)
{
    key(Qt::Key_Return);
    QTRY_VERIFY(grid->hasFocus());
}

// The screen from the menu, its list's cursor on the last line.
command *openCommand(TestApp &app)
{
    auto *screen = app.open<command>(commandLine);
    if (!screen)
        return nullptr;
    // The focus may arrive a little later, so tests that type wait for hasFocus first.
    screen->grid->setFocus();
    return screen;
}

// Alt+G, and the run it starts (the access key presses the button a moment later).
void runWithAltG(command *screen)
{
    // A mark no run leaves behind. Without it, a second run that ends in the same status text
    // could not be told from one that has not started.
    screen->statusText->setText(u"-"_s);
    key(Qt::Key_G, Qt::AltModifier);
    QTRY_VERIFY(screen->statusText->text() != u"-"_s);
}

} // namespace

// Qt Test pairs each slot with the one of the same name ending in _data and calls it once for each
// row there. Each call builds its own TestApp, so no row sees what another row's statements
// changed.
class TestCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedLinesAreKeptAndReopeningAddsABlankLine();
    void runsTheLinesInTableOrder_data();
    void runsTheLinesInTableOrder();
    void aFailingLineStopsTheRun_data();
    void aFailingLineStopsTheRun();
    void clearThenRunRunsNothing();
    void aChangingRunIsCopiedFirstAndLogged_data();
    void aChangingRunIsCopiedFirstAndLogged();
    void theCandidateScreenShowsWhatAStatementChanged();
    void aQueryKeepsItsFirstRowsAndCountsAll();
};

void TestCommand::typedLinesAreKeptAndReopeningAddsABlankLine()
{
    TestApp app;
    addCandidates(app.db());
    keepLines(app.db(), {u"SELECT count(*) FROM studata1"_s});
    // The pointer turns null when the window is deleted, which is how the test later knows that it
    // has really gone.
    QPointer<command> screen = openCommand(app);
    QVERIFY(screen);
    // Stays attached to the model and checks its signals and indexes at every row added or changed
    // below.
    QAbstractItemModelTester tester(screen->list,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(screen->windowTitle(), u"命令視窗"_s);
    QCOMPARE(screen->list->headerData(0, Qt::Horizontal).toString(), u"SQL指令集"_s);
    QCOMPARE(screen->grid->accessibleName(), u"SQL指令集"_s);
    QCOMPARE(screen->runButton->text(), u"執行(&G)"_s);
    QCOMPARE(screen->clearButton->text(), u"清除(&C)"_s);
    // The kept statement, then a blank line for typing, the cursor on it.
    QCOMPARE(gridLines(*screen), (QStringList{u"SELECT count(*) FROM studata1"_s, QString()}));
    QCOMPARE(screen->grid->currentIndex().row(), 1);
    // Held by the window alone while it is open.
    QVERIFY_THROWS_EXCEPTION(Error, app.db().open(u"command"_s));
    QTRY_VERIFY(screen->grid->hasFocus());

    type(u"UPDATE studata1 SET p_name = '李四' WHERE regno = '1010002'"_s);
    key(Qt::Key_Down); // the cell is written and a new line added below it
    QCOMPARE(screen->grid->currentIndex().row(), 2);
    // Moving below a blank last line adds no other.
    key(Qt::Key_Down);
    // Still three lines: the kept one, the UPDATE and the blank one. Only a last line with text in
    // it makes Down add another.
    QCOMPARE(screen->list->rowCount(), 3);
    QCOMPARE(screen->grid->currentIndex().row(), 2);
    type(u"SELECT p_name FROM studata1 WHERE regno = '1010002'"_s);
    enter(screen->grid);
    // Up to an earlier line and typed over: the line is replaced, not added.
    key(Qt::Key_Up);
    // From the third line, two steps up reach the first.
    key(Qt::Key_Up);
    // F2 opens the editor on the old text and Ctrl+A selects it, so the typing replaces the whole
    // statement.
    key(Qt::Key_F2);
    key(Qt::Key_A, Qt::ControlModifier);
    type(u"SELECT count(*) FROM studata1 WHERE p_schno = '12'"_s);
    enter(screen->grid);
    // A statement too long for the field is refused, not cut.
    key(Qt::Key_Down);
    key(Qt::Key_F2);
    key(Qt::Key_A, Qt::ControlModifier);
    // Counted in Big5 bytes: 43 before the name, 130 characters of 2 bytes, and the closing quote
    // make 43 + 260 + 1 = 304, over the limit of 254. The cursor is on the second line, which must
    // keep its UPDATE.
    type(u"SELECT regno FROM studata1 WHERE p_name = '"_s + QString(130, u'王') + u"'"_s);
    enter(screen->grid);
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"指令太長：一行最多 254 個位元組（中文字算 2 個），這個指令有 304 個"
                         u"位元組，沒有存入。"_s});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    app.desktop.clearRecords();
    const QStringList typed = {u"SELECT count(*) FROM studata1 WHERE p_schno = '12'"_s,
                               u"UPDATE studata1 SET p_name = '李四' WHERE regno = '1010002'"_s,
                               u"SELECT p_name FROM studata1 WHERE regno = '1010002'"_s};
    QCOMPARE(gridLines(*screen), typed);

    // Nothing has run.
    QCOMPARE(field(app.db(), 2, u"p_name"_s), u"陳大文"_s);
    app.clickCloseBox(screen);
    // The table is free again only once the window has gone, so this wait has to come before
    // keptLines.
    QTRY_VERIFY(!screen);
    QCOMPARE(keptLines(app.db()), typed);

    // Opened again after a restart: the same lines and a new blank one.
    app.restart();
    // The old window and its database belong to the time before the restart, so the screen is
    // opened afresh and app.db() is asked for again.
    screen = openCommand(app);
    QVERIFY(screen);
    QCOMPARE(gridLines(*screen), typed + QStringList{QString()});
    // Three kept lines fill rows 0 to 2, so the new blank one is row 3.
    QCOMPARE(screen->grid->currentIndex().row(), 3);
    QTRY_VERIFY(screen->grid->hasFocus());
    runWithAltG(screen);
    QCOMPARE(field(app.db(), 2, u"p_name"_s), u"李四"_s);
    QCOMPARE(screen->resultText->toPlainText(), u"第 2 行：已更新 1 筆"_s);
    QCOMPARE(resultRows(*screen), QStringList{u"李四"_s});
    VERIFY_DESKTOP(app.desktop);
}

void TestCommand::runsTheLinesInTableOrder_data()
{
    // "changes" is the text with one entry for each changing line; "count", "header" and "rows"
    // describe the last query and are empty when a run has none.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("changes");
    QTest::addColumn<QString>("count");
    QTest::addColumn<QStringList>("header");
    QTest::addColumn<QStringList>("rows");
    QTest::addColumn<QString>("status");

    // School 12 has two candidates, but only 1010001 has p_012 = 3, so one record is updated and
    // the query finds that one.
    QTest::newRow("the second reads what the first wrote")
        << QStringList{u"UPDATE studata1 SET p_kindno = '05' WHERE p_schno = '12' AND p_012 = 3"_s,
                       u"SELECT regno, p_kindno FROM studata1 WHERE p_kindno = '05'"_s}
        << u"第 1 行：已更新 1 筆"_s << u"第 2 行：1 筆"_s << QStringList{u"regno"_s, u"p_kindno"_s}
        << QStringList{u"1010001|05"_s} << u"已執行 2 個指令"_s;
    QTest::newRow("blank lines passed over, still counted, blanks around a statement trimmed")
        << QStringList{QString(), u"   INSERT INTO kind (k_no, k_name) VALUES ('05', '美容')  "_s,
                       u"   "_s, u"DELETE FROM studata1 WHERE p_sco1 < 60"_s, QString()}
        << u"第 2 行：已新增 1 筆\n第 4 行：已刪除 1 筆"_s << QString() << QStringList()
        << QStringList() << u"已執行 2 個指令"_s;
    QTest::newRow("the last query's rows are shown")
        << QStringList{u"SELECT count(*) FROM studata1"_s,
                       u"SELECT p_schno, count(*) AS n, max(p_sco1) FROM studata1 GROUP BY "
                       u"p_schno ORDER BY p_schno"_s}
        << QString() << u"第 2 行：2 筆"_s << QStringList{u"p_schno"_s, u"n"_s, u"max(p_sco1)"_s}
        << QStringList{u"07|1|60.0"_s, u"12|2|72.5"_s} << u"已執行 2 個指令"_s;
    // The first query finds 陳大文. The second finds nobody, as no candidate has a p_zip, and its
    // empty result must still push the first one's row out.
    QTest::newRow("a query without rows shows its columns")
        << QStringList{u"SELECT regno, p_name FROM studata1 WHERE p_name LIKE '%大%'"_s,
                       u"SELECT regno FROM studata1 WHERE p_zip <> ''"_s}
        << QString() << u"第 2 行：0 筆"_s << QStringList{u"regno"_s} << QStringList()
        << u"已執行 2 個指令"_s;
    // Making the temporary table counts as a statement run but is not reported as a change. The
    // test runs the list twice, so the table must be gone after the first run or the second CREATE
    // would fail.
    QTest::newRow("a temporary table of the run's own")
        << QStringList{u"CREATE TEMP TABLE low AS SELECT regno FROM studata1 WHERE p_sco1 < 60"_s,
                       u"UPDATE studata1 SET p_sco = 2 WHERE regno IN (SELECT regno FROM low)"_s,
                       u"SELECT regno, p_sco FROM studata1 WHERE p_sco = 2"_s}
        << u"第 2 行：已更新 1 筆"_s << u"第 3 行：1 筆"_s << QStringList{u"regno"_s, u"p_sco"_s}
        << QStringList{u"1010002|2"_s} << u"已執行 3 個指令"_s;
}

void TestCommand::runsTheLinesInTableOrder()
{
    QFETCH(QStringList, lines);
    QFETCH(QString, changes);
    QFETCH(QString, count);
    QFETCH(QStringList, header);
    QFETCH(QStringList, rows);
    QFETCH(QString, status);

    TestApp app;
    addCandidates(app.db());
    keepLines(app.db(), lines);
    command *screen = openCommand(app);
    QVERIFY(screen);
    QAbstractItemModelTester tester(screen->results,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QTRY_VERIFY(screen->grid->hasFocus());
    // By the access key this time; the second run below uses the mouse, so both ways to start are
    // covered.
    runWithAltG(screen);
    QCOMPARE(screen->statusText->text(), status);
    QCOMPARE(screen->resultText->toPlainText(), changes);
    QCOMPARE(screen->resultCount->text(), count);
    QCOMPARE(resultHeader(*screen), header);
    QCOMPARE(resultRows(*screen), rows);
    VERIFY_DESKTOP(app.desktop);
    QVERIFY(app.desktop.messages.isEmpty());

    // Every press runs the whole list again: the same outcome on what the first run left.
    auto stu = app.db().open(u"studata1"_s);
    // Counted after the first run, since that run may have deleted a candidate.
    const int candidates = stu->count();
    QTest::mouseClick(screen->runButton, Qt::LeftButton);
    // Checked without waiting: the click returns when the run is over.
    QCOMPARE(resultRows(*screen), rows);
    QCOMPARE(stu->count(), candidates);
    VERIFY_DESKTOP(app.desktop);
}

void TestCommand::aFailingLineStopsTheRun_data()
{
    QTest::addColumn<QString>("failing");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("logged");

    // The failing row is far down the table, so 499 rows have been given the new name before the
    // error. 134071 is U+20BB7, a character outside Big5. The message on the screen shows it,
    // while the log puts "…" in its place.
    QTest::newRow("a character Big5 lacks at the 500th row")
        << u"UPDATE studata1 SET p_name = CASE WHEN rowid = 500 THEN '王' || char(134071) ELSE "
           u"'改過' END"_s
        << u"資料表 studata1 第 500 筆的欄位 p_name：「𠮷」這個字無法以 Big5 儲存"_s
        << u"失敗：第 2 行：資料表 studata1 第 500 筆的欄位 p_name：「…」這個字無法以 Big5 "
           u"儲存；前面各行變更 1 筆"_s;
    // 72.5 * 100 is 7250.0, six characters for a field of five. Record 1 is the first to fail.
    QTest::newRow("a number too wide for its field")
        << u"UPDATE studata1 SET p_sco1 = p_sco1 * 100 WHERE p_schno = '12'"_s
        << u"資料表 studata1 第 1 筆的欄位 p_sco1：數值 7250.0 超出欄寬 5"_s
        << u"失敗：第 2 行：資料表 studata1 第 1 筆的欄位 p_sco1：數值 7250.0 超出欄寬 5；"
           u"前面各行變更 1 筆"_s;
    // SQLite's own words on the screen; the log keeps no part of what was typed.
    QTest::newRow("a column the table lacks")
        << u"UPDATE studata1 SET p_name = 王小明 WHERE regno = '1010001'"_s
        << u"no such column: 王小明"_s << u"失敗：第 2 行：SQL 指令無法執行；前面各行變更 1 筆"_s;
}

void TestCommand::aFailingLineStopsTheRun()
{
    QFETCH(QString, failing);
    QFETCH(QString, reason);
    QFETCH(QString, logged);

    TestApp app;
    addCandidates(app.db());
    auto stu = app.db().open(u"studata1"_s);
    {
        // Adds records 4 to 600 in one batch. The block ends the batch before the file's bytes are
        // read below.
        WriteBatch batch(*stu);
        for (int i = 4; i <= 600; ++i)
            addCandidate(*stu, QVariantMap{{u"regno"_s, u"3%1"_s.arg(i, 6, 10, QChar(u'0'))},
                                           {u"p_name"_s, QString(u"考生"_s + QString::number(i))},
                                           {u"p_schno"_s, u"30"_s}});
    }
    // The first line changes one record. The last would empty the table, so a run that went on
    // after the failure could not be missed.
    keepLines(app.db(), {u"UPDATE studata1 SET p_tel = '0227091234' WHERE regno = '2030001'"_s,
                         failing, u"DELETE FROM studata1"_s});
    // The file as it is before any statement, for comparison with the copy that the run makes.
    const QByteArray kept = fileBytes(app.db().pathOf(u"studata1"_s));
    command *screen = openCommand(app);
    QVERIFY(screen);
    QTRY_VERIFY(screen->grid->hasFocus());
    runWithAltG(screen);

    // The message gives the line's number, then the whole statement, then the reason on a line of
    // its own.
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"第 2 行："_s + failing + u'\n' + reason});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
    // The first line stands, the second changed nothing, the third never ran.
    QCOMPARE(screen->resultText->toPlainText(), u"第 1 行：已更新 1 筆"_s);
    QCOMPARE(screen->statusText->text(), u"第 2 行的指令失敗，已執行 1 個指令"_s);
    QCOMPARE(stu->count(), 600);
    QCOMPARE(stu->rowAt(3).str(u"p_tel"), u"0227091234"_s);
    // Records before, at and after the failing one: none has the new name, so the rows already
    // written by that statement were taken back.
    for (int recno : {1, 2, 500, 600})
        QVERIFY(stu->rowAt(recno).str(u"p_name") != u"改過"_s);
    QCOMPARE(stu->rowAt(1).num(u"p_sco1"), 72.5);
    // Opened anew from the path, so this reads what is on disk and not what the open table holds.
    auto copy = Table::open(app.db().pathOf(u"studata1"_s));
    QCOMPARE(copy->count(), 600);
    QCOMPARE(copy->rowAt(500).str(u"p_name"), u"考生500"_s);

    const QList<LogEntry> log = JobLog(app.db().dataDir()).entries();
    // A failed run is logged as well, because its first line did change a record.
    QCOMPARE(log.size(), 1);
    QCOMPARE(log.first().job, u"命令視窗"_s);
    QCOMPARE(log.first().result, logged);
    // The copy taken before the run holds the rows as they were.
    const Snapshot before = Snapshots(app.db().dataDir()).list().first();
    QCOMPARE(fileBytes(before.path + u"/studata1.dbf"_s), kept);
}

void TestCommand::clearThenRunRunsNothing()
{
    TestApp app;
    addCandidates(app.db());
    // The DELETE is there to be noticed: if anything ran after clearing, the candidates would be
    // gone.
    keepLines(app.db(), {u"DELETE FROM studata1"_s, u"SELECT count(*) FROM studata1"_s});
    QPointer<command> screen = openCommand(app);
    QVERIFY(screen);
    QAbstractItemModelTester tester(screen->list,
                                    QAbstractItemModelTester::FailureReportingMode::QtTest);
    QCOMPARE(screen->list->rowCount(), 3);
    QTRY_VERIFY(screen->grid->hasFocus());
    key(Qt::Key_C, Qt::AltModifier);
    // The access key presses the button a moment later, so the row count is waited for. The blank
    // typing line goes too, which leaves 0 and not 1.
    QTRY_COMPARE(screen->list->rowCount(), 0);
    // (Held by the window: read from its file.)
    QCOMPARE(Table::open(app.db().pathOf(u"command"_s))->count(), 0);
    // Nothing to run is no error: the status line says so, and no message box opens.
    QTest::mouseClick(screen->runButton, Qt::LeftButton);
    QCOMPARE(screen->statusText->text(), u"沒有要執行的指令"_s);
    QCOMPARE(app.db().open(u"studata1"_s)->count(), 3);
    QVERIFY(screen->resultText->toPlainText().isEmpty());
    QCOMPARE(screen->results->rowCount(), 0);
    // No statement ran, so there is neither a copy nor a log entry.
    QVERIFY(Snapshots(app.db().dataDir()).list().isEmpty());
    QVERIFY(JobLog(app.db().dataDir()).entries().isEmpty());
    VERIFY_DESKTOP(app.desktop);
    QVERIFY(app.desktop.messages.isEmpty());

    // The emptied list takes a new first line from the arrow key.
    screen->grid->setFocus();
    // The click on the button had taken the focus from the grid, and the arrow key needs it there.
    QTRY_VERIFY(screen->grid->hasFocus());
    key(Qt::Key_Down);
    QCOMPARE(screen->list->rowCount(), 1);
    type(u"SELECT count(*) FROM studata1"_s);
    enter(screen->grid);
    QTest::mouseClick(screen->runButton, Qt::LeftButton);
    // Counts the three candidates, so the list works again after being emptied.
    QCOMPARE(resultRows(*screen), QStringList{u"3"_s});
    // Closed while a line is being typed: the line is kept as typed.
    screen->grid->setFocus();
    QTRY_VERIFY(screen->grid->hasFocus());
    key(Qt::Key_Down);
    type(u"SELECT 1"_s);
    // The focus is in the cell's editor, which shows that the line is still open when the window
    // closes.
    QVERIFY(!screen->grid->hasFocus());
    app.clickCloseBox(screen);
    QTRY_VERIFY(!screen);
    QCOMPARE(keptLines(app.db()), (QStringList{u"SELECT count(*) FROM studata1"_s, u"SELECT 1"_s}));
}

void TestCommand::aChangingRunIsCopiedFirstAndLogged_data()
{
    // "copied" lists the tables that the copy must hold. An empty list means that the run may
    // leave neither copy nor log entry.
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QStringList>("copied");
    QTest::addColumn<QString>("logged");

    // The CREATE writes only to a temporary table, so no stored table changes.
    QTest::newRow("queries alone change nothing")
        << QStringList{u"SELECT count(*) FROM studata1"_s,
                       u"CREATE TEMP TABLE t AS SELECT * FROM kind"_s, u"SELECT * FROM t"_s}
        << QStringList() << QString();
    // Two scores are 60 or more (72.5 and 60) and one is below, so the changes of both lines add
    // up to 3.
    QTest::newRow("one table") << QStringList{u"SELECT count(*) FROM studata1"_s,
                                              u"UPDATE studata1 SET p_sco = 1 WHERE p_sco1 >= 60"_s,
                                              u"UPDATE studata1 SET p_sco = 2 WHERE p_sco1 < 60"_s}
                               << QStringList{u"studata1"_s} << u"完成，變更 3 筆"_s;
    // k holds the two different trades 01 and 03, so kind gets 2 records; deleting school 07 adds
    // 1, which makes 3. The table behind the INSERT must be copied although its rows come from a
    // temporary one.
    QTest::newRow("two tables in one copy, a table written through a temporary one")
        << QStringList{u"CREATE TEMP TABLE k AS SELECT DISTINCT p_kindno AS no FROM studata1"_s,
                       u"INSERT INTO kind (k_no) SELECT no FROM k"_s,
                       u"DELETE FROM studata1 WHERE p_schno = '07'"_s}
        << QStringList{u"kind"_s, u"studata1"_s} << u"完成，變更 3 筆"_s;
}

void TestCommand::aChangingRunIsCopiedFirstAndLogged()
{
    QFETCH(QStringList, lines);
    QFETCH(QStringList, copied);
    QFETCH(QString, logged);

    TestApp app;
    addCandidates(app.db());
    keepLines(app.db(), lines);
    // Both tables are read before the window opens, to serve later as the state that restoring
    // must bring back.
    QHash<QString, QByteArray> before;
    for (const QString &name : {u"studata1"_s, u"kind"_s})
        before.insert(name, fileBytes(app.db().pathOf(name)));
    command *screen = openCommand(app);
    QVERIFY(screen);
    QTest::mouseClick(screen->runButton, Qt::LeftButton);
    VERIFY_DESKTOP(app.desktop);
    QVERIFY(app.desktop.messages.isEmpty());

    const QList<Snapshot> snapshots = Snapshots(app.db().dataDir()).list();
    const QList<LogEntry> log = JobLog(app.db().dataDir()).entries();
    // The rows without changes end here, since there is no copy to look into or put back.
    if (copied.isEmpty()) {
        QVERIFY(snapshots.isEmpty());
        QVERIFY(log.isEmpty());
        return;
    }
    QCOMPARE(snapshots.size(), 1);
    const Snapshot &s = snapshots.first();
    QCOMPARE(s.job, u"命令視窗"_s);
    QCOMPARE(s.tableNames(), copied);
    QCOMPARE(log.size(), 1);
    // The log entry names the copy that was made for its run, so the two can be matched later.
    QCOMPARE(log.first().snapshot, s.name);
    QCOMPARE(log.first().tables, copied);
    QCOMPARE(log.first().result, logged);
    // Each copied table really differs now; otherwise the comparison after restoring would prove
    // nothing.
    for (const QString &name : copied)
        QVERIFY(fileBytes(app.db().pathOf(name)) != before.value(name));

    // Put back as the restore screen does: the tables are as they were before the run.
    app.closeModeless();
    // The windows are closed before this, so none of them is open on the tables while the copy is
    // put back.
    restoreSnapshot(app.db(), s);
    for (const QString &name : copied)
        QCOMPARE(fileBytes(app.db().pathOf(name)), before.value(name));
    QCOMPARE(app.db().open(u"studata1"_s)->count(), 3);
}

void TestCommand::theCandidateScreenShowsWhatAStatementChanged()
{
    TestApp app;
    addCandidates(app.db());
    // This handle shares its order and current record with the screens, which is why the test can
    // set the order here and read it back after the window has opened.
    auto stu = app.db().open(u"studata1"_s);
    auto *form = app.open<registration::studata>(7);
    QVERIFY(form);
    form->Recordbtn1->fstcmd->click();
    QCOMPARE(form->nameEdit->text(), u"王小明"_s);
    // An order other than regno, so that the change to regno on opening can be seen.
    stu->setOrder(u"p_idkd"_s);

    // Its "命令" opens the window with the candidates in admission-number order.
    QTest::mouseClick(form->commandButton, Qt::LeftButton);
    auto *screen = qobject_cast<command *>(app.screenOf(commandLine));
    QVERIFY(screen);
    QCOMPARE(stu->order(), u"regno"_s);
    QCOMPARE(form->nameEdit->text(), u"王小明"_s);
    // Once open, the button and the menu line bring the same window to the front.
    QTest::mouseClick(form->commandButton, Qt::LeftButton);
    app.clickMenu(commandLine);
    // The candidate screen and one command window, although the window was asked for three times.
    QCOMPARE(app.modeless().size(), 2);
    // A new opening would have gone through adding a blank line again; one line shows that the
    // window was only brought forward.
    QCOMPARE(screen->list->rowCount(), 1);

    screen->grid->setFocus();
    QTRY_VERIFY(screen->grid->hasFocus());
    type(u"UPDATE studata1 SET p_name = '王大明', p_sco1 = 81 WHERE regno = '1010001'"_s);
    runWithAltG(screen); // typed and not yet left: the run takes it
    QCOMPARE(screen->resultText->toPlainText(), u"第 1 行：已更新 1 筆"_s);
    // The statement went around the table object, so this checks that the open handle sees the new
    // value and no old copy of the row.
    QCOMPARE(stu->rowAt(1).str(u"p_name"), u"王大明"_s);
    // The candidate screen, on the same candidate, shows the new values.
    QTRY_COMPARE(form->nameEdit->text(), u"王大明"_s);
    // Shown at the field's width of five, hence the space in front.
    QCOMPARE(form->sco1Text->text(), u" 81.0"_s);
    // The run leaves the candidate screen's place alone: same record, same order.
    QCOMPARE(stu->recno(), 1);
    QCOMPARE(stu->order(), u"regno"_s);
    VERIFY_DESKTOP(app.desktop);
}

void TestCommand::aQueryKeepsItsFirstRowsAndCountsAll()
{
    TestApp app;
    addCandidates(app.db());
    // Calls runCommands directly, without a window, since the number of rows kept is an option
    // here.
    utilities::CommandOptions options;
    options.lines = {u"SELECT regno FROM studata1 ORDER BY regno DESC"_s};
    options.shownRows = 2;
    QStringList told;
    // Called during the run; it writes to told through a reference, so told has to outlive the
    // call.
    options.progress = [&told](int done, int total, const QString &status) {
        told << u"%1/%2 %3"_s.arg(done).arg(total).arg(status);
    };
    const utilities::CommandResult r = utilities::runCommands(app.db(), options);
    // All three rows are counted but only two kept. In falling order these are 2030001 and
    // 1010002, so the second row kept is 1010002.
    QCOMPARE(r.rowCount, 3);
    QCOMPARE(r.rows.size(), 2);
    QCOMPARE(sqlText(r.rows.at(1).at(0)), u"1010002"_s);
    // One call for the one line, made before it runs: 0 of 1 done.
    QCOMPARE(told, QStringList{u"0/1 執行第 1 行 .."_s});
}

QTEST_MAIN(TestCommand)
#include "tst_command.moc"
