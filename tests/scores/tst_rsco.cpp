// The re-check sheets "匯入指定考次的網路成績資料作業視窗", from the main menu.

#include "common/controls/areaoption.h"
#include "common/output/report.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/rsco.h"
#include "tests/scores/scorefiles.h"
#include "tests/support/testapp.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::scores;
using namespace dorvane::testing;

namespace {

const int menuLine = 37;

// The keys of two trades, 50 answers a part; trade 03 has 30 questions in its second part.
const QString key01 = QString(u"1234"_s).repeated(25);
const QString key03 = QString(u"4321"_s).repeated(12) + u"43"_s + QString(u"21"_s).repeated(15);

QList<FieldDef> cardFields()
{
    return {{u"no"_s, 'C', 10, 0},   {u"sco"_s, 'N', 5, 1}, {u"ans1"_s, 'C', 50, 0},
            {u"ans2"_s, 'C', 50, 0}, {u"ms1"_s, 'N', 2, 0}, {u"ms2"_s, 'N', 2, 0},
            {u"sbj1"_s, 'N', 2, 0},  {u"sbj2"_s, 'N', 2, 0}};
}

// A card row: number, score, the two parts' answers, ms1, ms2, sbj1, sbj2.
QVariantList cardRow(const QString &no, const QVariant &sco, const QString &ans1 = {},
                     const QString &ans2 = {}, const QVariant &ms1 = {}, const QVariant &ms2 = {},
                     const QVariant &sbj1 = {}, const QVariant &sbj2 = {})
{
    return {no, sco, ans1, ans2, ms1, ms2, sbj1, sbj2};
}

// Part 1 of 0010001: three answers off the key (positions 2, 10 and 50), one left blank (7).
QString answers0010001()
{
    QString a = key01.left(50);
    a[1] = u'4';
    a[9] = u'1';
    a[49] = u'3';
    a[6] = u' ';
    return a;
}

// The candidates, in stored order: not the order of their numbers.
void candidates(TestApp &app)
{
    auto kind = app.db().open(u"kind"_s);
    for (const auto &[no, name] : {std::pair{u"01"_s, u"電腦軟體應用"_s}, {u"03"_s, u"美容"_s}}) {
        kind->appendBlank();
        kind->setStr(u"k_no", no);
        kind->setStr(u"k_name", name);
    }
    auto schno = app.db().open(u"schno"_s);
    schno->appendBlank();
    schno->setStr(u"no", u"01"_s);
    schno->setStr(u"name", u"  市立松山高商"_s);

    auto stu = app.db().open(u"studata1"_s);
    auto add = [&](const QString &regno, const QString &name, const QString &mark) {
        addExaminee(*stu, regno, name);
        stu->setStr(u"p_id", u"A123456789"_s);
        stu->setDate(u"p_bdate", QDate(2009, 3, 7));
        stu->setStr(u"p_deptname", u"資料處理科"_s);
        stu->setNum(u"p_grade", 3);
        stu->setStr(u"p_class", u"乙"_s);
        stu->setStr(u"mark", mark);
        stu->setNum(u"p_sco1", 77.5); // the stored score plays no part
    };
    add(u"0010003"_s, u"陳三"_s, u"A"_s);    // 1
    add(u"0010001"_s, u"王一"_s, QString()); // 2
    add(u"0010002"_s, u"李二"_s, u"A"_s);    // 3
    add(u"0030001"_s, u"林美"_s, QString()); // 4: trade 03
    add(QString(), u"未編號"_s, u"A"_s);     // 5: not numbered yet
    add(u"0010004"_s, u"已刪除"_s, u"A"_s);  // 6
    stu->deleteRow();
    add(u"0090001"_s, u"無此職種"_s, u"B"_s); // 7: a trade neither table has
    stu->setStr(u"p_schno", u"77"_s);
    stu->top();
}

void writeCards(TestApp &app, const QString &name = u"card115.dbf"_s)
{
    writeTable(app.path(u"data/"_s + name), cardFields(),
               {cardRow(u"0010002"_s, -1.0),
                cardRow(u"  0010001 "_s, 54.5, answers0010001(), key01.mid(50), 4, 0, 46, 50),
                cardRow(u"0010001"_s, 99.0, key01.left(50), key01.mid(50)), // a later row
                cardRow(u"0030001"_s, 88.0, key03.left(50), key03.mid(50, 30), 0, 0, 50, 30),
                cardRow(u"0090001"_s, 10.0, u"1111"_s, QString(), 3, 0, 1, 0),
                cardRow(QString(), 5.0, u"2222"_s)}); // a blank number: nobody's
}

void writeKey(TestApp &app)
{
    writeTable(app.path(u"data/answer.dbf"_s), {{u"kind"_s, 'C', 2, 0}, {u"ans"_s, 'C', 100, 0}},
               {{u"03"_s, key03}, {u"01"_s, key01}, {u"01"_s, QString(100, u'4')}});
}

struct Typed
{
    QString first = {}, last = {}, mark = {}, year = {};
    int area = 0; // 0: as it starts
};

} // namespace

