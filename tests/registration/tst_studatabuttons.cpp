// The candidate screen's buttons that open the import, the export and the data checks.

#include "common/context.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/minus.h"
#include "registration/output.h"
#include "registration/studata.h"
#include "registration/txtin1.h"
#include "registration/utl.h"
#include "tests/registration/candidatefiles.h"
#include "tests/support/testapp.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStringEncoder>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::registration;
using namespace dorvane::testing;

namespace {

// Stores the rows out of admission order: record 1 is 0010002, record 2 is 0010001, record 3 is
// 0010003. A test can therefore tell a walk by record number from one by admission number. Each ID
// ends in the last digit of its admission number, so no two candidates share one.
void addThree(Database &db)
{
    auto stu = db.open(u"studata1"_s);
    for (const auto &[regno, name] :
         {std::pair{u"0010002"_s, u"乙"_s}, std::pair{u"0010001"_s, u"甲"_s},
          std::pair{u"0010003"_s, u"丙"_s}}) {
        stu->appendBlank();
        stu->setStr(u"regno", regno);
        stu->setStr(u"p_name", name);
        stu->setStr(u"p_kindno", u"01"_s);
        stu->setStr(u"p_id", u"A00000000"_s + regno.right(1));
    }
}

// Runs `inside` on the modal screen of type T that a mouse click on `opener` brings up, then
// closes it with its button `closeCaption`.
template <typename T>
bool whileOpen(QAbstractButton *opener, const QString &closeCaption,
               const std::function<void(T *)> &inside = {})
{
    // The click does not return while the modal screen is up, so the work on that screen has to be
    // handed over as a callback. A QVERIFY that fails inside `inside` returns from that lambda
    // only; the closing step below still runs.
    return TestApp::whileModal<T>([opener] { TestApp::click(opener); },
                                  [&](T &screen) {
                                      // An empty std::function throws when called, and callers
                                      // that only open and close the screen pass none.
                                      if (inside)
                                          inside(&screen);
                                      // `inside` may already have closed the screen, and then its
                                      // button must not be clicked again.
                                      if (screen.isVisible())
                                          TestApp::click(findButton(&screen, closeCaption));
                                  });
}

} // namespace

// QTest runs the private slots as tests; a slot named like another plus `_data` supplies the rows
// for that one and is not run by itself.
class tst_StudataButtons : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void exportHoldsCandidatesExclusively();
    void importReturnsInAdmissionOrder();
    void importTakesATypedPath_data();
    void importTakesATypedPath();
    void importBrowseNamesTheCodePage_data();
    void importBrowseNamesTheCodePage();
    void checksReturnToTheRow();
    void strayKeysChangeNothing();
    void closingWritesTheShownCandidate();
};

