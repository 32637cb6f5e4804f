/*
 * Checks the CSV reader and the field quoting against byte strings, with QTest running each data
 * row through the test function of the same name. Cells and the line a record starts on are joined
 * into one string, so a data row states both together. Refused input is checked by its exact
 * message, and a round trip ties the writer's quoting to the reader's unquoting.
 */
#include "data/csv.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

class TestCsv : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void records_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QStringList>("records"); // cells joined by '|', then the first line
        QTest::newRow("plain, LF")
            << QByteArray("zip_no,zip_name\n100,臺北市中正區\n")
            << QStringList{u"zip_no|zip_name @1"_s, u"100|臺北市中正區 @2"_s};
        QTest::newRow("CRLF and no line break at the end")
            << QByteArray("a,b\r\n1,2") << QStringList{u"a|b @1"_s, u"1|2 @2"_s};
        QTest::newRow("a byte-order mark in front")
            << QByteArray("\xEF\xBB\xBFp_id,p_name\n") << QStringList{u"p_id|p_name @1"_s};
        QTest::newRow("quoted comma and doubled quote")
            << QByteArray("\"台北市,中正區\",\"說\"\"好\"\"\"\n")
            << QStringList{u"台北市,中正區|說\"好\" @1"_s};
        QTest::newRow("a line break inside quotes counts its line")
            << QByteArray("\"一\n二\",x\nnext,y\n")
            << QStringList{u"一\n二|x @1"_s, u"next|y @3"_s};
        // The joined text cannot tell a record of one empty cell from one without cells, so the
        // empty line is only held to giving a record of its own.
        QTest::newRow("empty cells and an empty line")
            << QByteArray("a,,c\n\n,\n") << QStringList{u"a||c @1"_s, u" @2"_s, u"| @3"_s};
    }
    void records()
    {
        QFETCH(QByteArray, text);
        QFETCH(QStringList, records);
        QList<CsvRecord> read;
        QString why;
        QVERIFY2(CsvReader::readUtf8(text, &read, &why), qPrintable(why));
        QStringList got;
        for (const CsvRecord &r : read)
            got << r.cells.join(u'|') + u" @"_s + QString::number(r.line);
        QCOMPARE(got, records);
    }

    void refused_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("why");
        QTest::newRow("quote never closed")
            << QByteArray("a,b\n\"open,c\nd\n") << u"CSV 第 2 行的引號沒有結束。"_s;
        QTest::newRow("not UTF-8")
            << QByteArray("\xA4\xA4\xA4\xE5,b\n") << u"CSV 不是 UTF-8 文字。"_s;
    }
    void refused()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, why);
        QList<CsvRecord> read;
        QString told;
        QVERIFY(!CsvReader::readUtf8(text, &read, &told));
        QCOMPARE(told, why);
    }

    // Written and read again, every cell comes back as it was.
    void roundTrip()
    {
        const QStringList cells = {u"plain"_s,      u"a,b"_s,  u"say \"hi\""_s,
                                   u"two\nlines"_s, QString(), u"  spaced  "_s};
        QStringList quoted;
        for (const QString &c : cells)
            quoted << csvField(c);
        QCOMPARE(quoted.at(0), u"plain"_s);
        QCOMPARE(quoted.at(2), u"\"say \"\"hi\"\"\""_s);
        QList<CsvRecord> read;
        QString why;
        QVERIFY(CsvReader::readUtf8((quoted.join(u',') + u"\r\n"_s).toUtf8(), &read, &why));
        QCOMPARE(read.size(), 1);
        QCOMPARE(read.first().cells, cells);
    }
};

QTEST_GUILESS_MAIN(TestCsv)
#include "tst_csv.moc"