Q_DECLARE_METATYPE(Typed)

namespace {

// The screen as the menu opens it: the boxes typed into, 列印 pressed.
bool print(TestApp &app, const Typed &t, const std::function<void(rsco &)> &after = {})
{
    return app.runModal<rsco>(menuLine, [&](rsco &screen) {
        auto type = [&](const QString &name, const QString &text) {
            QLineEdit *box = nullptr;
            for (QLineEdit *e : screen.findChildren<QLineEdit *>())
                if (e->accessibleName() == name)
                    box = e;
            QVERIFY2(box, qPrintable(name));
            box->setFocus();
            QTest::keyClicks(box, text);
        };
        type(u"[起始號碼]"_s, t.first);
        type(u"[終止號碼]"_s, t.last);
        type(u"考生記號"_s, t.mark);
        if (!t.year.isEmpty()) {
            auto *year = screen.findChild<QSpinBox *>();
            QVERIFY(year);
            QCOMPARE(year->accessibleName(), u"[年度]"_s);
            year->setFocus();
            year->selectAll();
            QTest::keyClicks(year, t.year);
        }
        if (t.area > 0) {
            auto *area = screen.findChild<AreaOption *>();
            QVERIFY(area);
            QTest::mouseClick(area->findChildren<QRadioButton *>().at(t.area - 1), Qt::LeftButton);
        }
        QTest::keyClick(&screen, Qt::Key_P, Qt::AltModifier);
        QTRY_VERIFY(!app.desktop.reports.isEmpty() || !app.desktop.messages.isEmpty());
        if (after)
            after(screen);
        auto *exit = buttonOf<QPushButton>(&screen, u"結束作業(&X)"_s);
        QVERIFY(exit);
        QTest::mouseClick(exit, Qt::LeftButton);
    });
}

// rsco.dbf as it is on the disk, a line a row: number, name, card score, ans1 as stored.
QStringList rscoRows(TestApp &app)
{
    QStringList out;
    std::unique_ptr<Table> t = Table::open(app.db().pathOf(u"rsco"_s));
    for (int r : t->select()) {
        const Row row = t->rowAt(r);
        const QString sco =
            row.isBlank(u"sco") ? QString() : QString::number(row.num(u"sco"), 'f', 1);
        out << row.str(u"regno") + u'|' + row.str(u"p_name") + u'|' + sco + u'|' + row.str(u"ans1");
    }
    return out;
}

// The admission numbers the sheets of the run show, sheet after sheet.
QStringList sheetNumbers(const PageModel &pages)
{
    QStringList out;
    for (int p = 0; p < pages.pages.size(); ++p) {
        const QStringList texts = pages.texts(p);
        for (int i = 0; i + 1 < texts.size(); ++i)
            if (texts.at(i) == u"准考證號碼：")
                out << texts.at(i + 1);
    }
    return out;
}

// A text of a sheet's page that begins with the prefix; empty when there is none.
QString textStarting(const PageModel &pages, int page, const QString &prefix)
{
    for (const QString &t : pages.texts(page))
        if (t.startsWith(prefix))
            return t;
    return {};
}

QMap<QString, QByteArray> filesUnder(const QString &dir)
{
    QMap<QString, QByteArray> out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            out.insert(path, QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1));
    }
    return out;
}

} // namespace