void tst_StudataButtons::exportHoldsCandidatesExclusively()
{
    TestApp app;
    addThree(app.db());
    auto *opened = app.open<studata>(7);
    QVERIFY(opened);
    studata &screen = *opened;
    auto *button = findButton(&screen, u"匯出"_s);
    QVERIFY(button && button->isEnabled());
    QCOMPARE(button->toolTip(), u"將目前的報名建檔資料轉出，可以併入其他檔中"_s);
    // The order is moved off regno first. Otherwise the check for regno after the export would
    // pass even if the button had left the order alone.
    screen.table().setOrder(u"p_name"_s);

    // The number in the expected message is right-aligned in five columns, hence the four spaces
    // before the 3.
    QVERIFY(whileOpen<output>(button, u"結束作業(&X)"_s, [](output *o) {
        findButton<QRadioButton>(o, u"HOMEPAGE"_s)->setChecked(true);
        findButton(o, u"開始轉出(&T)"_s)->click();
    }));
    QCOMPARE(app.desktop.messageTexts(), QStringList{u"共轉出    3筆資料"_s});
    QVERIFY(QFileInfo::exists(app.path(u"DATA1.dbf"_s)));
    // back, shared, in admission-number order on the first candidate
    QCOMPARE(screen.table().order(), u"regno"_s);
    // 0010001 is record 2, so landing on it shows a move to the first row of the order, not to the
    // first record.
    QCOMPARE(screen.table().str(u"regno"), u"0010001"_s);
    QVERIFY(!screen.Recordbtn1->precmd->isEnabled());
    QVERIFY(screen.Recordbtn1->lstcmd->isEnabled());
    // Opens the table a second time beside the screen, which has to work once the export screen is
    // gone.
    QVERIFY(app.db().open(u"studata1"_s));

    // Emptied by the export, the screen shows an empty table and goes on working.
    app.desktop.expectQuestion(u"確定要清除主檔"_s, true);
    // The answer to the clearing question is registered before the click, because the question
    // comes up while the modal screen is still running.
    QVERIFY(whileOpen<output>(button, u"結束作業(&X)"_s, [](output *o) {
        findButton<QCheckBox>(o, u"轉出後清除"_s)->setChecked(true);
        findButton(o, u"開始轉出(&T)"_s)->click();
    }));
    QCOMPARE(screen.table().count(), 0);
    // Record number 0 stands for no current row, the state the screen has to cope with after the
    // clearing.
    QCOMPARE(screen.table().recno(), 0);
    // Asks a freshly opened table as well, so the rows are gone from studata1 and not just from
    // the screen's view.
    QCOMPARE(app.db().open(u"studata1"_s)->count(), 0);
    // Adding a candidate starts from record number 0 here, with no row to leave or save.
    screen.Sltbtn1->newcmd->click();
    QCOMPARE(screen.table().count(), 1);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void tst_StudataButtons::importReturnsInAdmissionOrder()
{
    TestApp app;
    addThree(app.db());
    auto *opened = app.open<studata>(7);
    QVERIFY(opened);
    studata &screen = *opened;
    auto *button = findButton(&screen, u"匯入"_s);
    QVERIFY(button && button->isEnabled());
    QCOMPARE(button->toolTip(), u"轉入報名建檔資料(不排准考證號碼)"_s);
    screen.table().setOrder(u"p_name"_s);
    // Nothing is imported: opening and closing the import screen is enough to bring the order and
    // the row back.
    QVERIFY(whileOpen<txtin1>(button, u"結束作業(&X)"_s));
    QCOMPARE(screen.table().order(), u"regno"_s);
    QCOMPARE(screen.table().str(u"regno"), u"0010001"_s);
    // Opened on the last candidate, the screen came back on the first: the way on is open.
    QVERIFY(!screen.Recordbtn1->fstcmd->isEnabled());
    // click() does nothing on a disabled button, so arriving at 0010002 also proves that nxtcmd
    // was enabled again.
    screen.Recordbtn1->nxtcmd->click();
    QCOMPARE(screen.table().str(u"regno"), u"0010002"_s);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// The school's file named by typing its path into [來源]: Enter shows it, as the open button
// does, and 開始轉入 takes it in.
void tst_StudataButtons::importTakesATypedPath_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("found");
    // The typed name carries no folder. The test creates the file under app.path(), so it is found
    // only if the name is resolved against that folder and not the working directory.
    QTest::newRow("relative to the application folder") << u"school.dbf"_s << true;
    QTest::newRow("a file that is not there") << u"nothere.dbf"_s << false;
}

void tst_StudataButtons::importTakesATypedPath()
{
    QFETCH(QString, typed);
    QFETCH(bool, found);
    TestApp app;
    addThree(app.db());
    QVariantMap row{{u"p_id"_s, u"B223456781"_s},
                    {u"p_kindno"_s, u"05"_s},
                    {u"p_name"_s, u"林美麗"_s},
                    {u"p_cor"_s, u"A"_s}};
    // reset() drops the test's own handle on the new file at once, before the import screen opens
    // it.
    makeSource(app.path(u"school.dbf"_s), candidateColumns(), {row}).reset();
    auto *opened = app.open<studata>(7);
    QVERIFY(opened);
    QVERIFY(whileOpen<txtin1>(findButton(opened, u"匯入"_s), u"結束作業(&X)"_s, [&](txtin1 *t) {
        QLineEdit *source = nullptr;
        // The line edit is picked by its accessible name, so the test does not depend on the
        // layout or on the member's name.
        for (auto *e : t->findChildren<QLineEdit *>())
            if (e->accessibleName() == u"[來源]"_s)
                source = e;
        // On failure this leaves the lambda only; whileOpen still closes the import screen, and
        // the test is marked as failed.
        QVERIFY(source);
        QTest::keyClicks(source, typed);
        QTest::keyClick(source, Qt::Key_Return);
        // Enter has already tried the path once, and this click uses it a second time. That is why
        // a missing file is reported twice below.
        findButton(t, u"開始轉入(&T)"_s)->click();
    }));
    if (found) {
        QCOMPARE(app.desktop.browsed, QStringList{u"school"_s});
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"轉入    1筆，新增    1筆資料"_s});
        // The three candidates from addThree plus the one imported.
        QCOMPARE(app.db().open(u"studata1"_s)->count(), 4);
    } else {
        const QString told =
            u"找不到檔案 "_s + QDir::toNativeSeparators(app.path(u"nothere.dbf"_s)) + u"。"_s;
        QCOMPARE(app.desktop.browsed, QStringList{});
        // One message answers Enter and one answers the import button; neither leads to a browse
        // or a new row.
        QCOMPARE(app.desktop.messageTexts(), (QStringList{told, told}));
        QCOMPARE(app.db().open(u"studata1"_s)->count(), 3);
    }
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// A school's file whose header names another code page than the Big5 it holds: the browse
// before the import names the code page it was read with, and a .cpg holding 950 sets it right.
void tst_StudataButtons::importBrowseNamesTheCodePage_data()
{
    // `mark` goes into the file header, and `codePage` is the name expected in the browse title.
    // In the last row the header still says 1252, but the side file wins.
    QTest::addColumn<int>("mark");
    QTest::addColumn<QByteArray>("cpg"); // empty: no .cpg beside the file
    QTest::addColumn<QString>("codePage");
    QTest::addColumn<bool>("readable");
    QTest::newRow("marked Big5") << 0x78 << QByteArray() << u"windows-950"_s << true;
    QTest::newRow("marked 1252") << 0x03 << QByteArray() << u"windows-1252"_s << false;
    QTest::newRow("marked 437") << 0x01 << QByteArray() << u"IBM437"_s << false;
    QTest::newRow("marked 1252, .cpg holding 950")
        << 0x03 << QByteArray("950") << u"windows-950"_s << true;
}

