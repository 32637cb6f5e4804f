/*
 * Checks the conversion between QDate and dates in the ROC calendar, whose year is the Gregorian
 * one less 1911. Table-driven cases cover the slashed form, the seven-digit form and the school
 * year, mostly in both directions, so a change to the parser or the formatter alone shows as a
 * mismatch. Text that is no date gives an invalid QDate, and an invalid date gives empty text.
 */
#include "data/rocdate.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

class TestRocDate : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void formatAndParse_data();
    void formatAndParse();
    void parseRefuses_data();
    void parseRefuses();
    void seven_data();
    void seven();
    void academicYear_data();
    void academicYear();
};

void TestRocDate::formatAndParse_data()
{
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("year");
    QTest::newRow("two-digit year") << QDate(2003, 1, 1) << u"92/01/01"_s << 92;
    QTest::newRow("last two-digit year") << QDate(2010, 12, 31) << u"99/12/31"_s << 99;
    QTest::newRow("first three-digit year") << QDate(2011, 1, 1) << u"100/01/01"_s << 100;
    QTest::newRow("three-digit year") << QDate(2026, 6, 1) << u"115/06/01"_s << 115;
    // Year 1 is 1912, a leap year, so 29 February exists; the year is padded to two digits, giving
    // "01".
    QTest::newRow("year one") << QDate(1912, 2, 29) << u"01/02/29"_s << 1;
    QTest::newRow("leap day") << QDate(2024, 2, 29) << u"113/02/29"_s << 113;
}

void TestRocDate::formatAndParse()
{
    QFETCH(QDate, date);
    QFETCH(QString, text);
    QFETCH(int, year);
    QCOMPARE(RocDate::format(date), text);
    QCOMPARE(RocDate::parse(text), date);
    QCOMPARE(RocDate::rocYear(date), year);
    QCOMPARE(RocDate::fromRoc(year, date.month(), date.day()), date);
}

void TestRocDate::parseRefuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    // This row and the next are accepted: single digits and blanks around the parts are tolerated,
    // although writing the date back would give "92/01/01".
    QTest::newRow("short parts") << u"92/1/1"_s << QDate(2003, 1, 1);
    QTest::newRow("blanks inside") << u" 92/ 1/ 1"_s << QDate(2003, 1, 1);
    QTest::newRow("empty") << QString() << QDate();
    QTest::newRow("blank mask") << u"  /  /  "_s << QDate();
    QTest::newRow("three-digit mask") << u"   /  /  "_s << QDate();
    QTest::newRow("30 February") << u"92/02/30"_s << QDate();
    QTest::newRow("month 13") << u"115/13/01"_s << QDate();
    QTest::newRow("year zero") << u"0/01/01"_s << QDate();
    QTest::newRow("letters") << u"9a/01/01"_s << QDate();
    QTest::newRow("no slashes") << u"920101"_s << QDate();
    // A Gregorian year is not recognised as such; it is refused rather than read as ROC year 2003.
    QTest::newRow("four-digit year") << u"2003/01/01"_s << QDate();
}

void TestRocDate::parseRefuses()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QCOMPARE(RocDate::parse(text), date);
    // Independent of the row: an invalid date formats as empty text.
    QCOMPARE(RocDate::format(QDate()), QString());
}

void TestRocDate::seven_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QString>("written");
    QTest::newRow("two-digit year") << u"0920101"_s << QDate(2003, 1, 1) << u"0920101"_s;
    QTest::newRow("three-digit year") << u"1150601"_s << QDate(2026, 6, 1) << u"1150601"_s;
    // Six digits are read as a two-digit year, but writing pads the year to three: 92 becomes
    // "092", then "0101".
    QTest::newRow("six digits") << u"920101"_s << QDate(2003, 1, 1) << u"0920101"_s;
    QTest::newRow("bad month") << u"1151301"_s << QDate() << QString();
    QTest::newRow("too short") << u"92011"_s << QDate() << QString();
    // Unlike the slashed form, blanks are not tolerated between the digits.
    QTest::newRow("blank inside") << u"092 101"_s << QDate() << QString();
}

void TestRocDate::seven()
{
    QFETCH(QString, text);
    QFETCH(QDate, date);
    QFETCH(QString, written);
    QCOMPARE(RocDate::parseSeven(text), date);
    QCOMPARE(RocDate::seven(date), written);
}

void TestRocDate::academicYear_data()
{
    QTest::addColumn<QDate>("today");
    QTest::addColumn<int>("year");
    QTest::newRow("December") << QDate(2026, 12, 22) << 115;
    // The school year begins on 1 August: 2026 is ROC 115, but until 31 July the year begun in 114
    // still runs.
    QTest::newRow("31 July") << QDate(2026, 7, 31) << 114;
    QTest::newRow("1 August") << QDate(2026, 8, 1) << 115;
    // January 2011 is ROC 100 and belongs to school year 99.
    QTest::newRow("January") << QDate(2011, 1, 5) << 99;
}

void TestRocDate::academicYear()
{
    QFETCH(QDate, today);
    QFETCH(int, year);
    QCOMPARE(RocDate::academicYear(today), year);
}

QTEST_GUILESS_MAIN(TestRocDate)
#include "tst_rocdate.moc"
