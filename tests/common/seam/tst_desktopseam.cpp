#include "common/forms/browsewindow.h"
#include "common/forms/tablemodel.h"
#include "common/output/report.h"
#include "common/seam/desktopseam.h"
#include "data/table.h"
#include "tests/support/scripteddesktop.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace Qt::StringLiterals;
using namespace dorvane;

// Stands in for the desktop's spreadsheet program.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public Q_SLOTS:
    // QDesktopServices finds this slot by the name "open" given to setUrlHandler, so it must stay
    // a slot with a single QUrl parameter.
    void open(const QUrl &url) { opened.append(url); }
};

// Qt Test runs each private slot as a test and feeds it the rows from the slot of the same name
// ending in _data, if there is one. The helpers stay outside the slots section so that they are
// not run as tests.
class TestDesktopSeam : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so files from one test are still there for the next. Tests
    // that call smallTable() share the path people.dbf.
    QTemporaryDir m_tmp;

    // Runs f on the next modal dialog of type T once it is up.
    template <typename T, typename F> static void whenShown(F f)
    {
        // Call this before the blocking call under test: the zero timer fires only once an event
        // loop runs, which is the dialog's own. The cast gives null if no modal dialog is up or it
        // has another type, and then f is not run. A failed QVERIFY here leaves only the lambda,
        // not the test. What f captures by reference must live until the timer has fired.
        QTimer::singleShot(0, [f] {
            auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
            QVERIFY(dialog);
            f(dialog);
        });
    }

    // Makes a free-standing table of two records: record 1 has age 17 and record 2 has age 16.
    // Each appendBlank() makes the new record current, so the set calls after it fill that record.
    std::unique_ptr<Table> smallTable()
    {
        TableDef def;
        def.name = u"people"_s;
        def.fields = {{u"name"_s, 'C', 10, 0}, {u"age"_s, 'N', 3, 0}};
        def.inDatabase = false;
        auto t = Table::create(QDir(m_tmp.path()).filePath(u"people.dbf"_s), def);
        t->appendBlank();
        t->setStr(u"name"_s, u"陳大文"_s);
        t->setNum(u"age"_s, 17);
        t->appendBlank();
        t->setStr(u"name"_s, u"王小明"_s);
        t->setNum(u"age"_s, 16);
        return t;
    }

