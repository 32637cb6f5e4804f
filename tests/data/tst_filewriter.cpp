/*
 * Checks that new contents are gathered in a temporary file and appear under the target name only
 * at commit. Helpers lay down old bytes, read back what is there and list strays, and each case
 * works in a temporary folder of its own. A writer is begun, given its bytes and then committed,
 * dropped or interrupted, after which the folder is compared with what should be left.
 */
#include "data/error.h"
#include "data/filewriter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so the cases use non-empty bytes wherever a
    // lost file must be noticed.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString &path, const QByteArray &bytes)
{
    // QVERIFY leaves the function with a bare return when it fails, which is why this helper
    // returns void.
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// What a folder holds besides the named files: a temporary left behind would show here.
QStringList others(const QString &folder, const QStringList &named)
{
    QStringList out;
    const QStringList all = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::Hidden |
                                                   QDir::System | QDir::NoDotAndDotDot);
    for (const QString &f : all) {
        if (!named.contains(f))
            out << f;
    }
    return out;
}

} // namespace

class TestFileWriter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The file is the new one whole, or the old one untouched; nothing else is left beside it.
    void wholeOrNotAtAll_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<QByteArray>("after");
        QTest::addColumn<QString>("message");
        QTest::newRow("written and committed") << u"commit"_s << QByteArray("new") << QString();
        QTest::newRow("written by a library into the temporary")
            << u"library"_s << QByteArray("made elsewhere") << QString();
        QTest::newRow("given up before commit") << u"drop"_s << QByteArray("old") << QString();
        QTest::newRow("an error half-way") << u"throw"_s << QByteArray("old") << QString();
        QTest::newRow("a folder of that name")
            << u"folder"_s << QByteArray() << u"無法寫入設定檔 %1：已有同名的資料夾"_s;
    }
    void wholeOrNotAtAll()
    {
        QFETCH(QString, how);
        QFETCH(QByteArray, after);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"dorvane"_s);
        if (how == u"folder")
            QVERIFY(QDir(dir.path()).mkdir(u"dorvane"_s));
        else
            writeBytes(path, "old");
        QString told;
        try {
            // The writer lives inside the try block, so its destructor has run before the folder
            // is examined below, whichever way the block is left.
            FileWriter file(path, u"設定檔"_s);
            if (how == u"library") {
                // The temporary has to lie beside the target: a rename within one folder stays on
                // one file system, where it can replace the old file in one step.
                QVERIFY(QFileInfo(file.temporaryPath()).absolutePath() == dir.path());
                writeBytes(file.temporaryPath(), "made elsewhere");
            } else {
                file.write("ne");
                file.write("w");
            }
            if (how == u"throw")
                throw Error(Error::BadValue, u"第 3 行有誤"_s);
            if (how != u"drop")
                file.commit();
        } catch (const Error &e) {
            told = e.message();
        }
        // An empty message column means either no error or, for "throw", the error raised above
        // passing through unaltered; otherwise %1 takes the path in the platform's own notation.
        QCOMPARE(told, message.isEmpty() ? (how == u"throw" ? u"第 3 行有誤"_s : QString())
                                         : message.arg(QDir::toNativeSeparators(path)));
        if (how == u"folder")
            QVERIFY(QFileInfo(path).isDir());
        else
            QCOMPARE(fileBytes(path), after);
        QCOMPARE(others(dir.path(), {u"dorvane"_s}), QStringList());
    }

    void missingFolderIsToldFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"no/dir/x.pdf"_s);
        try {
            FileWriter file(path, u"PDF 檔"_s);
            QFAIL("a file was begun in a folder that is not there");
        } catch (const Error &e) {
            QCOMPARE(e.code(), Error::WriteFailed);
            QCOMPARE(e.message(),
                     u"無法寫入 PDF 檔 "_s + QDir::toNativeSeparators(path) + u"：資料夾不存在"_s);
        }
        QString reason;
        // The static form reports the same trouble by returning false and giving the bare reason,
        // without path or kind of file.
        QVERIFY(!FileWriter::writeWhole(path, "x", &reason));
        QCOMPARE(reason, u"資料夾不存在"_s);
    }

    void freeNamesOnly()
    {
        QTemporaryDir dir;
        const QString first = dir.filePath(u"mirva1_1.xlsx"_s);
        const QString second = dir.filePath(u"mirva1_1-2.xlsx"_s);
        writeBytes(first, "kept");
        FileWriter file(first, u"試算表"_s);
        file.write("book");
        // A taken name is refused without using up the temporary, so the same written bytes can
        // still go to the next name.
        QVERIFY(!file.commitIfFree(first));
        QVERIFY(file.commitIfFree(second));
        QCOMPARE(fileBytes(first), QByteArray("kept"));
        QCOMPARE(fileBytes(second), QByteArray("book"));
        QCOMPARE(others(dir.path(), {u"mirva1_1.xlsx"_s, u"mirva1_1-2.xlsx"_s}), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestFileWriter)
#include "tst_filewriter.moc"
