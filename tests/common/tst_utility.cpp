/*
 * Checks the functions that turn stored codes into the words shown or printed: numerals,
 * divisions, special status, test types, results, and the names of schools, departments and
 * trades. The first groups are pure functions driven by tables of input and expected text. The
 * lookups need a database, so those tests make a TestApp and call fillCodes() before they ask for
 * a name. They also check a side condition: a lookup must leave the order of the table as a screen
 * had set it.
 */
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/support/testapp.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

// Tests that end in _data only fill rows for the slot of the same name. fillCodes() sits under
// plain private, outside the slots, so Qt Test does not run it as a test.
class tst_utility : public QObject
{
    Q_OBJECT

private:
    // Schools 01 and 12 plus a school left with a blank code by an add; department 101;
    // trade 01. The code tables are put in name order, as a screen may leave them.
    void fillCodes(Database &db)
    {
        // Three rows are added: the blank code is there so that lookupByCode can show that a blank
        // never matches it.
        auto sch = db.open(u"schno"_s);
        for (const auto &[no, name] :
             {std::pair{u"01"_s, u"甲高工"_s}, {u"12"_s, u"乙高商"_s}, {u""_s, u"空白代碼"_s}}) {
            sch->appendBlank();
            sch->setStr(u"no", no);
            sch->setStr(u"name", name);
        }
        // Set after the rows are filled. A lookup that searched in the order it found would look
        // for a code among names, so it has to change the order and put it back.
        sch->setOrder(u"name"_s);
        auto dept = db.open(u"deptno"_s);
        dept->appendBlank();
        dept->setStr(u"dp_no", u"101"_s);
        dept->setStr(u"dp_name", u"資訊科"_s);
        dept->setOrder(u"name"_s);
        auto kind = db.open(u"kind"_s);
        kind->appendBlank();
        kind->setStr(u"k_no", u"01"_s);
        kind->setStr(u"k_name", u"電腦軟體應用"_s);
    }

private Q_SLOTS:
    // Expected texts for NTCONVERT1, which takes a double and rounds it to a whole number before
    // writing it.
    void chineseNumerals_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        // Zero is written as nothing at all, which classText() relies on for a candidate without a
        // grade.
        QTest::newRow("0") << 0.0 << u""_s;
        QTest::newRow("1") << 1.0 << u"一"_s;
        QTest::newRow("10") << 10.0 << u"十"_s;
        QTest::newRow("15") << 15.0 << u"十五"_s;
        QTest::newRow("95") << 95.0 << u"九十五"_s;
        // A half goes up, so 95.5 is written as 96.
        QTest::newRow("95.5 rounds up") << 95.5 << u"九十六"_s;
        QTest::newRow("95.4 rounds down") << 95.4 << u"九十五"_s;
        // An empty place is passed over without a zero sign: 105 is 一佰 and 五.
        QTest::newRow("105") << 105.0 << u"一佰五"_s;
        // The tens have no 一 in front, even after a hundred: 110 is 一佰十.
        QTest::newRow("110") << 110.0 << u"一佰十"_s;
        QTest::newRow("115") << 115.0 << u"一佰十五"_s;
        QTest::newRow("1000") << 1000.0 << u"一仟"_s;
        QTest::newRow("2006") << 2006.0 << u"二仟六"_s;
        // In front of 萬 the 12 is written 一拾二, with 拾 and a leading 一, unlike 十五 for 15 on its
        // own.
        QTest::newRow("120000") << 120000.0 << u"一拾二萬"_s;
    }
    void chineseNumerals()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(NTCONVERT1(value), text);
    }

    void divisionNames_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("longName");
        QTest::newRow("A") << u"A"_s << u"日校"_s << u"日間部"_s;
        QTest::newRow("G") << u"G"_s << u"二專日"_s << u"二專日間部"_s;
        // L is the last letter with a name; M, the next one, is already unknown.
        QTest::newRow("L") << u"L"_s << u"其他"_s << u"其他"_s;
        QTest::newRow("M") << u"M"_s << u"??"_s << u""_s;
        // Letters are compared as they stand, so a is not taken for A.
        QTest::newRow("lower case") << u"a"_s << u"??"_s << u""_s;
        QTest::newRow("blank") << u" "_s << u"??"_s << u""_s;
        QTest::newRow("empty") << u""_s << u"??"_s << u""_s;
        // The text 1 is unknown although the number 1 means 日校 in the other overload. The type of
        // the argument decides which reading applies.
        QTest::newRow("digit text is no number") << u"1"_s << u"??"_s << u""_s;
    }
    void divisionNames()
    {
        QFETCH(QString, code);
        QFETCH(QString, shortName);
        QFETCH(QString, longName);
        QCOMPARE(Fd_Cor(code), shortName);
        QCOMPARE(corLongName(code), longName);
    }

    void divisionByNumber()
    {
        QCOMPARE(Fd_Cor(1), u"日校"_s);
        QCOMPARE(Fd_Cor(5), u"建教"_s);
        QCOMPARE(Fd_Cor(12), u"其他"_s);
        QCOMPARE(Fd_Cor(13), u"??"_s);
        QCOMPARE(Fd_Cor(0), u"??"_s);
        QCOMPARE(Fd_Cor(-3), u"??"_s);
    }

    void specialStatus_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("shortName");
        QTest::addColumn<QString>("optionCaption");
        QTest::newRow("0") << 0 << u""_s << u""_s;
        QTest::newRow("1") << 1 << u"低收"_s << u"低收入戶"_s;
        QTest::newRow("2") << 2 << u"身心"_s << u"身心障礙"_s;
        QTest::newRow("3") << 3 << u"七二"_s << u"七二水災災民"_s;
        QTest::newRow("4") << 4 << u"艾莉"_s << u"艾莉風災災民"_s;
        QTest::newRow("5") << 5 << u"原民"_s << u"原住民"_s;
        QTest::newRow("6") << 6 << u"??"_s << u""_s;
        QTest::newRow("-1") << -1 << u"??"_s << u""_s;
    }
    void specialStatus()
    {
        QFETCH(int, code);
        QFETCH(QString, shortName);
        QFETCH(QString, optionCaption);
        QCOMPARE(Fd_Spc(code), shortName);
        QCOMPARE(spcCaption(code), optionCaption);
    }

    // Codes 1 to 4 have names. The marker for others is four question marks here, not the two used
    // for divisions and status.
    void testTypes()
    {
        QCOMPARE(testTypeName(1), u"全測"_s);
        QCOMPARE(testTypeName(2), u"免術"_s);
        QCOMPARE(testTypeName(3), u"免學"_s);
        QCOMPARE(testTypeName(4), u"免學術"_s);
        QCOMPARE(testTypeName(0), u"????"_s);
        QCOMPARE(testTypeName(5), u"????"_s);
    }

    // The words a score sheet, a score list and the school's workbook print for a candidate.
    void resultWords_data()
    {
        QTest::addColumn<QString>("regno");
        QTest::addColumn<double>("sco1");
        QTest::addColumn<int>("sco2");
        QTest::addColumn<int>("sco");
        // A QVariant because the written result is a number when there is a score and a word when
        // the candidate was absent or exempt.
        QTest::addColumn<QVariant>("written");
        QTest::addColumn<QString>("practical");
        QTest::addColumn<QString>("judgement");
        // The first digit of regno selects the exemption: with 1 the practical is exempt, with 2
        // the written test, and with 0 neither.
        QTest::newRow("full test, passed")
            << u"0010001 "_s << 60.0 << 1 << 1 << QVariant(60.0) << u"及格"_s << u"合格"_s;
        QTest::newRow("full test, a half, failed")
            << u"0010002 "_s << 59.5 << 2 << 2 << QVariant(59.5) << u"不及格"_s << u"不合格"_s;
        // A negative p_sco1 means absent, and 3 is the practical code for the same thing.
        QTest::newRow("absent from both")
            << u"0010003 "_s << -1.0 << 3 << 2 << QVariant(u"缺考"_s) << u"缺考"_s << u"不合格"_s;
        QTest::newRow("nothing yet")
            << u"0010004 "_s << 0.0 << 0 << 0 << QVariant(0.0) << u"尚未評定"_s << u"尚未評定"_s;
        // The practical code 2 would read 不及格, but the leading 1 in regno is looked at first.
        QTest::newRow("practical exempt, whatever p_sco2 holds")
            << u"1010001 "_s << 72.0 << 2 << 1 << QVariant(72.0) << u"免術科"_s << u"合格"_s;
        // The score of -1 would read 缺考, but the leading 2 takes precedence.
        QTest::newRow("written exempt, whatever p_sco1 holds")
            << u"2010001 "_s << -1.0 << 1 << 1 << QVariant(u"免學科"_s) << u"及格"_s << u"合格"_s;
        // Codes 7 and 5 are treated like 0, as not yet judged.
        QTest::newRow("codes outside the lists")
            << u"3010001 "_s << 45.0 << 7 << 5 << QVariant(45.0) << u"尚未評定"_s << u"尚未評定"_s;
        // An empty regno means no exemption, and -0.5 shows that any score below zero counts as
        // absent, not just -1.
        QTest::newRow("no number")
            << QString() << -0.5 << 1 << 0 << QVariant(u"缺考"_s) << u"及格"_s << u"尚未評定"_s;
    }
    void resultWords()
    {
        QFETCH(QString, regno);
        QFETCH(double, sco1);
        QFETCH(int, sco2);
        QFETCH(int, sco);
        QFETCH(QVariant, written);
        QFETCH(QString, practical);
        QFETCH(QString, judgement);
        const QVariant w = writtenResult(regno, sco1);
        // QVariant compares numbers by value across numeric types, so an int 60 would equal a
        // double 60.0. Comparing the type first keeps the result a double.
        QCOMPARE(w.typeId(), written.typeId());
        QCOMPARE(w, written);
        QCOMPARE(practicalResult(regno, sco2), practical);
        QCOMPARE(judgementResult(sco), judgement);
    }

    // For an unknown code fdsch() answers 查無代碼, while fd_sch() gives back the code it was asked
    // for, blanks included.
    void lookupByCode_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");   // fdsch
        QTest::addColumn<QString>("orCode"); // fd_sch
        QTest::newRow("found") << u"12"_s << u"乙高商"_s << u"乙高商"_s;
        QTest::newRow("first") << u"01"_s << u"甲高工"_s << u"甲高工"_s;
        // The start of code 12 must not match it: a lookup needs the whole code.
        QTest::newRow("prefix of another code") << u"1"_s << u"查無代碼"_s << u"1"_s;
        QTest::newRow("missing") << u"99"_s << u"查無代碼"_s << u"99"_s;
        QTest::newRow("blank, though a row has a blank code")
            << u"  "_s << u"查無代碼"_s << u"  "_s;
        QTest::newRow("empty") << u""_s << u"查無代碼"_s << u""_s;
    }
    void lookupByCode()
    {
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, orCode);
        TestApp app;
        fillCodes(app.db());
        // Opened before the lookup and held, so the checks below see the order and the row that
        // the lookup leaves behind.
        auto sch = app.db().open(u"schno"_s);
        QCOMPARE(fdsch(app.db(), code), name);
        QCOMPARE(sch->order(), u"name"_s); // the screen's order is left as it was
        // Where the table stands after a failed lookup is not laid down, so the row is checked
        // only when a name was found.
        if (name != u"查無代碼"_s)
            QCOMPARE(sch->str(u"name"), name); // the code table stays on the found row
        QCOMPARE(fd_sch(app.db(), code), orCode);
    }

    // The same rules for departments and trades: 10 must not find department 101, and fd_kind()
    // falls back to the code itself.
    void otherCodeTables()
    {
        TestApp app;
        fillCodes(app.db());
        QCOMPARE(fddept(app.db(), u"101"_s), u"資訊科"_s);
        QCOMPARE(fddept(app.db(), u"10"_s), u"查無代碼"_s);
        QCOMPARE(app.db().open(u"deptno"_s)->order(), u"name"_s);
        QCOMPARE(fdkind(app.db(), u"01"_s), u"電腦軟體應用"_s);
        QCOMPARE(fdkind(app.db(), u"02"_s), u"查無代碼"_s);
        QCOMPARE(fd_kind(app.db(), u"01"_s), u"電腦軟體應用"_s);
        QCOMPARE(fd_kind(app.db(), u"07"_s), u"07"_s);
    }

    // The current candidate's names; studata1 keeps its row and order.
    void currentCandidate()
    {
        TestApp app;
        fillCodes(app.db());
        auto stu = app.db().open(u"studata1"_s);
        // An order other than the plain record order, so that a lookup which reset it would be
        // noticed.
        stu->setOrder(u"regno"_s);
        stu->appendBlank();
        stu->setStr(u"regno", u"0010001"_s);
        stu->setStr(u"p_schno", u"12"_s);
        stu->setStr(u"p_kindno", u"01"_s);
        // This row has a department name but no p_deptno, so classText() has to use the name as
        // typed.
        stu->setStr(u"p_deptname", u"機械科"_s);
        stu->setNum(u"p_grade", 3);
        stu->setStr(u"p_class", u"A"_s);
        stu->appendBlank();
        stu->setStr(u"regno", u"0010002"_s);
        stu->setStr(u"p_schno", u"01"_s);
        stu->setStr(u"p_deptno", u"101"_s);
        // Must not appear in the class text: p_deptno is filled and has a name, which goes first.
        stu->setStr(u"p_deptname", u"不用這個"_s);
        stu->setNum(u"p_grade", 2);
        stu->setStr(u"p_class", u"B"_s);
        stu->appendBlank();
        stu->setStr(u"regno", u"0010003"_s);
        stu->setStr(u"p_schno", u"77"_s);
        stu->setStr(u"p_deptno", u"999"_s);

        // The overloads without a code take theirs from the current row of studata1, so moving
        // this handle changes what they answer.
        QVERIFY(stu->go(1));
        QCOMPARE(fdsch(app.db()), u"乙高商"_s);
        QCOMPARE(fddept(app.db()), u"查無代碼"_s); // p_deptno is blank
        QCOMPARE(fdkind(app.db()), u"電腦軟體應用"_s);
        QCOMPARE(stu->recno(), 1);
        QCOMPARE(stu->order(), u"regno"_s);
        // The parts are the department, the grade as a numeral (3 becomes 三) and the class.
        QCOMPARE(classText(app.db(), stu->row()), u"機械科三A"_s);

        QVERIFY(stu->go(2));
        QCOMPARE(fdsch(app.db()), u"甲高工"_s);
        QCOMPARE(fddept(app.db()), u"資訊科"_s);
        QCOMPARE(classText(app.db(), stu->row()), u"資訊科二B"_s);
        QCOMPARE(stu->recno(), 2);

        QVERIFY(stu->go(3));
        QCOMPARE(fdsch(app.db()), u"查無代碼"_s);
        // p_kindno was never set in this row, so it is a blank code.
        QCOMPARE(fdkind(app.db()), u"查無代碼"_s);
        QCOMPARE(classText(app.db(), stu->row()), u"查無代碼"_s); // grade 0 writes nothing

        // No current candidate at all: nothing to look up.
        stu->bottom();
        stu->next();
        QCOMPARE(fdsch(app.db()), u"查無代碼"_s);
    }
};

QTEST_MAIN(tst_utility)
#include "tst_utility.moc"