private Q_SLOTS:
    void messagesAreMessageBoxes_data()
    {
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("boxIcon");
        // Each row pairs the seam's icon with the Qt icon it must turn into. Both are stored as
        // int, but they come from different enums and need not have equal values.
        QTest::newRow("information") << int(MsgIcon::Information) << int(QMessageBox::Information);
        QTest::newRow("error") << int(MsgIcon::Critical) << int(QMessageBox::Critical);
        QTest::newRow("warning") << int(MsgIcon::Warning) << int(QMessageBox::Warning);
    }
    void messagesAreMessageBoxes()
    {
        QFETCH(int, icon);
        QFETCH(int, boxIcon);
        DesktopSeam desk;
        QString text, title;
        // No icon or button set has the value -1, so the comparisons fail if the callback never
        // filled these in.
        int shownIcon = -1, buttons = -1;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            text = box->text();
            title = box->windowTitle();
            shownIcon = box->icon();
            buttons = int(box->standardButtons());
            box->accept();
        });
        // Returns only after the callback accepts the box. The checks come after it, so a mismatch
        // cannot skip accept() and leave this call waiting. The two spaces in the text must reach
        // the box unchanged.
        desk.message(u"轉入  120筆"_s, MsgIcon(icon));
        QCOMPARE(text, u"轉入  120筆"_s);
        // No title was passed, so this is the default one.
        QCOMPARE(title, u"訊息視窗"_s);
        QCOMPARE(shownIcon, boxIcon);
        QCOMPARE(buttons, int(QMessageBox::Ok));
    }

    void questionsAreYesNo_data()
    {
        QTest::addColumn<int>("pressed");
        QTest::addColumn<bool>("answer");
        QTest::newRow("yes") << int(QMessageBox::Yes) << true;
        QTest::newRow("no") << int(QMessageBox::No) << false;
    }
    void questionsAreYesNo()
    {
        QFETCH(int, pressed);
        QFETCH(bool, answer);
        DesktopSeam desk;
        int buttons = -1, shownIcon = -1;
        QString title, yesText;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            buttons = int(box->standardButtons());
            shownIcon = box->icon();
            title = box->windowTitle();
            yesText = box->button(QMessageBox::Yes)->text();
            // Clicks the real button, so the answer travels the same way as a user's click.
            box->button(QMessageBox::StandardButton(pressed))->click();
        });
        QCOMPARE(desk.ask(u"確定要刪除嗎?"_s, MsgIcon::Question, u"刪除"_s), answer);
        QCOMPARE(buttons, int(QMessageBox::Yes | QMessageBox::No));
        QCOMPARE(shownIcon, int(QMessageBox::Question));
        QCOMPARE(title, u"刪除"_s);
    }

    void choicesShowTheirButtons_data()
    {
        QTest::addColumn<QString>("press"); // a caption, or empty for the Escape key
        QTest::addColumn<int>("answer");
        QTest::newRow("first") << u"列出問題"_s << 0;
        QTest::newRow("middle") << u"仍要產生"_s << 1;
        QTest::newRow("last") << u"取消"_s << 2;
        QTest::newRow("escape answers as the last") << QString() << 2;
    }
    void choicesShowTheirButtons()
    {
        QFETCH(QString, press);
        QFETCH(int, answer);
        DesktopSeam desk;
        QStringList shown;
        QString title, text;
        int shownIcon = -1;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            // buttons() need not list the buttons in the order the caller gave, so the captions
            // are gathered here and both lists are sorted before they are compared.
            for (QAbstractButton *b : box->buttons())
                shown << b->text();
            title = box->windowTitle();
            text = box->text();
            shownIcon = box->icon();
            if (press.isEmpty()) {
                // Escape must count as the last choice: with three buttons the answer is 2, the
                // same as pressing the third.
                QTest::keyClick(box, Qt::Key_Escape);
                return;
            }
            for (QAbstractButton *b : box->buttons()) {
                if (b->text() == press)
                    b->click();
            }
        });
        const QStringList buttons = {u"列出問題"_s, u"仍要產生"_s, u"取消"_s};
        // The answer is the index in the caller's list, wherever the box places the button:
        // pressing the second caption gives 1.
        QCOMPARE(desk.choose(u"有 3 筆問題"_s, buttons, MsgIcon::Question), answer);
        shown.sort();
        QStringList expected = buttons;
        expected.sort();
        QCOMPARE(shown, expected);
        QCOMPARE(title, u"訊息視窗"_s);
        QCOMPARE(text, u"有 3 筆問題"_s);
        QCOMPARE(shownIcon, int(QMessageBox::Question));
    }

    void browseEditsTheTableAndWaits()
    {
        auto table = smallTable();
        // Record numbers start at 1 and grid rows at 0, so record 2 must show up as current row 1.
        table->go(2);
        DesktopSeam desk;
        bool shown = false;
        whenShown<BrowseWindow>([&](BrowseWindow *window) {
            shown = true;
            QCOMPARE(window->windowTitle(), u"學生"_s);
            QTableView *view = window->view();
            QCOMPARE(view->model()->rowCount(), 2);
            QCOMPARE(view->currentIndex().row(), 1); // where the table's pointer stands
            // Row 1, column 1 is the age of record 2. The edit is given as text and must reach the
            // table as the number 18.
            QVERIFY(view->model()->setData(view->model()->index(1, 1), u"18"_s));
            window->close();
        });
        desk.browse(*table, u"學生"_s);
        // Also shows that browse() waits: had it returned at once, the timer would not have fired
        // yet and this would still be false.
        QVERIFY(shown);
        // Positions the table again instead of relying on where browsing left its pointer.
        table->go(2);
        QCOMPARE(table->num(u"age"_s), 18.0);
    }

    void editingTheKeyInTheGridMovesTheRow()
    {
        TableDef def;
        def.name = u"keyed"_s;
        def.fields = {{u"name"_s, 'C', 10, 0}};
        // The tag on name provides the order the grid follows, so changing a name changes where
        // its row belongs.
        def.tags = {{u"name"_s, {u"name"_s}, false}};
        def.inDatabase = false;
        auto table = Table::create(QDir(m_tmp.path()).filePath(u"keyed.dbf"_s), def);
        for (const QString &n : {u"b"_s, u"c"_s, u"d"_s}) {
            table->appendBlank();
            table->setStr(u"name"_s, n);
        }
        table->setOrder(u"name"_s);
        // Built directly and shown without blocking, so the test can drive the grid step by step
        // instead of from a queued callback.
        BrowseWindow window(*table, u"keyed"_s, [](const QString &) {});
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QTableView *view = window.view();
        const QModelIndex last = view->model()->index(2, 0); // "d"
        view->setCurrentIndex(last);
        view->edit(last);
        // The open cell editor is a child of the viewport, which is how it can be found without
        // knowing the delegate.
        auto *editor = view->viewport()->findChild<QLineEdit *>();
        QVERIFY(editor);
        QCOMPARE(editor->text(), u"d"_s);
        // With the old text selected, typing replaces it; otherwise the key would be added to "d".
        editor->selectAll();
        QTest::keyClicks(editor, u"a"_s);
        QTest::keyClick(editor, Qt::Key_Return); // the grid commits on its next turn
        // Record 3 keeps its number when its key changes; only its place in the order moves, from
        // grid row 2 to row 0. The check retries because the commit comes later than the key
        // press.
        QTRY_COMPARE(table->rowAt(3).str(u"name"_s), u"a"_s);
        // Reads the first column from top to bottom, so the list shows the order as the grid has
        // it.
        auto shown = [view] {
            QStringList out;
            for (int r = 0; r < view->model()->rowCount(); ++r)
                out.append(view->model()->data(view->model()->index(r, 0)).toString());
            return out;
        };
        QTRY_COMPARE(shown(), (QStringList{u"a"_s, u"b"_s, u"c"_s}));
        QCOMPARE(view->currentIndex().row(), 0); // the edited row stays current where it went
    }

    void browseRefusesWhatBig5CannotHold()
    {
        auto table = smallTable();
        DesktopSeam desk;
        QString told;
        whenShown<BrowseWindow>([&](BrowseWindow *window) {
            QAbstractItemModel *model = window->view()->model();
            // Queued from inside the first callback because setData() itself blocks on the error
            // box. By then the message box is the active modal widget, above the browse window.
            whenShown<QMessageBox>([&](QMessageBox *box) {
                told = box->text();
                QCOMPARE(box->icon(), QMessageBox::Critical);
                box->accept();
            });
            // The emoji has no Big5 code, so the edit must be refused with false, and the record
            // must keep its old name.
            QVERIFY(!model->setData(model->index(0, 0), u"😀"_s));
            window->close();
        });
        desk.browse(*table);
        QVERIFY(!told.isEmpty());
        table->go(1);
        QCOMPARE(table->str(u"name"_s), u"陳大文"_s);
    }

    void fileDialogGivesThePathOrNothing()
    {
        const QString path = QDir(m_tmp.path()).filePath(u"import.dbf"_s);
        QFile f(path);
        // An empty file is enough: it has to exist so that a dialog taking only existing files
        // will accept it.
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.close();
        DesktopSeam desk;
        QString label, title;
        whenShown<QFileDialog>([&](QFileDialog *dialog) {
            title = dialog->windowTitle();
            label = dialog->labelText(QFileDialog::Accept);
            dialog->selectFile(path);
            // accept() is protected in QFileDialog, so it is invoked by name through the
            // meta-object.
            QMetaObject::invokeMethod(dialog, "accept");
        });
        QCOMPARE(desk.openFile(u"選擇轉入檔"_s, u"資料檔 (*.dbf)"_s, m_tmp.path(), u"轉入"_s),
                 path);
        QCOMPARE(title, u"選擇轉入檔"_s);
        QCOMPARE(label, u"轉入"_s);
        // A cancelled dialog must give an empty string, which is how callers tell it from a chosen
        // path.
        whenShown<QFileDialog>([](QFileDialog *dialog) { dialog->reject(); });
        QCOMPARE(desk.openFile(u"選擇轉入檔"_s, u"資料檔 (*.dbf)"_s, m_tmp.path()), QString());
    }

    // The workbook opens in the spreadsheet program and says nothing more; only a workbook no
    // program opened is told, with where it was saved.
    void workbookIsOpened()
    {
        UrlCatcher catcher;
        QDesktopServices::setUrlHandler(u"file"_s, &catcher, "open");
        const QString path = QDir(m_tmp.path()).filePath(u"output/passstat.xlsx"_s);
        DesktopSeam desk;
        QString told;
        // Does not use whenShown(), which would fail the test when no box is up, and no box is the
        // expected result here. If one does appear, its text is kept and it is closed so that
        // showWorkbook() can return.
        QTimer::singleShot(0, [&told] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                told = box->text();
                box->accept();
            }
        });
        desk.showWorkbook(path);
        // Gives the timer its turn if showWorkbook() never ran an event loop, while the string it
        // writes to still exists.
        QTest::qWait(0);
        // Done before the comparisons, because a failing QCOMPARE returns at once and would leave
        // the handler pointing at a destroyed catcher.
        QDesktopServices::unsetUrlHandler(u"file"_s);
        QCOMPARE(catcher.opened, QList<QUrl>{QUrl::fromLocalFile(path)});
        QCOMPARE(told, QString());
    }

    void workbookNotOpenedIsTold()
    {
        const QString path = QDir(m_tmp.path()).filePath(u"output/passstat.xlsx"_s);
        DesktopSeam desk;
        QList<QUrl> tried;
        // Replaces the way URLs are opened. Returning false reports that no program took the
        // workbook, which must lead to the warning box.
        desk.setOpener([&tried](const QUrl &url) {
            tried << url;
            return false;
        });
        QString told;
        int icon = -1;
        whenShown<QMessageBox>([&](QMessageBox *box) {
            told = box->text();
            icon = box->icon();
            box->accept();
        });
        desk.showWorkbook(path);
        QCOMPARE(tried, QList<QUrl>{QUrl::fromLocalFile(path)});
        // The URL is built from the path with forward slashes, but the user is shown the
        // platform's own separators.
        QCOMPARE(told, u"無法開啟活頁簿，活頁簿已存到 "_s + QDir::toNativeSeparators(path));
        QCOMPARE(icon, int(QMessageBox::Warning));
    }

    void reportToPdf()
    {
        auto pages = std::make_shared<PageModel>();
        pages->pageSize = QSizeF(210, 297);
        PageItem item;
        item.rect = QRectF(20, 20, 100, 10);
        item.text = u"座位表"_s;
        pages->pages.append(Page{{item}});
        const QString pdf = QDir(m_tmp.path()).filePath(u"sit.pdf"_s);
        DesktopSeam desk;
        // No callback is queued, so writing a PDF must finish without a dialog, and the file must
        // be complete enough to read when this returns.
        desk.showReport(u"sit"_s, pages, ReportDest::Pdf, pdf);
        QFile f(pdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // Compares only the signature that begins a PDF file; the layout of the page is not
        // checked.
        QVERIFY(f.read(5) == "%PDF-");
    }

    // --- The test desktop itself ------------------------------------------------------
    void scriptedDesktopAnswersAndRecords()
    {
        auto table = smallTable();
        ScriptedDesktop desk;
        desk.expectQuestion(u"確定嗎?"_s, true);
        desk.expectQuestion(u"再確定一次?"_s, false);
        desk.answerFile(u"/tmp/a.dbf"_s);
        // Runs in place of the browse window and edits the table it is given, so the age set here
        // can be read back from record 1 afterwards.
        desk.setBrowseAction([](Table &t) {
            t.go(1);
            t.setNum(u"age"_s, 20);
        });
        QVERIFY(desk.ask(u"確定嗎?"_s));
        QVERIFY(!desk.ask(u"再確定一次?"_s, MsgIcon::Warning, u"注意"_s));
        desk.error(u"錯了"_s);
        desk.info(u"好了"_s, u"完成"_s);
        QCOMPARE(desk.openFile(u"開檔"_s, u"*.dbf"_s), u"/tmp/a.dbf"_s);
        desk.browse(*table, u"學生"_s);
        desk.showWorkbook(u"/x/y.xlsx"_s);
        desk.showReport(u"sit"_s, std::make_shared<PageModel>(), ReportDest::Printer);

        // Holds only if nothing failed and every scripted answer was used: here two questions and
        // one file.
        QVERIFY2(desk.ok(), qPrintable(desk.failureText()));
        QCOMPARE(desk.questionTexts(), (QStringList{u"確定嗎?"_s, u"再確定一次?"_s}));
        QCOMPARE(desk.questions.at(1).title, u"注意"_s);
        QCOMPARE(desk.questions.at(1).icon, MsgIcon::Warning);
        QCOMPARE(desk.messageTexts(), (QStringList{u"錯了"_s, u"好了"_s}));
        QCOMPARE(desk.messages.at(0).icon, MsgIcon::Critical);
        // error() was called without a title, so the record carries the same default title as the
        // real message box.
        QCOMPARE(desk.messages.at(0).title, u"訊息視窗"_s);
        QCOMPARE(desk.lastMessage().title, u"完成"_s);
        // The record holds the table's name, not the title passed to browse().
        QCOMPARE(desk.browsed, QStringList{u"people"_s});
        table->go(1);
        QCOMPARE(table->num(u"age"_s), 20.0);
        QCOMPARE(desk.workbooks, QStringList{u"/x/y.xlsx"_s});
        QCOMPARE(desk.reports.size(), 1);
        QCOMPARE(desk.reports.first().layoutName, u"sit"_s);
        QCOMPARE(desk.reports.first().dest, ReportDest::Printer);
    }

    void scriptedDesktopFailsOnWhatNobodyScripted()
    {
        ScriptedDesktop desk;
        // The expected failure is raised inside ask(), before the QVERIFY around it is judged.
        // ask() then returns false, so that QVERIFY passes, and Continue lets the test go on to
        // look at the recorded failure.
        QEXPECT_FAIL("", "an unscripted question fails the test", Continue);
        QVERIFY(!desk.ask(u"要覆蓋嗎?"_s));
        QCOMPARE(desk.failures().size(), 1);
        QVERIFY(desk.failures().first().contains(u"要覆蓋嗎?"_s));
        QVERIFY(!desk.ok());
    }

    void scriptedDesktopFailsOnOtherWords()
    {
        ScriptedDesktop desk;
        desk.expectQuestion(u"確定要刪除嗎?"_s, true);
        QEXPECT_FAIL("", "a question with other words fails the test", Continue);
        QVERIFY(!desk.ask(u"確定要刪除嗎？"_s)); // a full-width question mark
        QVERIFY(!desk.ok());
    }

    void scriptedChoicesPressTheirButton()
    {
        ScriptedDesktop desk;
        // Choices are scripted by caption and answered by position: the caption is third in the
        // list, so choose() returns 2.
        desk.expectChoice(u"有 3 筆問題"_s, u"取消"_s);
        const QStringList buttons = {u"列出問題"_s, u"仍要產生"_s, u"取消"_s};
        QCOMPARE(desk.choose(u"有 3 筆問題"_s, buttons), 2);
        // The default answers a choice that has no script of its own, here with index 1, and it is
        // recorded like a scripted one.
        desk.setDefaultChoice(u"仍要產生"_s);
        QCOMPARE(desk.choose(u"又有問題"_s, buttons), 1);
        QCOMPARE(desk.choices.size(), 2);
        QCOMPARE(desk.choices.at(0).answer, u"取消"_s);
        QCOMPARE(desk.choices.at(1).buttons, buttons);
        VERIFY_DESKTOP(desk);
    }

    void scriptedChoicesFailOnWhatWasNotScripted_data()
    {
        QTest::addColumn<QString>("scripted"); // empty: nothing scripted
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("asked");
        QTest::newRow("nothing scripted") << QString() << QString() << u"有問題"_s;
        QTest::newRow("other words") << u"有問題"_s << u"取消"_s << u"有問題！"_s;
        // The words match, but the scripted caption is not among the two buttons offered, so there
        // is no index to return.
        QTest::newRow("a button the box lacks") << u"有問題"_s << u"列出問題"_s << u"有問題"_s;
    }
    void scriptedChoicesFailOnWhatWasNotScripted()
    {
        QFETCH(QString, scripted);
        QFETCH(QString, button);
        QFETCH(QString, asked);
        ScriptedDesktop desk;
        if (!scripted.isEmpty())
            desk.expectChoice(scripted, button);
        QEXPECT_FAIL("", "a choice nobody scripted so fails the test", Continue);
        // In each row the answer is -1, which is no valid index, and exactly one failure is
        // recorded.
        QCOMPARE(desk.choose(asked, {u"仍要產生"_s, u"取消"_s}), -1);
        QCOMPARE(desk.failures().size(), 1);
        QVERIFY(!desk.ok());
    }

    void scriptedDesktopSaysWhatWasNeverUsed()
    {
        ScriptedDesktop desk;
        desk.expectQuestion(u"確定嗎?"_s, true);
        desk.answerFile(u"/tmp/b.dbf"_s);
        // Leftover script entries are not failures in themselves; ok() and failureText() add them,
        // one line each. A test that checks only failures() would miss them.
        QVERIFY(desk.failures().isEmpty());
        QVERIFY(!desk.ok());
        QCOMPARE(desk.failureText(), u"scripted question never asked: 確定嗎?\n"
                                     u"scripted file answer never used: /tmp/b.dbf"_s);
    }
};

// Creates the QApplication that the widgets need and runs the slots. The moc file is included
// below because the Q_OBJECT classes are defined in this source file rather than in a header.
QTEST_MAIN(TestDesktopSeam)
#include "tst_desktopseam.moc"
