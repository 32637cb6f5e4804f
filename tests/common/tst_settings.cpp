/*
 * Checks that settings survive being written to a file and read back by another Settings object. A
 * line has the form name=type:value, with N for numbers and C for texts; names match in any case,
 * and only those starting with s_ are saved. setValue changes memory alone, save writes it out,
 * load lays the file over memory, and store does the whole round for one value. Bad content is
 * skipped and explained, while a failed write throws.
 */
#include "common/settings.h"
#include "data/error.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

class TestSettings : public QObject
{
    Q_OBJECT

private:
    // One folder serves all tests of the run, so each test uses a file name of its own. It is
    // removed together with this object.
    QTemporaryDir m_tmp;
    QString file(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }
    // Opened without text mode, so line ends reach the file exactly as given. A failed QVERIFY
    // returns from this helper only, and the calling test runs on, though marked as failed.
    static void write(const QString &path, const QByteArray &bytes)
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    static QByteArray read(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private Q_SLOTS:
    void savedValuesComeBackAfterRestart()
    {
        const QString path = file(u"restart"_s);
        {
            // The inner scope destroys the first object, so the second can only know what is in
            // the file.
            Settings s(path);
            s.setValue(u"s_area"_s, 3);
            s.setValue(u"s_year"_s, 96);
            s.setValue(u"S_OPCD"_s, u"9999"_s);
            s.setValue(u"s_date1"_s, u"95/07/01"_s);
            s.save();
        }
        Settings again(path);
        QVERIFY(again.load());
        QCOMPARE(again.number(u"s_area"_s), 3);
        QCOMPARE(again.number(u"s_year"_s), 96);
        QCOMPARE(again.value(u"s_year"_s).typeId(), QMetaType::Int);
        QCOMPARE(again.text(u"s_opcd"_s), u"9999"_s);
        // A text made of digits must come back as a text: the type is taken from the letter in the
        // file, not guessed from the value.
        QCOMPARE(again.value(u"S_OPCD"_s).typeId(), QMetaType::QString);
        QCOMPARE(again.text(u"S_DATE1"_s), u"95/07/01"_s);
        // The name keeps the spelling it was first written with.
        QVERIFY(read(path).contains("S_OPCD=C:9999"));
    }

    void namesInAnyCase_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("asked");
        QTest::newRow("upper read lower") << u"S_DATE3"_s << u"s_date3"_s;
        QTest::newRow("lower read upper") << u"s_area"_s << u"S_AREA"_s;
        QTest::newRow("mixed") << u"S_OpCd"_s << u"s_OPcd"_s;
    }
    void namesInAnyCase()
    {
        QFETCH(QString, written);
        QFETCH(QString, asked);
        const QString path = file(u"case"_s);
        Settings s(path);
        s.setValue(written, u"x"_s);
        s.setValue(asked, u"y"_s); // the same value, replaced
        s.save();
        Settings again(path);
        QVERIFY(again.load());
        QVERIFY(again.contains(asked));
        QCOMPARE(again.text(written), u"y"_s);
        // Setting S_OpCd and then s_OPcd leaves one line, S_OpCd=C:y: the first spelling with the
        // last value.
        QCOMPARE(read(path), written.toUtf8() + "=C:y\n");
    }

    void onlySValuesAreSaved()
    {
        const QString path = file(u"only_s"_s);
        Settings s(path);
        s.setValue(u"s_year"_s, 95);
        s.setValue(u"gvararea"_s, 2);
        // The prefix must stand at the very start of the name; s_ further in does not count.
        s.setValue(u"xs_other"_s, u"a"_s);
        s.save();
        QCOMPARE(read(path), QByteArray("s_year=N:95\n"));
    }

    void loadAddsToWhatIsInMemory()
    {
        // The file's values replace those of the same name; the others stay.
        const QString path = file(u"add"_s);
        // The name is in upper case here and in lower case in memory, so the file's 2 must replace
        // the 4 under the same entry.
        write(path, "S_AREA=N:2\ns_date1=C:92/01/01\n");
        Settings s(path);
        s.setValue(u"s_area"_s, 4);
        s.setValue(u"s_year"_s, 97);
        QVERIFY(s.load());
        QCOMPARE(s.number(u"s_area"_s), 2);
        QCOMPARE(s.number(u"s_year"_s), 97);
        QCOMPARE(s.text(u"s_date1"_s), u"92/01/01"_s);
    }

    void textsSurviveLineBreaksAndBackslashes()
    {
        const QString path = file(u"texts"_s);
        // Holds what a format of trimmed lines could lose: a backslash, both line break
        // characters, the two separators, characters outside ASCII and a blank at the end.
        const QString awkward = u"a\\b\nc\r=d:中文 "_s;
        Settings s(path);
        s.setValue(u"s_note"_s, awkward);
        s.setValue(u"s_half"_s, 1.5);
        s.save();
        Settings again(path);
        QVERIFY(again.load());
        QCOMPARE(again.text(u"s_note"_s), awkward);
        QCOMPARE(again.value(u"s_half"_s).toDouble(), 1.5);
        // 1.5 read as a whole number is rounded, not cut off.
        QCOMPARE(again.number(u"s_half"_s), 2);
    }