class TestRsco : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();
    void chosen_data();
    void chosen();
    void sheet();
    void refused_data();
    void refused();
    void cardFileCutShort();
    void years_data();
    void years();
    void onlyRscoChanges();
};

void TestRsco::init()
{
    QLocale::setDefault(QLocale::c());
}

void TestRsco::chosen_data()
{
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<bool>("filtered"); // the candidate screen shows trade 03 only
    QTest::addColumn<QStringList>("rows");

    const QString one = u"0010001|王一|54.5|"_s + answers0010001().trimmed();
    const QString two = u"0010002|李二|-1.0|"_s;
    const QString three = u"0010003|陳三||"_s;
    const QString unnumbered = u"|未編號||"_s;
    QTest::newRow("a first number alone") << Typed{u"0010001"_s} << false << QStringList{one};
    QTest::newRow("both ends included, stored order")
        << Typed{u"0010001"_s, u"0010003"_s} << false << QStringList{three, one, two};
    QTest::newRow("a mark: the range ignored") << Typed{u"0030001"_s, u"0030001"_s, u"a"_s} << false
                                               << QStringList{three, two, unnumbered};
    QTest::newRow("rows the candidate screen's filter hides")
        << Typed{u"0010001"_s, u"0010002"_s} << true << QStringList{one, two};
}

void TestRsco::chosen()
{
    QFETCH(Typed, typed);
    QFETCH(bool, filtered);
    QFETCH(QStringList, rows);

    TestApp app;
    candidates(app);
    writeCards(app);
    writeKey(app);
    // Each print is the second one: rsco holds only its own rows.
    QVERIFY(print(app, {u"0030001"_s}));
    QCOMPARE(rscoRows(app), QStringList{u"0030001|林美|88.0|"_s + key03.left(50)});
    app.desktop.clearRecords();

    auto stu = app.db().open(u"studata1"_s);
    QVERIFY(stu->go(4));
    if (filtered)
        stu->setFilter([](const Row &r) { return r.str(u"p_kindno") == u"03"; }, u"美容"_s);
    QVERIFY(print(app, typed, [&](rsco &) {
        // The print leaves the candidate screen's filter and row alone while it is open.
        QCOMPARE(stu->hasFilter(), filtered);
        QCOMPARE(stu->recno(), 4);
    }));
    QCOMPARE(app.desktop.messageTexts(), QStringList());
    QCOMPARE(rscoRows(app), rows);
    QCOMPARE(app.desktop.reports.size(), 1);
    const ScriptedDesktop::Report &report = app.desktop.reports.first();
    QCOMPARE(report.layoutName, u"rsco"_s);
    QCOMPARE(report.dest, ReportDest::Preview);
    // Two sheets to a page, one sheet a candidate.
    QCOMPARE(report.pages->pages.size(), (rows.size() + 1) / 2);
    QStringList numbers;
    for (const QString &r : rows)
        numbers << r.section(u'|', 0, 0);
    QCOMPARE(sheetNumbers(*report.pages), numbers);
    // Leaving the screen lifts every filter and goes to the first candidate.
    QVERIFY(!stu->hasFilter());
    QCOMPARE(stu->recno(), 1);
    VERIFY_DESKTOP(app.desktop);
}

