#include "app/screens.h"
#include "common/context.h"
#include "common/controls/areaoption.h"
#include "common/controls/seniorfilter.h"
#include "common/controls/yearspinbox.h"
#include "common/output/workbook.h"
#include "common/screens.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "statistics/statframe.h"
#include "tests/support/testapp.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::statistics;

namespace {

// Menu line 19 opens the frame with the job the test gives, as a report screen would.
struct Frame
{
    // Like senior, this has to be set before the menu click, because the opener reads both while
    // it builds the screen.
    StatJob job;
    bool senior = true;
    // Null until the menu click fills it. Frame does not own the screen, and the pointer dangles
    // once the screen is closed and destroyed.
    StatScreen *screen = nullptr;
};

// The returned options hold a reference to frame, so the Frame must outlive the TestApp; the tests
// declare it first for that reason.
TestApp::Options withFrame(Frame &frame)
{
    TestApp::Options o;
    o.screens = [&frame](ScreenRegistry &registry) {
        registerAllScreens(registry);
        registry.add(ScreenId::passstat1, [&frame](AppContext &ctx) {
            auto *s = new StatScreen(
                ctx, {u"passstat1"_s, u"合科人數統計表列印(一)"_s,
                      u"本功能會依據您的選項，列印學科、術科、合格人數統計表"_s, frame.senior});
            s->setJob(frame.job);
            frame.screen = s;
            ctx.showModeless(s);
        });
    };
    return o;
}

void addCandidates(Database &db)
{
    auto stu = db.open(u"studata1"_s);
    const QStringList regnos = {u"0010001"_s, u"0010002"_s, u"1010001"_s};
    for (const QString &r : regnos) {
        stu->appendBlank();
        stu->setStr(u"regno"_s, r);
        stu->setNum(u"senior"_s, r == u"0010002"_s ? 1 : 0);
    }
    // Leaves the table on 1010001, the last of the three in regno order, so a later check for the
    // first row cannot pass just because nothing moved.
    stu->setOrder(u"regno"_s);
    stu->bottom();
}

// A click on the option's circle, where a user clicks it.
void clickOption(QAbstractButton *option)
{
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

} // namespace

class TestStatFrame : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void controlsStartAtTheSettings_data()
    {
        QTest::addColumn<bool>("senior");
        QTest::newRow("with the senior filter") << true;
        QTest::newRow("without it (the fee report)") << false;
    }
    void controlsStartAtTheSettings()
    {
        QFETCH(bool, senior);
        Frame frame;
        frame.senior = senior;
        TestApp app(withFrame(frame));
        app.settings().gvaryear = 115;
        app.settings().gvararea = 3;
        app.clickMenu(19);
        QVERIFY(frame.screen);
        StatScreen &s = *frame.screen;
        QCOMPARE(s.windowTitle(), u"合科人數統計表列印(一)"_s);
        QCOMPARE(s.year()->value(), 115);
        QCOMPARE(s.areaOption()->area(), 3);
        // The settings say area 3, so the warning belongs on the two other areas and not on the
        // user's own.
        QCOMPARE(s.areaOption()->group()->button(1)->toolTip(), u"千萬別選錯哦!"_s);
        QCOMPARE(s.areaOption()->group()->button(2)->toolTip(), u"千萬別選錯哦!"_s);
        QCOMPARE(s.areaOption()->group()->button(3)->toolTip(), QString());
        QCOMPARE(bool(s.seniorFilter()), senior);
        if (senior)
            QCOMPARE(s.seniorFilter()->group()->checkedButton()->text(), u"3.全部"_s);
        QCOMPARE(s.printButton()->text(), u"開始列印"_s);
        QCOMPARE(s.closeButton()->text(), u"結束"_s);
        bool described = false;
        for (QLabel *l : s.findChildren<QLabel *>())
            described |= l->text() == u"本功能會依據您的選項，列印學科、術科、合格人數統計表"_s;
        QVERIFY(described);
        const StatOptions o = s.options();
        QCOMPARE(o.year, 115);
        QCOMPARE(o.area, 3);
        QCOMPARE(o.areaName, u"花東區"_s);
        // 3 stands for all candidates, and it is expected even when the screen has no senior
        // filter to ask.
        QCOMPARE(o.senior, 3);
        VERIFY_DESKTOP(app.desktop);
    }