    void badFiles_data()
    {
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("why");
        QTest::addColumn<int>("area"); // s_area afterwards, 0 when absent
        QTest::newRow("missing") << false << QByteArray() << false
                                 << u"找不到設定檔 %1，使用預設值"_s << 0;
        QTest::newRow("empty") << true << QByteArray() << true << QString() << 0;
        // The length is given because the zero byte would otherwise end the array after two bytes.
        QTest::newRow("binary") << true << QByteArray("\xff\xfe\x00\x01garbage", 11) << false
                                << u"設定檔 %1 內容無法辨識，使用預設值"_s << 0;
        QTest::newRow("garbled line kept apart")
            << true << QByteArray("s_area=N:3\nthis is no setting\ns_year=N:oops\n") << false
            << u"設定檔 %1 第 2 行無法辨識，該行已略過"_s << 3;
        // Qt's own conversion accepts inf and nan as numbers, so they have to be refused
        // separately.
        QTest::newRow("not a finite number")
            << true << QByteArray("s_year=N:inf\ns_area=N:nan\n") << false
            << u"設定檔 %1 第 1 行無法辨識，該行已略過"_s << 0;
        QTest::newRow("unknown type") << true << QByteArray("s_area=Q:1\n") << false
                                      << u"設定檔 %1 第 1 行無法辨識，該行已略過"_s << 0;
        // Blanks around the name, the separator and the number are ignored, as is a carriage
        // return at the end of the line.
        QTest::newRow("comments and blank lines")
            << true << QByteArray("# note\n\r\n s_area = N: 4\r\n") << true << QString() << 4;
    }
    void badFiles()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, content);
        QFETCH(bool, loaded);
        QFETCH(QString, why);
        QFETCH(int, area);
        // The row's tag is the file name, so no row finds a file left by another and the missing
        // one really does not exist.
        const QString path = file(QString::fromLatin1(QTest::currentDataTag()));
        if (exists)
            write(path, content);
        Settings s(path);
        QString told;
        QCOMPARE(s.load(&told), loaded);
        QCOMPARE(told, why.isEmpty() ? QString() : why.arg(path));
        QCOMPARE(s.number(u"s_area"_s, 0), area);
        // Where s_year occurs in these rows its value is bad, so it must be absent rather than
        // stored as 0.
        QVERIFY(!s.contains(u"s_year"_s));
        // Reading never changes the file.
        QCOMPARE(QFile::exists(path), exists);
        if (exists)
            QCOMPARE(read(path), content);
    }

    void numbersReadFromTexts()
    {
        Settings s(file(u"unused"_s));
        s.setValue(u"s_year"_s, u" 95 "_s);
        s.setValue(u"s_area"_s, u"北"_s);
        // Blanks around the digits are accepted. A text that is no number gives the default passed
        // in, just like a missing name.
        QCOMPARE(s.number(u"s_year"_s, 1), 95);
        QCOMPARE(s.number(u"s_area"_s, 1), 1);
        QCOMPARE(s.number(u"s_none"_s, 7), 7);
        QCOMPARE(s.text(u"s_none"_s, u"92/01/01"_s), u"92/01/01"_s);
    }

    void storeReadsSetsAndWrites()
    {
        // Another screen saved a value since this run read the file: it is kept.
        const QString path = file(u"store"_s);
        Settings mine(path);
        mine.setValue(u"s_area"_s, 1);
        mine.save();
        Settings other(path);
        // This object never loaded the file, yet s_area survives its write: store reads the file
        // before it sets and writes.
        other.store(u"S_OPCD"_s, u"0123"_s);
        // In memory this object knows nothing of S_OPCD; writing that alone would drop the other
        // screen's 0123.
        mine.store(u"s_year"_s, 115);
        Settings check(path);
        QVERIFY(check.load());
        QCOMPARE(check.text(u"s_opcd"_s), u"0123"_s);
        QCOMPARE(check.number(u"s_year"_s), 115);
        QCOMPARE(check.number(u"s_area"_s), 1);
    }

    void failedWriteKeepsTheFileAndSaysSo()
    {
        // The folder of the file is a plain file, so nothing can be written there.
        const QString blocker = file(u"blocker"_s);
        write(blocker, "x");
        Settings s(QDir(blocker).filePath(u"dorvane"_s));
        s.setValue(u"s_area"_s, 2);
        try {
            s.save();
            // Reached only when save does not throw, which would hide the failure from the caller.
            QFAIL("save into a folder that cannot exist succeeded");
        } catch (const Error &e) {
            QCOMPARE(e.code(), Error::WriteFailed);
            QVERIFY2(e.message().startsWith(u"無法寫入設定檔 "_s + s.filePath()),
                     qPrintable(e.message()));
        }
        QCOMPARE(read(blocker), QByteArray("x"));
    }
};

// Nothing here needs a window, so the tests run with a plain QCoreApplication and without a
// display.
QTEST_GUILESS_MAIN(TestSettings)
#include "tst_settings.moc"
