/*
 * Drives the upload screen with keys, mouse clicks and accessible names, and checks what it shows,
 * what it saves to the settings file and which output files a run leaves. Each test builds its own
 * TestApp; settings and candidates go in before the screen is opened, because on opening the
 * screen reads the saved values and writes defaults for missing ones. Boxes are mostly filled
 * through typeInto, whose closing Tab makes a box check and save its text. Saved values are read
 * back through a new Settings object on the same path, so the checks see the file itself.
 */
#include "app/mainwindow.h"
#include "common/settings.h"
#include "data/database.h"
#include "tests/support/accessible.h"
#include "tests/support/testapp.h"
#include "tests/upload/uploadfixture.h"

#include <QAccessible>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;

namespace {

// The settings file as another program run left it.
void writeSettingsFile(TestApp &app, const QString &text)
{
    // Truncate drops whatever the file held, so the text given is the whole content the screen
    // then finds.
    QFile f(app.settings().filePath());
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(text.toUtf8());
}

Settings savedSettings(TestApp &app)
{
    // A second Settings object loaded from the path, so a value that was set in memory but not
    // written would not be found here.
    Settings s(app.settings().filePath());
    s.load();
    return s;
}

QLineEdit *boxOf(upload::upload *screen, const QString &caption)
{
    // The box is looked up by the name a screen reader would give it, so a caption that is not
    // tied to its box fails the search. The result is null when no element has the caption or when
    // the element is not a QLineEdit.
    QAccessibleInterface *root = QAccessible::queryAccessibleInterface(screen);
    QAccessibleInterface *box = findAccessible(root, caption);
    return box ? qobject_cast<QLineEdit *>(box->object()) : nullptr;
}

} // namespace

