// "准考證人數統計表列印": the admission-number ranges the candidates hold, by school and by
// trade, under the senior filter; and the round trip from the demo data's fee file through the
// numbering to the same cells.

#include "common/controls/seniorfilter.h"
#include "common/output/spreadsheetreader.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "registration/autonum.h"
#include "statistics/reg_sch.h"
#include "tests/support/feefixture.h"
#include "tests/support/sheetcells.h"
#include "tests/support/testapp.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;
using dorvane::statistics::reg_sch;

namespace {

constexpr int regSchLine = 27;

// The expected titles add the school or trade, the senior suffix if there is one, and the closing
// bracket. 一佰十五 is 115 in words, so a test that compares titles must set gvaryear to 115 first.
const QString titleHead = u"一佰十五學年度台北市在校生丙級技術士檢定報名各職類准考證人數統計表<"_s;

// "regno school senior"
void addCandidates(Database &db, const QStringList &candidates)
{
    auto stu = db.open(u"studata1"_s);
    for (const QString &c : candidates) {
        const QStringList f = c.split(u' ');
        stu->appendBlank();
        stu->setStr(u"regno", f[0]);
        stu->setStr(u"p_schno", f[1]);
        // value(2) gives an empty string when the third part is absent, where f[2] would be out of
        // range. The senior field then stays as appendBlank left it, and the filter test expects
        // that to count the same as 0.
        if (!f.value(2).isEmpty())
            stu->setNum(u"senior", f[2].toInt());
    }
}

bool gendemo(const QString &dir)
{
    // A generator that cannot start or runs past two minutes makes waitForFinished false;
    // exitStatus comes before exitCode because the code means nothing after a crash. The 1500
    // candidates asked for here are the total the round trip expects in the numbering's message.
    QProcess p;
    p.start(QStringLiteral(DORVANE_BIN_DIR) + u"/gendemo"_s,
            {u"--app-dir"_s, dir, u"--candidates"_s, u"1500"_s, u"--seed"_s, u"5"_s, u"--stage"_s,
             u"registered"_s});
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// "number school" of every row, sorted.
QStringList numbersAndSchools(Database &db, const QString &table, const QString &number,
                              const QString &school, int copies)
{
    // Sorting makes two tables comparable whatever their row order, and repeats are kept, so a
    // missing or extra duplicate still shows. copies writes each row that many times, to match a
    // table holding several rows per candidate.
    auto t = db.open(table);
    QStringList out;
    for (int r : t->select()) {
        for (int c = 0; c < copies; ++c)
            out << t->rowAt(r).str(number) + u' ' + t->rowAt(r).str(school);
    }
    out.sort();
    return out;
}

void clickOption(QAbstractButton *option)
{
    // Without a position the click would land in the middle of the widget, which on an option
    // stretched wider than its text can miss the part that reacts.
    QTest::mouseClick(option, Qt::LeftButton, {}, QPoint(6, option->height() / 2));
}

} // namespace

class TestRegSch : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void screenHasTwoReports()
    {
        TestApp app;
        auto *s = app.open<reg_sch>(regSchLine);
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), u"准考證人數統計表列印"_s);
        QCOMPARE(s->bySchoolButton()->text(), u"區分學校"_s);
        QCOMPARE(s->byTradeButton()->text(), u"區分種類"_s);
        QVERIFY(!s->printButton()->isVisible());
        QCOMPARE(s->seniorFilter()->group()->checkedButton()->text(), u"3.全部"_s);
        VERIFY_DESKTOP(app.desktop);
    }

    // A trade with only full-test candidates has its count and range in B to D and 0 with
    // empty cells in E to M; the senior filter picks the candidates and names the title.
    void bySchoolUnderTheSeniorFilter_data()
    {
        QTest::addColumn<int>("senior");
        QTest::addColumn<QString>("suffix");
        // A row is the label and then four blocks of count, first and last number, one for each
        // leading digit 0 to 3 of the number. An empty block is a 0 and two empty cells; those of
        // the last block are left off the text.
        QTest::addColumn<QStringList>("rows");
        QTest::newRow("3.全部")
            << 3 << QString()
            << QStringList{u"01電腦軟體應用|3|0010001|0010003|1|1010001|1010001|0|||0"_s,
                           u"02會計事務|2|0020005|0020006|0|||0|||0"_s};
        // 0010001 and 0010003 are senior and 0010002 is not, so the count is 2 although the range
        // spans three numbers: candidates are counted, not the length of the range.
        QTest::newRow("1.僅高年級") << 1 << u"(最高年級)"_s
                                    << QStringList{u"01電腦軟體應用|2|0010001|0010003|0|||0|||0"_s,
                                                   u"02會計事務|2|0020005|0020006|0|||0|||0"_s};
        // Both candidates of trade 02 are senior, so here the trade has no row at all rather than
        // a row of zeros.
        QTest::newRow("2.非高年級")
            << 2 << u"(一般年級)"_s
            << QStringList{u"01電腦軟體應用|1|0010002|0010002|1|1010001|1010001|0|||0"_s};
    }
    void bySchoolUnderTheSeniorFilter()
    {
        QFETCH(int, senior);
        QFETCH(QString, suffix);
        QFETCH(QStringList, rows);
        TestApp app;
        app.settings().gvaryear = 115;
        addSchools(app.db(), {u"01 市立大安高工"_s});
        addTrades(app.db(), {u"01 電腦軟體應用"_s, u"02 會計事務"_s});
        // The numbers go in out of order, so the range must run from the lowest to the highest
        // number, not from the first row to the last. 0010002 has no senior value and 1010001 has
        // 0; both belong to option 2.
        addCandidates(app.db(), {u"0010003 01 1"_s, u"0010001 01 1"_s, u"0010002 01"_s,
                                 u"1010001 01 0"_s, u"0020006 01 1"_s, u"0020005 01 1"_s});
        auto *s = app.open<reg_sch>(regSchLine);
        QVERIFY(s);
        clickOption(s->seniorFilter()->group()->button(senior));
        QTest::mouseClick(s->bySchoolButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QCOMPARE(xlsxSheetNames(path), QStringList{u"01"_s});
        QCOMPARE(shownCells(path, u"01"_s),
                 rangeSheetCells(titleHead + u"01市立大安高工"_s + suffix + u">"_s, u"職類名稱"_s,
                                 rows));
        VERIFY_DESKTOP(app.desktop);
    }

    // A school the school table lacks shows its code once.
    void byTrade()
    {
        TestApp app;
        app.settings().gvaryear = 115;
        addSchools(app.db(), {u"01 市立大安高工"_s, u"03 私立開南商工"_s});
        addTrades(app.db(), {u"01 電腦軟體應用"_s});
        // The leading digit picks the block and the next two digits the trade: 2010001 is trade 01
        // in the third block of school 03, and 3010001 is trade 01 in the fourth block of school
        // 01.
        addCandidates(app.db(), {u"0010001 01"_s, u"0010002 02"_s, u"0010003 03"_s, u"2010001 03"_s,
                                 u"3010001 01"_s});
        auto *s = app.open<reg_sch>(regSchLine);
        QVERIFY(s);
        QTest::mouseClick(s->byTradeButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QCOMPARE(xlsxSheetNames(path), QStringList{u"01"_s});
        QCOMPARE(shownCells(path, u"01"_s),
                 rangeSheetCells(titleHead + u"01電腦軟體應用>"_s, u"學校名稱"_s,
                                 {u"01市立大安高工|1|0010001|0010001|0|||0|||1|3010001|3010001"_s,
                                  u"02|1|0010002|0010002|0|||0|||0"_s,
                                  u"03私立開南商工|1|0010003|0010003|0|||1|2010001|2010001|0"_s}));
        VERIFY_DESKTOP(app.desktop);
    }

    // Schools from 01 to the highest code, those without candidates using no sheet; one the
    // school table lacks under its code alone.
    void bySchoolSkipsSchoolsWithoutCandidates()
    {
        TestApp app;
        app.settings().gvaryear = 115;
        addSchools(app.db(), {u"01 市立大安高工"_s, u"02 市立松山工農"_s, u"04 私立開南商工"_s});
        addTrades(app.db(), {u"01 電腦軟體應用"_s});
        // School 02 is in the table but has nobody, 03 has a candidate but is not in the table,
        // and 04 is added first to show that the sheets follow the school code and not the row
        // order.
        addCandidates(app.db(), {u"0010002 04"_s, u"0010001 01"_s, u"0010003 03"_s});
        auto *s = app.open<reg_sch>(regSchLine);
        QVERIFY(s);
        QTest::mouseClick(s->bySchoolButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.workbooks.size(), 1);
        const QString path = app.desktop.workbooks.first();
        QCOMPARE(xlsxSheetNames(path), (QStringList{u"01"_s, u"03"_s, u"04"_s}));
        const QStringList subjects = {u"01市立大安高工"_s, u"03"_s, u"04私立開南商工"_s};
        const QStringList numbers = {u"0010001"_s, u"0010003"_s, u"0010002"_s};
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(shownCells(path, subjects[i].left(2)),
                     rangeSheetCells(titleHead + subjects[i] + u">"_s, u"職類名稱"_s,
                                     {u"01電腦軟體應用|1|"_s + numbers[i] + u'|' + numbers[i] +
                                      u"|0|||0|||0"_s}));
        }
        VERIFY_DESKTOP(app.desktop);
    }

    // The demo's fee file numbered gives exactly the candidates' admission numbers and schools,
    // and "區分學校" then shows the cells of the numbering's sheet by school for every school.
    void roundTripFromTheDemoFeeFile()
    {
        QTemporaryDir demo;
        QVERIFY(gendemo(demo.path()));
        TestApp app;
        app.settings().gvaryear = 115;
        // The tables are closed first so that none stays open on a file about to be replaced.
        app.db().closeAll();
        const QDir from(demo.filePath(u"data"_s));
        for (const QString &f : from.entryList({u"*.dbf"_s}, QDir::Files)) {
            const QString to = app.db().dataDir() + u'/' + f;
            // QFile::copy refuses to overwrite, so the old file has to go first. The result of
            // remove is not checked because there may be no such file; one that could not be
            // removed makes the copy fail.
            QFile::remove(to);
            QVERIFY(QFile::copy(from.filePath(f), to));
        }
        auto *numbering = app.open<registration::autonum>(43);
        QVERIFY(numbering);
        QTest::mouseClick(numbering->numberButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{u"合計："_s + rjust(1500, 5) + u"個號碼"_s});
        // The numbering writes two reglab rows per candidate, so each studata1 row is taken twice
        // to match.
        QCOMPARE(numbersAndSchools(app.db(), u"reglab"_s, u"no"_s, u"schno"_s, 1),
                 numbersAndSchools(app.db(), u"studata1"_s, u"regno"_s, u"p_schno"_s, 2));
        QTest::mouseClick(numbering->bySchoolButton(), Qt::LeftButton);
        auto *s = app.open<reg_sch>(regSchLine);
        QVERIFY(s);
        QTest::mouseClick(s->bySchoolButton(), Qt::LeftButton);
        QCOMPARE(app.desktop.workbooks.size(), 2);
        const QString numbered = app.desktop.workbooks.at(0);
        const QString held = app.desktop.workbooks.at(1);
        const QStringList heldSheets = xlsxSheetNames(held);
        QVERIFY(heldSheets.size() > 5);
        for (const QString &name : xlsxSheetNames(numbered)) {
            if (!heldSheets.contains(name)) {
                // A school without candidates has a sheet of the numbering without rows.
                QCOMPARE(shownCells(numbered, name).size(), 3);
                continue;
            }
            QCOMPARE(shownCells(held, name), shownCells(numbered, name));
        }
        VERIFY_DESKTOP(app.desktop);
    }

    // The only candidate has senior 0 and option 1 asks for seniors, so nothing is left to print;
    // the screen must say so instead of handing over a workbook without rows.
    void noCandidateNoWorkbook()
    {
        TestApp app;
        addSchools(app.db(), {u"01 市立大安高工"_s});
        addTrades(app.db(), {u"01 電腦軟體應用"_s});
        addCandidates(app.db(), {u"0010001 01 0"_s});
        auto *s = app.open<reg_sch>(regSchLine);
        QVERIFY(s);
        clickOption(s->seniorFilter()->group()->button(1));
        QTest::mouseClick(s->bySchoolButton(), Qt::LeftButton);
        QVERIFY(app.desktop.workbooks.isEmpty());
        QCOMPARE(app.desktop.messageTexts(), QStringList{u"沒有符合條件的考生"_s});
        VERIFY_DESKTOP(app.desktop);
    }
};

QTEST_MAIN(TestRegSch)
#include "tst_regsch.moc"