void tst_StudataButtons::importBrowseNamesTheCodePage()
{
    QFETCH(int, mark);
    QFETCH(QByteArray, cpg);
    QFETCH(QString, codePage);
    QFETCH(bool, readable);
    TestApp app;
    addThree(app.db());
    const QString path = app.path(u"school.dbf"_s);
    // The name is encoded as Big5 whatever `mark` says, so the header byte is the only thing that
    // differs between the files. Its three characters take six bytes and fit the 12-byte column.
    writeRawDbf(path, {{"P_ID", 'C', 10}, {"P_NAME", 'C', 12}},
                {{"B223456781", QByteArray(QStringEncoder("windows-950").encode(u"林美麗"_s))}},
                uchar(mark));
    // `side` is closed at the end of this block, which puts its contents on disk before the import
    // screen looks for them.
    if (!cpg.isEmpty()) {
        QFile side(app.path(u"school.cpg"_s));
        QVERIFY(side.open(QIODevice::WriteOnly));
        side.write(cpg);
    }
    QString shown;
    // Must be set before the screen opens, since the browse runs inside the modal screen. It
    // copies the text out because the table is only at hand during the call.
    app.desktop.setBrowseAction([&shown](Table &t) {
        t.top();
        shown = t.str(u"p_name");
    });
    auto *opened = app.open<studata>(7);
    QVERIFY(opened);
    QVERIFY(whileOpen<txtin1>(findButton(opened, u"匯入"_s), u"結束作業(&X)"_s, [](txtin1 *t) {
        for (auto *e : t->findChildren<QLineEdit *>())
            if (e->accessibleName() == u"[來源]"_s) {
                // Only Enter is sent, not the import button, so the browse is shown but nothing is
                // taken in and the count below stays at 3.
                QTest::keyClicks(e, u"school.dbf"_s);
                QTest::keyClick(e, Qt::Key_Return);
            }
    }));
    QCOMPARE(app.desktop.browseTitles,
             QStringList{QFileInfo(path).absoluteFilePath() + u"  代碼頁: "_s + codePage});
    // Compares two truths: where `readable` is false the text must differ from the real name, so a
    // wrong code page that still showed it correctly would fail too.
    QCOMPARE(shown == u"林美麗"_s, readable);
    QCOMPARE(app.db().open(u"studata1"_s)->count(), 3);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

void tst_StudataButtons::checksReturnToTheRow()
{
    TestApp app;
    addThree(app.db());
    auto *opened = app.open<studata>(7);
    QVERIFY(opened);
    studata &screen = *opened;
    auto *button = findButton(&screen, u"維護"_s);
    QVERIFY(button && button->isEnabled());
    QCOMPARE(button->toolTip(), u"特殊維護資料功能"_s);
    // Record 1 is the middle candidate by admission number. A return to the first or the last row
    // would therefore show up as a different record.
    QVERIFY(screen.table().go(1)); // 0010002
    QVERIFY(whileOpen<utl>(button, u"離開(&X)"_s, [](utl *u) {
        // the duplicate check walks the table in ID order
        findButton(u, u"執行(&G)"_s)->click();
    }));
    // The three IDs differ, so the check reports 0. No option is chosen before the run button, so
    // the duplicate check is the one already selected.
    QCOMPARE(app.desktop.lastMessage().text, u"全部檢查完畢，有0位重覆報名"_s);
    QCOMPARE(screen.table().order(), u"regno"_s);
    QCOMPARE(screen.table().recno(), 1);
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

namespace {

// Reads by record number and field index, so neither the order nor the current row matters. There
// is no test for deleted rows, so they are listed as well.
QStringList rowsOf(const Table &t)
{
    QStringList out;
    for (int r = 1; r <= t.recordCount(); ++r) {
        QStringList fields;
        for (int f = 0; f < t.fields().size(); ++f)
            fields << t.valueAt(r, f).toString();
        out << fields.join(u'|');
    }
    return out;
}

} // namespace

// The screens whose one button rewrites many rows open with the focus on a control that
// changes nothing, so a stray Enter or Space on opening them is harmless.
void tst_StudataButtons::strayKeysChangeNothing()
{
    TestApp app;
    addThree(app.db());
    auto stu = app.db().open(u"studata1"_s);
    for (int r = 1; r <= 3; ++r)
        stu->setValueAt(r, stu->fieldIndex(u"p_cor"), u"4"_s); // the recoding would change it
    // Taken after p_cor was set, so these are the values every later comparison must find
    // untouched.
    const QStringList before = rowsOf(*stu);
    auto *screen = app.open<studata>(7);
    QVERIFY(screen);
    // Focus arrives through the event loop, so the comparison is retried until it does.
    QTRY_COMPARE(QApplication::focusWidget(), screen->Sltbtn1->editcmd);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QCOMPARE(screen->Sltbtn1->mode, 0);
    QCOMPARE(rowsOf(*stu), before);

    QVERIFY(TestApp::whileModal<utl>(
        [screen] { TestApp::click(screen->utlButton); },
        [&](utl &u) {
            // Makes sure the focus is in the new screen and has not stayed on the one behind it,
            // or the keys below would prove nothing about this screen.
            QWidget *focus = QApplication::focusWidget();
            QVERIFY(focus && u.isAncestorOf(focus));
            QCOMPARE(qobject_cast<QAbstractButton *>(focus)->text(), u"清查重覆報名"_s);
            QTest::keyClick(focus, Qt::Key_Return);
            QTest::keyClick(focus, Qt::Key_Space);
            // A duplicate check that had run would have left its result message here.
            QVERIFY(app.desktop.messages.isEmpty());
            QCOMPARE(rowsOf(*stu), before);

            // Choosing this option makes the run button open a second modal screen on top of the
            // first, so the inner checks are nested in the outer ones.
            findButton<QRadioButton>(&u, u"部別代碼轉碼"_s)->click();
            QVERIFY(TestApp::whileModal<minus>(
                [&u] { findButton(&u, u"執行(&G)"_s)->click(); },
                [&](minus &m) {
                    QWidget *at = QApplication::focusWidget();
                    QVERIFY(at && m.isAncestorOf(at));
                    QCOMPARE(qobject_cast<QAbstractButton *>(at)->text(), u"結束作業(&X)"_s);
                    QTest::keyClick(at, Qt::Key_Return);
                    // Return must not press the focused close button; the screen is still up when
                    // Space is tried.
                    QVERIFY(m.isVisible());
                    QCOMPARE(rowsOf(*stu), before);
                    // Space presses the focused button: it only closes the screen.
                    QTest::keyClick(at, Qt::Key_Space);
                    QTRY_VERIFY(!m.isVisible());
                    QCOMPARE(rowsOf(*stu), before);
                }));
        }));
    QCOMPARE(rowsOf(*stu), before);
    QVERIFY(app.desktop.messages.isEmpty());
    VERIFY_DESKTOP(app.desktop);
}

void tst_StudataButtons::closingWritesTheShownCandidate()
{
    TestApp app;
    addThree(app.db());
    auto *screen = app.open<studata>(7);
    QVERIFY(screen);
    screen->Sltbtn1->editcmd->click();
    QCOMPARE(screen->nameEdit->text(), u"丙"_s); // the highest admission number
    screen->nameEdit->setFocus();
    QTRY_VERIFY(screen->nameEdit->hasFocus());
    // With the old name selected, the committed text replaces it; otherwise it would be inserted
    // beside it.
    screen->nameEdit->selectAll();
    // Chinese text reaches an edit field as an input method commit and not as key presses, so the
    // test sends that event directly.
    QInputMethodEvent im;
    im.setCommitString(u"丁"_s);
    QApplication::sendEvent(screen->nameEdit, &im);

    // The close box, with the name still being typed: it lands in the candidate it was typed
    // for, and the screen leaves the table on its first row.
    app.clickCloseBox(screen);
    auto stu = app.db().open(u"studata1"_s);
    QCOMPARE(stu->str(u"regno"), u"0010001"_s);
    QStringList names;
    // The names come out by admission number, 甲 乙 丁, although the records are stored as 乙, 甲, 丁.
    // Only 0010003 has a new name.
    for (int recno : stu->select())
        names << stu->rowAt(recno).str(u"p_name");
    QCOMPARE(names, (QStringList{u"甲"_s, u"乙"_s, u"丁"_s}));
    QVERIFY2(app.desktop.ok(), qPrintable(app.desktop.failureText()));
}

// The class with Q_OBJECT is defined in this .cpp, so its generated .moc has to be included below
// it.
QTEST_MAIN(tst_StudataButtons)
#include "tst_studatabuttons.moc"
