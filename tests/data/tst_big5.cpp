/*
 * Checks the conversion between Unicode text and Big5 bytes as code page 950 defines it, together
 * with the helpers that measure, cut, pad and slice text by its width in bytes. The conversion
 * tests go both ways and cover characters that cannot be stored and bytes that are broken. The
 * width tests share one rule: a double-byte character takes two places and is never split. Data
 * slots supply the rows, and no database or window is needed.
 */
#include "data/big5.h"
#include "data/error.h"

#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

class TestBig5 : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data();
    void roundTrip();
    void refusesWhatCodePage950Lacks_data();
    void refusesWhatCodePage950Lacks();
    void decodesBrokenAndForeignBytes();
    void width_data();
    void width();
    void cutAndPad_data();
    void cutAndPad();
    void midByBytePosition_data();
    void midByBytePosition();
};

void TestBig5::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("ascii") << u"A123456789 "_s << QByteArray("A123456789 ");
    QTest::newRow("chinese") << u"中文"_s << QByteArray::fromHex("a4a4a4e5");
    // 班 ends in 0x5A, a trail byte in the ASCII range.
    QTest::newRow("mixed") << u"3年A班"_s << QByteArray::fromHex("33a67e41af5a");
    // The Windows extension rows of code page 950 (ETEN characters and the euro sign).
    QTest::newRow("extensions") << u"碁銹裏墻恒粧嫺"_s
                                << QByteArray::fromHex("f9d6f9d7f9d8f9d9f9daf9dbf9dc");
    QTest::newRow("euro") << u"€"_s << QByteArray::fromHex("a3e1");
    QTest::newRow("empty") << QString() << QByteArray();
}

// The last check ties width() to encode(): for text that can be stored, the width is exactly the
// number of bytes written.
void TestBig5::roundTrip()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QVERIFY(Big5::canEncode(text));
    QCOMPARE(Big5::encode(text), bytes);
    QCOMPARE(Big5::decode(bytes), text);
    QCOMPARE(Big5::width(text), bytes.size());
}

void TestBig5::refusesWhatCodePage950Lacks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("bad");
    QTest::addColumn<QString>("named"); // as the message names it
    QTest::newRow("emoji") << u"王😀明"_s << u"😀"_s << u"「😀」"_s;
    QTest::newRow("simplified") << u"我们"_s << u"们"_s << u"「们」"_s;
    QTest::newRow("hangul") << u"abc한"_s << u"한"_s << u"「한」"_s;
    // Both characters are unencodable, and the first one in the text is the one reported.
    QTest::newRow("first of two") << u"们😀"_s << u"们"_s << u"「们」"_s;
    // Characters nobody sees are named by their code points too.
    QTest::newRow("no-break space") << u"王\u00A0明"_s << u"\u00A0"_s << u"「\u00A0」(U+00A0)"_s;
    QTest::newRow("zero-width space")
        << u"王小明\u200B"_s << u"\u200B"_s << u"「\u200B」(U+200B)"_s;
    QTest::newRow("byte-order mark") << u"\uFEFF王"_s << u"\uFEFF"_s << u"「\uFEFF」(U+FEFF)"_s;
}

// canEncode() and encode() must agree: the first hands back the character through its pointer, the
// second names it in the message of its exception.
void TestBig5::refusesWhatCodePage950Lacks()
{
    QFETCH(QString, text);
    QFETCH(QString, bad);
    QFETCH(QString, named);
    QString found;
    QVERIFY(!Big5::canEncode(text, &found));
    // An emoji is two UTF-16 units, so the character found has to come back as a whole pair, not
    // as half of one.
    QCOMPARE(found, bad);
    try {
        Big5::encode(text);
        QFAIL("encode accepted a character code page 950 lacks");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Encoding);
        QCOMPARE(e.message(), named + u"這個字無法以 Big5 儲存"_s);
    }
}

void TestBig5::decodesBrokenAndForeignBytes()
{
    // Half a character at the end of a field cut by another writer: dropped, and before the
    // padding a blank, so the field keeps its width.
    QCOMPARE(Big5::decode(QByteArray::fromHex("a4a4a4")), u"中"_s);
    // The lone a4 turns into one blank before the two of the padding, so five bytes give a text
    // that is again five wide.
    QCOMPARE(Big5::decode(QByteArray::fromHex("a4a4a42020")), u"中   "_s);
    // A valid pair after a broken one is still read.
    QCOMPARE(Big5::decode(QByteArray::fromHex("a4a4a430a4e5")), u"中\uFFFD0文"_s);
    // decodeWith() takes the name of the encoding, for files that other programs wrote in
    // something other than Big5.
    QCOMPARE(Big5::decodeWith(QByteArray("caf\xe9"), "windows-1252"), u"café"_s);
    QCOMPARE(Big5::decodeWith(QByteArray::fromHex("d6d0cec4"), "GBK"), u"中文"_s);
    QCOMPARE(Big5::decodeWith(QByteArray::fromHex("e4b8ade69687"), "UTF-8"), u"中文"_s);
    QCOMPARE(Big5::decodeWith(QByteArray::fromHex("a4a4a4e5"), "windows-950"), u"中文"_s);
}