void TestRsco::sheet()
{
    TestApp app;
    candidates(app);
    writeCards(app);
    writeKey(app);
    QVERIFY(print(app, {u"0010001"_s, u"0090001"_s, QString(), u"114"_s, 3}));
    QCOMPARE(rscoRows(app).size(), 5);

    // The fields that are copied, and p_sco1 left empty.
    std::unique_ptr<Table> t = Table::open(app.db().pathOf(u"rsco"_s));
    const Row first = t->rowAt(2); // 0010001, the second in stored order
    QCOMPARE(first.str(u"regno"), u"0010001"_s);
    QCOMPARE(first.str(u"p_id"), u"A123456789"_s);
    QCOMPARE(first.date(u"p_bdate"), QDate(2009, 3, 7));
    QCOMPARE(first.str(u"p_schno"), u"01"_s);
    QVERIFY(first.isBlank(u"p_sco1"));
    QCOMPARE(first.str(u"p_deptname"), u"資料處理科"_s);
    QCOMPARE(first.integer(u"p_grade"), 3);
    QCOMPARE(first.str(u"p_class"), u"乙"_s);
    QCOMPARE(first.padded(u"ans1"), answers0010001());
    QCOMPARE(first.str(u"ans2"), key01.mid(50));
    QCOMPARE(first.integer(u"ms1"), 4);
    QCOMPARE(first.integer(u"ms2"), 0);
    QCOMPARE(first.integer(u"sbj1"), 46);
    QCOMPARE(first.integer(u"sbj2"), 50);
    QCOMPARE(first.num(u"sco"), 54.5);
    const Row absent = t->rowAt(3);
    QCOMPARE(absent.num(u"sco"), -1.0);
    QVERIFY(absent.isBlank(u"sbj1"));
    const Row missing = t->rowAt(1); // 0010003 has no card row
    QVERIFY(missing.isBlank(u"sco"));
    QVERIFY(missing.isBlank(u"ans1"));
    QVERIFY(missing.isBlank(u"sbj1"));

    const PageModel &pages = *app.desktop.reports.first().pages;
    QCOMPARE(pages.pages.size(), 3);
    QCOMPARE(sheetNumbers(pages),
             (QStringList{u"0010003"_s, u"0010001"_s, u"0010002"_s, u"0030001"_s, u"0090001"_s}));
    // Page 1: 0010003 without a card row, then 0010001.
    const QStringList texts = pages.texts(0);
    QCOMPARE(texts.count(u"一佰十四學年度花東區在校生丙級技術士檢定學科成績覆查表"_s), 2);
    QCOMPARE(texts.count(u"讀卡成績檔中沒有這位考生的資料"_s), 1);
    QCOMPARE(texts.count(u"市立松山高商"_s), 2);
    QCOMPARE(texts.count(u"資料處理科三乙"_s), 2);
    QCOMPARE(texts.count(u"電腦軟體應用"_s), 2);
    QCOMPARE(texts.count(u"98/03/07"_s), 2);
    QVERIFY(texts.contains(u"54.5"_s));
    QVERIFY(texts.contains(u"讀卡值　sbj1：46　ms1：4"_s));
    QVERIFY(texts.contains(u"讀卡值　sbj2：50　ms2：0"_s));
    // Nothing to compare without a card row: the counts are 0010001's.
    QCOMPARE(texts.count(u"與標準答案相同 46 題"_s), 1);
    QCOMPARE(texts.count(u"與標準答案相同 50 題"_s), 1);
    // Three answers off the key and one left blank: four marks.
    QCOMPARE(texts.count(u"▲"_s), 4);

    // Page 2: 0010002 absent, with a blank card that differs everywhere, and 0030001, whose
    // trade has 30 questions in part 2: the blanks of its key are no questions.
    const QStringList page2 = pages.texts(1);
    QVERIFY(page2.contains(u"-1.0（缺考）"_s));
    QCOMPARE(page2.count(u"▲"_s), 100);
    QCOMPARE(page2.count(u"與標準答案相同 0 題"_s), 2);
    QCOMPARE(page2.count(u"與標準答案相同 50 題"_s), 1);
    QCOMPARE(page2.count(u"與標準答案相同 30 題"_s), 1);
    QCOMPARE(page2.count(u"美容"_s), 1);

    // Page 3: a trade and a school no table has, and no key to compare with.
    const QStringList page3 = pages.texts(2);
    QCOMPARE(page3.count(u"查無代碼"_s), 2);
    QCOMPARE(page3.count(u"▲"_s), 0);
    QVERIFY(textStarting(pages, 2, u"與標準答案相同"_s).isEmpty());
    QVERIFY(textStarting(pages, 2, u"讀卡成績檔中沒有"_s).isEmpty());

    // The printed page as a PDF reader extracts it: the card's answers over the key, position
    // by position, and the marks under the positions that differ.
    const QString pdf = app.path(u"sheet.pdf"_s);
    writePdf(pdf, pages);
    QProcess extract;
    extract.start(u"pdftotext"_s, {u"-layout"_s, u"-f"_s, u"1"_s, u"-l"_s, u"1"_s, pdf, u"-"_s});
    QVERIFY(extract.waitForFinished());
    const QStringList lines = QString::fromUtf8(extract.readAllStandardOutput()).split(u'\n');
    auto squeezed = [&](const QString &start, int nth) {
        int seen = 0;
        for (const QString &l : lines) {
            QString s = l;
            s.remove(u' ');
            if (s.startsWith(start) && seen++ == nth)
                return s.mid(start.size());
        }
        return QString();
    };
    QVERIFY(squeezed(u"准考證號碼："_s, 1).startsWith(u"0010001"_s));
    // The second sheet's part 1 is the page's third row of answers.
    QCOMPARE(squeezed(u"讀卡答案"_s, 2), answers0010001().remove(u' '));
    QCOMPARE(squeezed(u"標準答案"_s, 2), key01.left(50));
    QCOMPARE(squeezed(u"不同之處"_s, 2), u"▲▲▲▲"_s);
    QCOMPARE(squeezed(u"不同之處"_s, 3), QString());
    VERIFY_DESKTOP(app.desktop);
}

