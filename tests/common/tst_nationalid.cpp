/*
 * Checks the weighted sum of an identity number, the test that the sum is a multiple of ten, and
 * the stricter test of form. The sum takes any text, even a blank one, so a passing sum alone does
 * not make a number well formed.
 */
#include "common/nationalid.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

class TestNationalId : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void sums()
    {
        // The worked example: 1 + 9·0 + 8·1 + 7·2 + 6·3 + 5·4 + 4·5 + 3·6 + 2·7 + 8 + 9.
        QCOMPARE(nationalIdSum(u"A123456789"_s), 130);
        // A blank has no known first character and counts 99: 9 + 9·9 = 90, a multiple of ten, so
        // it passes the sum.
        QCOMPARE(nationalIdSum(u""_s), 90);
        QCOMPARE(nationalIdSum(u"          "_s), 90);
        // I and O were numbered last (34, 35): I gives 3 + 9·4.
        QCOMPARE(nationalIdSum(u"I000000000"_s), 39);
        QCOMPARE(nationalIdSum(u"O000000000"_s), 48);
        QCOMPARE(nationalIdSum(u"W000000000"_s), 21);
        // An unknown first character counts 99, a non-digit elsewhere 0.
        QCOMPARE(nationalIdSum(u"1X00000000"_s), 90);
        // Without its last digit the sum is 130 - 9 = 121, which is no multiple of ten.
        QVERIFY(!nationalIdSumValid(u"A12345678"_s));
        QVERIFY(nationalIdSumValid(u"A123456789"_s));
        QVERIFY(nationalIdSumValid(u""_s));
    }

    void wellFormed_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("well");
        QTest::newRow("valid") << u"A123456789"_s << true;
        // 1 + 8·8 + 1 + 4 = 70.
        QTest::newRow("resident number of the newer form") << u"A800000014"_s << true;
        QTest::newRow("blank, though its sum passes") << u""_s << false;
        QTest::newRow("ten blanks") << u"          "_s << false;
        QTest::newRow("lower-case letter") << u"a123456789"_s << false;
        QTest::newRow("nine characters") << u"A12345678"_s << false;
        QTest::newRow("eleven characters") << u"A1234567890"_s << false;
        QTest::newRow("a letter among the digits") << u"A12345678X"_s << false;
        QTest::newRow("a digit first") << u"1123456789"_s << false;
        // One less in the last digit gives 129.
        QTest::newRow("wrong check digit") << u"A123456788"_s << false;
    }
    void wellFormed()
    {
        QFETCH(QString, id);
        QFETCH(bool, well);
        QCOMPARE(nationalIdWellFormed(id), well);
    }
};

QTEST_MAIN(TestNationalId)
#include "tst_nationalid.moc"