void TestBig5::width_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::newRow("ascii") << u"abc"_s << 3;
    QTest::newRow("chinese") << u"王小明"_s << 6;
    QTest::newRow("mixed") << u"a中b"_s << 4;
    // Measuring does not throw as encode() does: a character that cannot be stored still gets a
    // width.
    QTest::newRow("unencodable counts two") << u"😀"_s << 2;
    QTest::newRow("single byte above ascii") << u"\u0080"_s << 1;
    QTest::newRow("empty") << QString() << 0;
}

void TestBig5::width()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QCOMPARE(Big5::width(text), width);
}

void TestBig5::cutAndPad_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("cut");
    QTest::addColumn<QString>("padded");
    QTest::addColumn<QString>("paddedLeft");
    // The text is 6 bytes wide, so 4 blanks make up the 10.
    QTest::newRow("fits") << u"王小明"_s << 10 << u"王小明"_s << u"王小明    "_s << u"    王小明"_s;
    QTest::newRow("exact") << u"王小明"_s << 6 << u"王小明"_s << u"王小明"_s << u"王小明"_s;
    // The third character would take bytes 5 and 6. It is dropped whole, which leaves 4 bytes, and
    // padding adds one blank to reach 5.
    QTest::newRow("would split the third")
        << u"王小明"_s << 5 << u"王小"_s << u"王小 "_s << u" 王小"_s;
    QTest::newRow("would split after ascii") << u"a中文"_s << 2 << u"a"_s << u"a "_s << u" a"_s;
    QTest::newRow("ascii") << u"12345"_s << 3 << u"123"_s << u"123"_s << u"123"_s;
    QTest::newRow("zero") << u"中"_s << 0 << QString() << QString() << QString();
    QTest::newRow("number") << u"12"_s << 5 << u"12"_s << u"12   "_s << u"   12"_s;
}

// Both pads shorten a text that is too long just as cut() does, keeping its start: 12345 in 3
// bytes is 123 even when padded on the left.
void TestBig5::cutAndPad()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, cut);
    QFETCH(QString, padded);
    QFETCH(QString, paddedLeft);
    QCOMPARE(Big5::cut(text, bytes), cut);
    QCOMPARE(Big5::pad(text, bytes), padded);
    QCOMPARE(Big5::padLeft(text, bytes), paddedLeft);
}

void TestBig5::midByBytePosition_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("part");
    // "12中文56": bytes 1-2 digits, 3-4 中, 5-6 文, 7-8 digits.
    QTest::newRow("whole characters") << u"12中文56"_s << 3 << 4 << u"中文"_s;
    // Byte 4 is the second half of 中, which is left out. The window still ends at byte 7, so 文
    // (5-6) and the digit 5 (7) remain.
    QTest::newRow("starts inside 中") << u"12中文56"_s << 4 << 4 << u"文5"_s;
    // Bytes 3 to 5 hold just the first half of 文, so it is dropped and the result is narrower than
    // asked for.
    QTest::newRow("ends inside 文") << u"12中文56"_s << 3 << 3 << u"中"_s;
    // A length that runs past the end gives what there is, without padding.
    QTest::newRow("past the end") << u"12中文56"_s << 7 << 10 << u"56"_s;
    QTest::newRow("from the first byte") << u"12中文56"_s << 1 << 2 << u"12"_s;
    QTest::newRow("nothing") << u"12"_s << 5 << 2 << QString();
}

// Positions count from 1 and in bytes, not characters, so start 3 is the first byte after the two
// digits.
void TestBig5::midByBytePosition()
{
    QFETCH(QString, text);
    QFETCH(int, start);
    QFETCH(int, bytes);
    QFETCH(QString, part);
    QCOMPARE(Big5::mid(text, start, bytes), part);
}

// Text conversion needs no window system, so a QCoreApplication is enough to run these tests.
QTEST_GUILESS_MAIN(TestBig5)
#include "tst_big5.moc"