void TestRsco::refused_data()
{
    QTest::addColumn<QString>("broken"); // what is done to the files before the second print
    QTest::addColumn<Typed>("typed");
    QTest::addColumn<QString>("told"); // %1: the data folder

    const Typed one{u"0010001"_s};
    QTest::newRow("no card file") << u"remove card"_s << one
                                  << u"您一定弄錯了，沒有%1/card115.dbf這個檔案"_s;
    QTest::newRow("no answer key")
        << u"remove answer"_s << one << u"您一定弄錯了，沒有%1/answer.dbf這個檔案"_s;
    QTest::newRow("a card file without ms2 and sco")
        << u"card fields"_s << one
        << u"讀卡成績檔 %1/card115.dbf 缺少欄位：ms2、sco，沒有列印覆查成績單。"_s;
    QTest::newRow("a key without ans")
        << u"answer fields"_s << one
        << u"標準答案檔 %1/answer.dbf 缺少欄位：ans，沒有列印覆查成績單。"_s;
    QTest::newRow("100 in sbj1")
        << u"wide number"_s << one
        << u"讀卡成績檔 %1/card115.dbf 第 2 筆的 sbj1 欄位「100」超出覆查成績檔 rsco 的 sbj1 "
           u"欄位 N(2)，沒有列印覆查成績單。"_s;
    QTest::newRow("55 answers in ans2")
        << u"long answers"_s << one
        << u"讀卡成績檔 %1/card115.dbf 第 2 筆的 ans2 欄位「"_s + QString(55, u'1') +
               u"」超出覆查成績檔 rsco 的 ans2 欄位 C(50)，沒有列印覆查成績單。"_s;
    QTest::newRow("an unknown number")
        << QString() << Typed{u"0010009"_s} << u"沒有符合條件的考生資料"_s;
    QTest::newRow("an empty first number")
        << QString() << Typed{QString(), u"0010003"_s} << u"沒有符合條件的考生資料"_s;
    QTest::newRow("a range upside down")
        << QString() << Typed{u"0010003"_s, u"0010001"_s} << u"沒有符合條件的考生資料"_s;
    QTest::newRow("a mark nobody has")
        << QString() << Typed{u"0010001"_s, QString(), u"Z"_s} << u"沒有符合條件的考生資料"_s;
}