    // What the user chose reaches the job; the workbook lands in output/ and is handed over;
    // the candidates are left with no filter on their first row.
    void printHandsOverTheWorkbook()
    {
        Frame frame;
        StatOptions seen;
        frame.job = [&](const StatOptions &o) -> std::optional<Workbook> {
            seen = o;
            Workbook wb;
            wb.setText(1, 1, QString::number(o.year) + o.areaName);
            return wb;
        };
        TestApp app(withFrame(frame));
        addCandidates(app.db());
        app.clickMenu(19);
        QVERIFY(frame.screen);
        StatScreen &s = *frame.screen;
        // The user types a year, picks an area and the senior option.
        s.year()->setFocus();
        QTRY_VERIFY(s.year()->hasFocus());
        // With the old year selected, typing 96 replaces it instead of adding digits to it. Tab
        // then leaves the field, which ends the edit.
        s.year()->selectAll();
        QTest::keyClicks(s.year(), u"96"_s);
        QTest::keyClick(s.year(), Qt::Key_Tab);
        clickOption(s.areaOption()->group()->button(2));
        clickOption(s.seniorFilter()->group()->button(1));
        auto stu = app.db().open(u"studata1"_s);
        // Only 0010002 is senior, so top() lands on it. Finding the table on 0010001 after
        // printing proves both that the filter is gone and that the screen went back to the first
        // row.
        stu->setFilter([](const Row &r) { return r.integer(u"senior") == 1; });
        stu->top();
        QTest::mouseClick(s.printButton(), Qt::LeftButton);
        QCOMPARE(seen.year, 96);
        QCOMPARE(seen.area, 2);
        QCOMPARE(seen.areaName, u"基北區"_s);
        QCOMPARE(seen.senior, 1);
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QVERIFY2(path.startsWith(app.path(u"output/"_s)), qPrintable(path));
        QCOMPARE(readSpreadsheet(path).value(0).value(0), u"96基北區"_s);
        QVERIFY(!stu->hasFilter());
        QCOMPARE(stu->str(u"regno"), u"0010001"_s);
        QVERIFY(app.desktop.messages.isEmpty());
        VERIFY_DESKTOP(app.desktop);
    }

    // A report that refuses, or fails, hands nothing over and still lets go of the filter.
    void refusalAndFailureLeaveTheCandidatesUnfiltered_data()
    {
        QTest::addColumn<bool>("throws");
        QTest::newRow("refused") << false;
        QTest::newRow("failed") << true;
    }
    void refusalAndFailureLeaveTheCandidatesUnfiltered()
    {
        QFETCH(bool, throws);
        Frame frame;
        // The job needs the app to show its message, but the app can only be built from the frame
        // that already holds the job. The pointer is filled before the print click, the first time
        // the job can run.
        TestApp *appPtr = nullptr;
        frame.job = [&](const StatOptions &) -> std::optional<Workbook> {
            // A failing job throws and leaves it to the screen to show the error's text; a
            // refusing job shows its own message and returns nothing. Either way exactly one
            // critical message is expected, so the screen must not add a second one to a refusal.
            if (throws)
                throw Error(Error::Missing, u"找不到檔案 passstat.xlt.json。"_s);
            appPtr->desktop.error(u"請選擇職類"_s);
            return std::nullopt;
        };
        TestApp app(withFrame(frame));
        appPtr = &app;
        addCandidates(app.db());
        app.clickMenu(19);
        QVERIFY(frame.screen);
        auto stu = app.db().open(u"studata1"_s);
        stu->setFilter([](const Row &r) { return r.integer(u"senior") == 1; });
        stu->top();
        QTest::mouseClick(frame.screen->printButton(), Qt::LeftButton);
        QVERIFY(app.desktop.workbooks.isEmpty());
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{throws ? u"找不到檔案 passstat.xlt.json。"_s : u"請選擇職類"_s});
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QVERIFY(!stu->hasFilter());
        QCOMPARE(stu->str(u"regno"), u"0010001"_s);
        VERIFY_DESKTOP(app.desktop);
    }

    void closeButtonClosesTheScreen()
    {
        Frame frame;
        TestApp app(withFrame(frame));
        app.clickMenu(19);
        QVERIFY(frame.screen);
        // QPointer turns null when the screen is destroyed, so this tells a closed and deleted
        // screen from one that is merely hidden. The check is retried because the deletion may
        // wait for the event loop.
        QPointer<StatScreen> alive(frame.screen);
        QTest::mouseClick(frame.screen->closeButton(), Qt::LeftButton);
        QTRY_VERIFY(!alive);
        QVERIFY(app.modeless().isEmpty());
    }
};

QTEST_MAIN(TestStatFrame)
#include "tst_statframe.moc"