class TestUploadScreen : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void opensInTheMainWindow()
    {
        TestApp app;
        auto *screen = app.open<upload::upload>(32);
        QVERIFY(screen);
        QCOMPARE(app.window().area()->subWindowList().size(), 2); // modeless, beside the menu
        QCOMPARE(screen->windowTitle(), u"上傳資料"_s);
        // A second click brings the same screen to the front.
        QCOMPARE(app.open<upload::upload>(32), screen);
        // Still one modeless screen after two openings: the second found the first instead of
        // making another.
        QCOMPARE(app.modeless().size(), 1);

        QCOMPARE(screen->registrationBox()->text(), u"報名基本資料檔"_s);
        QCOMPARE(screen->registrationBox()->toolTip(), u"會在\\dorvane\\data\\中產生UP01.TXT"_s);
        QCOMPARE(screen->resultsBox()->text(), u"成績及合格資料檔"_s);
        QCOMPARE(screen->resultsBox()->toolTip(), u"會在\\dorvane\\data\\中產生UP02.TXT"_s);
        QVERIFY(!screen->registrationBox()->isChecked());
        QVERIFY(!screen->resultsBox()->isChecked());
        QCOMPARE(screen->dbaseOption()->text(), u"DBASE"_s);
        QCOMPARE(screen->dbaseOption()->toolTip(), u"Dbase檔格式輸出"_s);
        QCOMPARE(screen->textOption()->text(), u"TEXT"_s);
        QCOMPARE(screen->textOption()->toolTip(), u"文字檔格式輸出"_s);
        // DBASE is the format chosen at first, while neither file is ticked.
        QVERIFY(screen->dbaseOption()->isChecked());
        QCOMPARE(screen->batchEdit()->text(), u"1"_s);
        QCOMPARE(screen->effectiveDateEdit()->toolTip(), u"有參加術科考試者"_s);
        QCOMPARE(screen->exemptEffectiveDateEdit()->toolTip(), u"免術或僅辦照者"_s);

        // Every box under the words in front of it, the buttons under their captions.
        const struct
        {
            QString caption;
            QLineEdit *box;
        } boxes[] = {{u"檢定單位代碼"_s, screen->opcdEdit()},
                     {u"梯次"_s, screen->batchEdit()},
                     {u"學科測驗日期"_s, screen->writtenDateEdit()},
                     {u"術科測驗日期"_s, screen->practicalDateEdit()},
                     {u"發證生效日期"_s, screen->effectiveDateEdit()},
                     {u"發證生效日期(免術)"_s, screen->exemptEffectiveDateEdit()}};
        // The pointers are compared, not just tested for null, so two captions swapped between
        // boxes would fail too. The caption is printed to tell which of the six it was.
        for (const auto &b : boxes)
            QVERIFY2(boxOf(screen, b.caption) == b.box, qPrintable(b.caption));
        QAccessibleInterface *root = QAccessible::queryAccessibleInterface(screen);
        QVERIFY(findAccessible(root, u"開始產生"_s));
        QVERIFY(findAccessible(root, u"離開(X)"_s));

        QTest::mouseClick(screen->exitButton(), Qt::LeftButton);
        // The screen may go only once the event loop has turned, so the check waits.
        QTRY_VERIFY(app.modeless().isEmpty());
    }

    void missingValuesAreSavedWithTheirDefaults()
    {
        TestApp app;
        // A key that belongs to another screen. It must still be there after this screen has
        // written its own defaults.
        app.settings().store(u"s_cal_regno"_s, u"1,2,100"_s);
        auto *screen = app.open<upload::upload>(32);
        QVERIFY(screen);
        QCOMPARE(screen->opcdEdit()->text(), u"9999"_s);
        for (QLineEdit *date : {screen->writtenDateEdit(), screen->practicalDateEdit(),
                                screen->effectiveDateEdit(), screen->exemptEffectiveDateEdit()})
            QCOMPARE(date->text(), u"92/01/01"_s);
        // No box has been touched yet: opening alone put the defaults into the file.
        const Settings saved = savedSettings(app);
        QCOMPARE(saved.text(u"S_OPCD"_s), u"9999"_s);
        for (const QString &key : {u"S_date1"_s, u"S_date2"_s, u"S_date3"_s, u"S_date4"_s})
            QCOMPARE(saved.text(key), u"92/01/01"_s);
        // The others' values are written again with them.
        QCOMPARE(saved.text(u"s_cal_regno"_s), u"1,2,100"_s);
        // For these two only the presence of the key matters, so no value is compared.
        QVERIFY(saved.contains(u"s_area"_s));
        QVERIFY(saved.contains(u"s_year"_s));
        VERIFY_DESKTOP(app.desktop);
    }

    void savedValuesShowInAnyCase()
    {
        TestApp app;
        // The date keys are spelled in three ways, and S_date4 is there with nothing after "C:". A
        // key that is present but empty counts as saved, so its box stays empty instead of getting
        // 92/01/01.
        writeSettingsFile(app, u"s_area=N:2\ns_year=N:115\ns_opcd=C:0105\ns_date1=C:115/09/01\n"
                               u"S_DATE2=C:115/09/15\ns_Date3=C:115/10/01\nS_date4=C:\n"_s);
        auto *screen = app.open<upload::upload>(32);
        QVERIFY(screen);
        QCOMPARE(screen->opcdEdit()->text(), u"0105"_s);
        QCOMPARE(screen->writtenDateEdit()->text(), u"115/09/01"_s);
        QCOMPARE(screen->practicalDateEdit()->text(), u"115/09/15"_s);
        QCOMPARE(screen->effectiveDateEdit()->text(), u"115/10/01"_s);
        QCOMPARE(screen->exemptEffectiveDateEdit()->text(), QString());
        // Nothing was missing, so nothing was written.
        QFile f(app.settings().filePath());
        // The raw bytes are read, not parsed, so that the key's own capitals can be checked as
        // well as its value.
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.readAll().contains("S_DATE2=C:115/09/15"));
    }

    void leavingABoxSavesIt_data()
    {
        // Qt Test runs leavingABoxSavesIt once for each row below. "shown" is both what the box
        // must hold after Tab and what must stand in the file under "key".
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("key");
        QTest::newRow("unit code in capitals")
            << u"檢定單位代碼"_s << u"ab1x"_s << u"AB1X"_s << u"S_OPCD"_s;
        // The code holds four characters, so the fifth key is dropped: 12345 gives 1234.
        QTest::newRow("unit code of five")
            << u"檢定單位代碼"_s << u"12345"_s << u"1234"_s << u"S_OPCD"_s;
        // Month and day are filled up to two digits while the year keeps its length: 115/9/1
        // becomes 115/09/01.
        QTest::newRow("written date, three-digit year")
            << u"學科測驗日期"_s << u"115/9/1"_s << u"115/09/01"_s << u"S_date1"_s;
        QTest::newRow("practical date, two-digit year")
            << u"術科測驗日期"_s << u"99/12/31"_s << u"99/12/31"_s << u"S_date2"_s;
        // Years count from 1911, so 101 is 2012, a leap year, and 29 February is a date.
        QTest::newRow("effective date, a leap day")
            << u"發證生效日期"_s << u"101/2/29"_s << u"101/02/29"_s << u"S_date3"_s;
        // An emptied box is no error. The empty text is saved and no default takes its place.
        QTest::newRow("exempt effective date emptied")
            << u"發證生效日期(免術)"_s << QString() << QString() << u"S_date4"_s;
    }
    void leavingABoxSavesIt()
    {
        QFETCH(QString, caption);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(QString, key);
        TestApp app;
        // Stands for the other screens' values, which saving one box must carry over unchanged.
        app.settings().store(u"s_cal_sitlab"_s, u"0,0,100"_s);
        auto *screen = app.open<upload::upload>(32);
        QVERIFY(screen);
        QLineEdit *box = boxOf(screen, caption);
        QVERIFY(box);
        // The Tab that ends typeInto takes the focus away, and leaving the box is what normalises
        // the text and saves it.
        typeInto(box, typed);
        QCOMPARE(box->text(), shown);
        const Settings saved = savedSettings(app);
        QCOMPARE(saved.text(key), shown);
        QCOMPARE(saved.text(u"s_cal_sitlab"_s), u"0,0,100"_s);
        QVERIFY(app.desktop.messages.isEmpty());
        VERIFY_DESKTOP(app.desktop);
    }

    void aBoxThatHoldsNoDateSaysSo_data()
    {
        QTest::addColumn<QString>("typed");
        // Two rows have the right shape but name no day in the calendar; the other three have the
        // wrong shape: no slashes, a part too few, a year of four digits.
        QTest::newRow("month 13") << u"115/13/01"_s;
        QTest::newRow("30 February") << u"115/02/30"_s;
        QTest::newRow("no slashes") << u"1150901"_s;
        QTest::newRow("two parts") << u"115/09"_s;
        QTest::newRow("four-digit year") << u"2026/9/1"_s;
    }
    void aBoxThatHoldsNoDateSaysSo()
    {
        QFETCH(QString, typed);
        TestApp app;
        // A good date is stored first, so there is an earlier value for the box to go back to.
        app.settings().store(u"S_date1"_s, u"115/06/01"_s);
        auto *screen = app.open<upload::upload>(32);
        QVERIFY(screen);
        // Taken after the screen has opened, because opening writes the defaults of the missing
        // keys. Only what the refused text does to the file is then compared.
        const QByteArray before = bytesOf(app.settings().filePath());
        typeInto(screen->writtenDateEdit(), typed);
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"日期格式錯誤"_s});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        // The refused text is replaced by the last good date, and the file stays the same byte for
        // byte.
        QCOMPARE(screen->writtenDateEdit()->text(), u"115/06/01"_s);
        QCOMPARE(bytesOf(app.settings().filePath()), before);
    }

    void batchIsOneDigit()
    {
        TestApp app;
        auto *screen = app.open<upload::upload>(32);
        QVERIFY(screen);
        // A letter is not taken, so the 1 stays. Of 34 only the first digit fits, which leaves 3.
        typeInto(screen->batchEdit(), u"x"_s);
        QCOMPARE(screen->batchEdit()->text(), u"1"_s);
        typeInto(screen->batchEdit(), u"34"_s);
        QCOMPARE(screen->batchEdit()->text(), u"3"_s);
    }

    void whatIsTypedLastIsKept()
    {
        TestApp app;
        addCodes(app.db());
        addCandidate(app.db(), Candidate{});
        auto *screen = app.open<upload::upload>(32);
        QVERIFY(screen);
        clickOn(screen->registrationBox());
        // Typed, not left: pressed through its name, the button takes no focus.
        screen->opcdEdit()->setFocus();
        QTRY_VERIFY(screen->opcdEdit()->hasFocus());
        screen->opcdEdit()->selectAll();
        QTest::keyClicks(screen->opcdEdit(), u"zz99"_s);
        QAccessibleInterface *start =
            findAccessible(QAccessible::queryAccessibleInterface(screen), u"開始產生"_s);
        QVERIFY(start && start->actionInterface());
        // A mouse click could move the focus to the button and so save the box on the way. The
        // accessible press leaves the focus where it is, so the run itself has to take up the text
        // still being typed.
        start->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(app.desktop.messageTexts(), QStringList{u"已在..\\data\\中產生[up01.DBF]"_s});
        QVERIFY(screen->opcdEdit()->hasFocus());
        auto up01 = Database::openFile(app.path(u"data/up01.dbf"_s));
        QVERIFY(up01->top());
        // The output has the new code in capitals, so the box was taken up before the record was
        // written.
        QCOMPARE(up01->str(u"opcd"), u"ZZ99"_s);
        QCOMPARE(savedSettings(app).text(u"S_OPCD"_s), u"ZZ99"_s);

        // And when the screen closes with a box being typed into.
        typeInto(screen->practicalDateEdit(), u"115/09/15"_s);
        screen->writtenDateEdit()->setFocus();
        QTRY_VERIFY(screen->writtenDateEdit()->hasFocus());
        // From here the text is typed without a Tab; closing the screen has to save it.
        screen->writtenDateEdit()->selectAll();
        QTest::keyClicks(screen->writtenDateEdit(), u"115/9/8"_s);
        app.clickCloseBox(screen);
        QTRY_VERIFY(app.modeless().isEmpty());
        QCOMPARE(savedSettings(app).text(u"S_date1"_s), u"115/09/08"_s);
        // The date saved earlier by Tab must survive the save made on closing.
        QCOMPARE(savedSettings(app).text(u"S_date2"_s), u"115/09/15"_s);
    }

    void aStoredValueThatIsNoDateStopsTheRun_data()
    {
        QTest::addColumn<bool>("up02");
        QTest::addColumn<QStringList>("messages");
        // With both files ticked the stored date is needed, so the run stops with this one message
        // and no "produced" message for up01.
        QTest::newRow("results file carries it")
            << true << QStringList{u"發證生效日期「99/99/99」日期格式錯誤，請先更正。"_s};
        QTest::newRow("registration file does not")
            << false << QStringList{u"已在..\\data\\中產生[up01.DBF]"_s};
    }
    void aStoredValueThatIsNoDateStopsTheRun()
    {
        QFETCH(bool, up02);
        QFETCH(QStringList, messages);
        TestApp app;
        addCodes(app.db());
        addCandidate(app.db(), Candidate{});
        // The certificate screen's mark for a date not given yet.
        app.settings().store(u"S_date3"_s, u"99/99/99"_s);
        auto *screen = app.open<upload::upload>(32);
        QVERIFY(screen);
        QCOMPARE(screen->effectiveDateEdit()->text(), u"99/99/99"_s);
        clickOn(screen->registrationBox());
        if (up02)
            clickOn(screen->resultsBox());
        QTest::mouseClick(screen->startButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.messageTexts(), messages);
        // up01 is missing when up02 was asked for as well, so the dates are checked before the
        // first file is written.
        QCOMPARE(QFileInfo::exists(app.path(u"data/up01.dbf"_s)), !up02);
        QVERIFY(!QFileInfo::exists(app.path(u"data/up02.dbf"_s)));
        VERIFY_DESKTOP(app.desktop);
    }
};

// Makes main() with a QApplication, which the widgets need. The class is declared in a .cpp file,
// so its moc output has to be included after it.
QTEST_MAIN(TestUploadScreen)
#include "tst_uploadscreen.moc"