// A refused print shows no sheet and keeps the rows of the print before it.
void TestRsco::refused()
{
    QFETCH(QString, broken);
    QFETCH(Typed, typed);
    QFETCH(QString, told);

    TestApp app;
    candidates(app);
    writeCards(app);
    writeKey(app);
    QVERIFY(print(app, {u"0010002"_s, u"0010003"_s}));
    const QStringList before = rscoRows(app);
    QCOMPARE(before.size(), 2);

    const QString card = app.path(u"data/card115.dbf"_s);
    const QString answer = app.path(u"data/answer.dbf"_s);
    QList<FieldDef> fields = cardFields();
    if (broken == u"remove card")
        QVERIFY(QFile::remove(card));
    if (broken == u"remove answer")
        QVERIFY(QFile::remove(answer));
    if (broken == u"card fields") {
        fields.removeAt(5);
        fields.removeAt(1);
        writeTable(card, fields, {{u"0010001"_s}});
    }
    if (broken == u"answer fields")
        writeTable(answer, {{u"kind"_s, 'C', 2, 0}, {u"key"_s, 'C', 100, 0}}, {{u"01"_s, key01}});
    if (broken == u"wide number") {
        fields[6].width = 3;
        writeTable(card, fields,
                   {cardRow(u"0010002"_s, 60.0), cardRow(u"0010001"_s, 50.0, {}, {}, 0, 0, 100)});
    }
    if (broken == u"long answers") {
        fields[3].width = 60;
        writeTable(card, fields,
                   {cardRow(u"0010002"_s, 60.0),
                    cardRow(u"0010001"_s, 50.0, QString(), QString(55, u'1'))});
    }
    app.desktop.clearRecords();
    QVERIFY(print(app, typed));
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{told.contains(u"%1"_s) ? told.arg(app.db().dataDir()) : told});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
    QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
    QVERIFY(app.desktop.reports.isEmpty());
    QCOMPARE(rscoRows(app), before);
    VERIFY_DESKTOP(app.desktop);
}

// A card file that lost its last rows is printed with what it has, and the user is told.
void TestRsco::cardFileCutShort()
{
    TestApp app;
    candidates(app);
    writeKey(app);
    const QString card = app.path(u"data/card115.dbf"_s);
    writeTable(card, cardFields(),
               {cardRow(u"0010001"_s, 70.0, key01.left(50)), cardRow(u"0010002"_s, 80.0)});
    QFile f(card);
    QVERIFY(f.resize(f.size() - 60));

    QVERIFY(print(app, {u"0010001"_s, u"0010002"_s}));
    QCOMPARE(app.desktop.messageTexts(),
             QStringList{u"資料檔 %1 不完整：檔頭記載 2 筆記錄，只讀到完整的 1 筆"_s.arg(card)});
    QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Warning);
    QCOMPARE(rscoRows(app),
             (QStringList{u"0010001|王一|70.0|"_s + key01.left(50), u"0010002|李二||"_s}));
    QCOMPARE(app.desktop.reports.size(), 1);
    VERIFY_DESKTOP(app.desktop);
}

void TestRsco::years_data()
{
    QTest::addColumn<int>("year");
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("title");

    QTest::newRow("95") << 95 << u"card95.dbf"_s << u"九十五學年度台北市"_s;
    QTest::newRow("115") << 115 << u"card115.dbf"_s << u"一佰十五學年度台北市"_s;
    QTest::newRow("115, named in capitals") << 115 << u"CARD115.DBF"_s << u"一佰十五學年度台北市"_s;
}

// The card file is the academic year's, whatever the year box says; a card file copied in while
// the screen is open is the one printed.
void TestRsco::years()
{
    QFETCH(int, year);
    QFETCH(QString, file);
    QFETCH(QString, title);

    TestApp app;
    app.settings().gvaryear = year;
    candidates(app);
    writeKey(app);
    const QString path = QDir::toNativeSeparators(app.db().dataDir() + u'/' + file);
    const QString expected = QDir::toNativeSeparators(app.db().dataDir() + u"/card"_s +
                                                      QString::number(year) + u".dbf"_s);

    QVERIFY(print(app, {u"0010001"_s}, [&](rsco &screen) {
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{u"您一定弄錯了，沒有"_s + expected + u"這個檔案"_s});
        QStringList labels;
        for (QLabel *l : screen.findChildren<QLabel *>())
            labels << l->text();
        QVERIFY(labels.contains(u"「覆查成績」作業會依指定的考生准考證號碼，對照指定的路徑內的讀卡"
                                u"成績檔的內容(card"_s +
                                QString::number(year) +
                                u".dbf)，將其原始成績與答案印出!別忘了將今年的標準答案檔(answer.*"
                                u")拷備過來!"_s));
        auto *year = screen.findChild<QSpinBox *>();
        QVERIFY(year);
        QCOMPARE(year->value(), app.settings().gvaryear);

        writeCards(app, file);
        app.desktop.clearRecords();
        auto *printButton = buttonOf<QPushButton>(&screen, u"列印(&P)"_s);
        QVERIFY(printButton);
        QTest::mouseClick(printButton, Qt::LeftButton);
        QCOMPARE(app.desktop.messageTexts(), QStringList());
        QCOMPARE(app.desktop.reports.size(), 1);
        QVERIFY(textStarting(*app.desktop.reports.first().pages, 0, title) != QString());
    }));

    // The box shows the file as it lies in the folder, disabled with its two buttons.
    QVERIFY(app.runModal<rsco>(menuLine, [&](rsco &screen) {
        QLineEdit *source = nullptr;
        for (QLineEdit *e : screen.findChildren<QLineEdit *>())
            if (e->accessibleName() == u"[讀卡成績來源]")
                source = e;
        QVERIFY(source);
        QCOMPARE(source->text(), path);
        QVERIFY(!source->isEnabled());
        const QList<QToolButton *> buttons = screen.findChildren<QToolButton *>();
        QCOMPARE(buttons.size(), 2);
        for (QToolButton *b : buttons) {
            QVERIFY(b->isVisible());
            QVERIFY(!b->isEnabled());
        }
    }));
    VERIFY_DESKTOP(app.desktop);
}

void TestRsco::onlyRscoChanges()
{
    TestApp app;
    candidates(app);
    writeCards(app);
    writeKey(app);
    app.db().closeAll();
    QTemporaryDir cwd;
    const QString wasCurrent = QDir::currentPath();
    QVERIFY(QDir::setCurrent(cwd.path()));
    const auto appBefore = filesUnder(app.appDir);

    QVERIFY(print(app, {u"0010001"_s, u"0010003"_s}));
    QCOMPARE(app.desktop.reports.size(), 1);
    app.db().closeAll();

    QStringList changed;
    const auto appAfter = filesUnder(app.appDir);
    for (auto it = appAfter.begin(); it != appAfter.end(); ++it)
        if (appBefore.value(it.key()) != it.value())
            changed << QDir(app.appDir).relativeFilePath(it.key());
    for (const QString &gone : appBefore.keys())
        if (!appAfter.contains(gone))
            changed << gone;
    QCOMPARE(changed, QStringList{u"data/rsco.dbf"_s});
    QCOMPARE(filesUnder(cwd.path()).keys(), QStringList());
    QDir::setCurrent(wasCurrent);
    VERIFY_DESKTOP(app.desktop);
}

QTEST_MAIN(TestRsco)
#include "tst_rsco.moc"
