/*
 * Checks how Table treats DBF files that it did not write itself: damaged, cut short, in other
 * code pages or of other versions, and whether other programs can read what it writes. A Layout is
 * turned into bytes by build(), put into a fresh temporary directory by write(), and opened
 * through Table. The crash and full-disk tests start this same program again with a special
 * argument, which main() handles before QTest sees the command line. Tests that need GDAL or
 * Python programs are skipped where these are missing.
 */
#include "data/big5.h"
#include "data/error.h"
#include "data/table.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstring>

#include <signal.h>
#include <sys/resource.h>

using namespace Qt::StringLiterals;
using namespace dorvane;

// Files as other programs write them, put together byte by byte so each test shows the one
// thing that differs from a file of ours.
namespace {

struct Field
{
    QByteArray name;
    char type;
    int width;
    int decimals = 0;
};

struct Layout
{
    quint8 version = 0x03;
    quint8 driver = 0x78;
    QList<Field> fields;
    QList<QByteArray> records;  // without the deletion flag unless it starts with '*'
    int declared = -1;          // the record count in the header; -1 the real one
    int recordLength = -1;      // -1 the sum of the widths
    QByteArray afterTerminator; // Visual FoxPro puts 263 bytes here
    bool endMark = true;
};

QByteArray build(const Layout &l)
{
    // The header length counts the fixed 32 bytes, 32 for each field, the terminator and whatever
    // follows it. The four fields of plain() give 32 + 128 + 1 = 161.
    const int headerLength = 32 + 32 * int(l.fields.size()) + 1 + int(l.afterTerminator.size());
    // Starts at 1 for the deletion flag in front of each record, so plain() has 1 + 6 + 5 + 8 + 1
    // = 21.
    int recordLength = 1;
    for (const Field &f : l.fields)
        recordLength += f.width;
    if (l.recordLength >= 0)
        recordLength = l.recordLength;
    QByteArray b(32, '\0');
    b[0] = char(l.version);
    b[1] = char(124);
    b[2] = char(5);
    b[3] = char(17);
    const quint32 count = l.declared >= 0 ? quint32(l.declared) : quint32(l.records.size());
    // Numbers in a DBF header are stored low byte first, whatever the machine's own order, so they
    // are taken apart by shifting.
    for (int i = 0; i < 4; ++i)
        b[4 + i] = char((count >> (8 * i)) & 0xFF);
    b[8] = char(headerLength & 0xFF);
    b[9] = char(headerLength >> 8);
    b[10] = char(recordLength & 0xFF);
    b[11] = char(recordLength >> 8);
    b[29] = char(l.driver);
    for (const Field &f : l.fields) {
        QByteArray d(32, '\0');
        // Names must have 10 bytes at most, so that a zero from the fill still ends them before
        // the type in byte 11.
        std::memcpy(d.data(), f.name.constData(), size_t(f.name.size()));
        d[11] = f.type;
        d[16] = char(f.width);
        d[17] = char(f.decimals);
        b.append(d);
    }
    b.append('\x0d');
    b.append(l.afterTerminator);
    // A record that starts with '*' already carries its flag and goes in as it is; others get the
    // blank that marks a live record. A first field beginning with '*' would therefore be taken
    // for a flag.
    for (const QByteArray &r : l.records)
        b.append(r.startsWith('*') ? r : ' ' + r);
    if (l.endMark)
        b.append('\x1a');
    return b;
}

Layout plain()
{
    Layout l;
    l.fields = {{"name", 'C', 6}, {"sco", 'N', 5, 1}, {"day", 'D', 8}, {"ok", 'L', 1}};
    // Each record must be exactly 20 bytes, as build() adds the flag. Three Big5 characters fill
    // the 6 bytes of name, then come 5 for the number, 8 for the date and 1 for the logical. The
    // second record has a blank date.
    l.records = {Big5::encode(u"王小明"_s) + " 72.5" + "20260601" + "T",
                 QByteArray("ab    ") + " -1.0" + "        " + "F"};
    return l;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// A file that cannot be opened gives the same result as an empty one; countInFile() relies on this
// while the child has not yet made its file.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The child of the crash test: appends numbered rows until it is killed.
int appendForever(const QString &path)
{
    TableDef def;
    def.fields = {{u"n"_s, 'N', 8, 0}, {u"name"_s, 'C', 20, 0}};
    auto t = Table::create(path, def);
    WriteBatch batch(*t);
    // Row i holds the number i and a text made from it, so the parent can check a row from its
    // position alone. Even 9999999 fits: 7 digits in the 8 of n, and 8 bytes of Chinese plus 7
    // digits in the 20 of name.
    for (int i = 1; i < 10'000'000; ++i) {
        t->appendBlank();
        t->setNum(u"n", i);
        t->setStr(u"name", u"第%1筆資料"_s.arg(i));
    }
    return 0;
}

// The child of the full-disk test: the system refuses to let the file grow past a few more
// rows, as a full disk does. Appends until a write is refused and prints what the user is told.
int appendPastLimit(const QString &path)
{
    auto t = Table::open(path);
    ::signal(SIGXFSZ, SIG_IGN); // a refused write is an error, not the end of the process
    // A row is 1 + 8 + 20 = 29 bytes, so the file may grow by 68: two rows and 10 bytes more. The
    // limit thus lies inside a row, not between two.
    const rlimit limit{rlim_t(QFileInfo(path).size() + 2 * 29 + 10), RLIM_INFINITY};
    // Status 3 says that the limit could not be set, 4 that no append was refused; the parent
    // accepts only 0.
    if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
        return 3;
    QTextStream out(stdout);
    out.setEncoding(QStringConverter::Utf8);
    for (int i = t->recordCount() + 1; i < 1000; ++i) {
        try {
            t->appendBlank();
            t->setNum(u"n", i);
            t->setStr(u"name", u"第%1筆資料"_s.arg(i));
        } catch (const Error &e) {
            out << e.message() << Qt::endl;
            return 0;
        }
    }
    return 4;
}

} // namespace

class TestDbfFiles : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void malformedFilesRefused_data();
    void malformedFilesRefused();
    void cutShortFileOpensWithCompleteRecords();
    void missingEndMarkAndUpperCaseNames();
    void extraFieldsKeptUnderADefinition();
    void foreignCodePages_data();
    void foreignCodePages();
    void foreignCodePageRefusesWhatItLacks();
    void otherVersionsWithMemoFields_data();
    void otherVersionsWithMemoFields();
    void damagedBytesNeverCrash();
    void killedWhileAppending();
    void diskFullWhileAppending();
    void filesOfOtherWriters_data();
    void filesOfOtherWriters();
    void readableByDbfread();
    void readableByGdal();

private:
    // init() replaces it before every test function and every data row. The old directory goes
    // with its files, so names such as copy.dbf can be used again without meeting leftovers.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

void TestDbfFiles::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestDbfFiles::malformedFilesRefused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");

    // A complete file: 161 header bytes, two records of 21 and the end mark, 204 in all. The cuts
    // at 20 and 80 fall inside the fixed part and inside the second descriptor, which covers bytes
    // 64 to 95.
    const QByteArray good = build(plain());
    QTest::newRow("empty file") << QByteArray() << u"檔頭不完整"_s;
    QTest::newRow("header cut in the fixed part") << good.left(20) << u"檔頭不完整"_s;
    QTest::newRow("header cut in the descriptors") << good.left(80) << u"檔頭不完整"_s;
    // Begins with 'r', which is 0x72. At 28 bytes the text is also shorter than the fixed header,
    // so the reason expected here needs the version byte to be judged before the length.
    QTest::newRow("text file") << QByteArray("regno,p_name\r\n10100001,abc\r\n")
                               << u"不是 dBASE 資料檔（版本位元組 0x72）"_s;

    Layout none;
    QTest::newRow("no fields") << build(none) << u"沒有任何欄位"_s;

    Layout sum = plain();
    sum.recordLength = 22;
    QTest::newRow("widths do not add up") << build(sum) << u"欄位寬度合計 21 與記錄長度 22 不符"_s;

    // The field under test comes second, behind a valid one, and build() works out a matching
    // record length, so nothing but that field can be the reason for the refusal.
    const auto withField = [](const Field &f) {
        Layout l;
        l.fields = {{"a", 'C', 2}, f};
        return build(l);
    };
    QTest::newRow("text width 0") << withField({"name", 'C', 0})
                                  << u"文字欄位 name 的寬度 0 不在 1 到 255 之間"_s;
    QTest::newRow("number width 0")
        << withField({"sco", 'N', 0}) << u"數值欄位 sco 的寬度 0 不在 1 到 255 之間"_s;
    QTest::newRow("decimals not below width")
        << withField({"sco", 'N', 3, 3}) << u"數值欄位 sco 的小數位數 3 不合寬度 3"_s;
    QTest::newRow("date width 6") << withField({"day", 'D', 6})
                                  << u"日期欄位 day 的寬度 6 不是 8"_s;
    QTest::newRow("logical width 2")
        << withField({"ok", 'L', 2}) << u"邏輯欄位 ok 的寬度 2 不是 1"_s;
    QTest::newRow("unknown type") << withField({"pic", 'G', 10})
                                  << u"欄位 pic 的型態「G」無法讀取"_s;
    QTest::newRow("unprintable type")
        << withField({"x", '\x01', 4}) << u"欄位 x 的型態「0x01」無法讀取"_s;

    // The file keeps all its bytes; only the stated header length drops from 161 to 52, while the
    // first descriptor runs up to byte 64. Both lengths fit in the low byte, so the high one stays
    // 0.
    QByteArray shortHeader = good;
    shortHeader[8] = char(32 + 20); // the header ends inside the first descriptor
    QTest::newRow("descriptor past the header") << shortHeader << u"欄位描述不完整"_s;
}

void TestDbfFiles::malformedFilesRefused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    const QString file = path(u"bad.dbf"_s);
    write(file, bytes);
    try {
        Table::open(file);
        QFAIL("a malformed file was opened");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Malformed);
        QCOMPARE(e.message(), u"資料檔 %1 的格式不正確：%2"_s.arg(file, why));
    }
    QCOMPARE(readAll(file), bytes);
}

void TestDbfFiles::cutShortFileOpensWithCompleteRecords()
{
    Layout l = plain();
    l.records.append(QByteArray("cd    ") + " 60.0" + "20030101" + "T");
    // The header claims 5 records, but the file has three whole ones and 5 of the 21 bytes of a
    // fourth. The true count follows from the size: (229 - 161) / 21 gives 3, with 5 bytes over.
    l.declared = 5;
    l.endMark = false;
    QByteArray bytes = build(l);
    bytes.append(" half", 5); // the fourth record was being written
    const QString file = path(u"cut.dbf"_s);
    write(file, bytes);

    auto t = Table::open(file);
    QCOMPARE(t->truncationNote(),
             u"資料檔 %1 不完整：檔頭記載 5 筆記錄，只讀到完整的 3 筆"_s.arg(file));
    QCOMPARE(t->recordCount(), 3);
    QCOMPARE(t->count(), 3);
    QCOMPARE(t->rowAt(1).str(u"name"), u"王小明"_s);
    QCOMPARE(t->rowAt(3).num(u"sco"), 60.0);
    QCOMPARE(t->rowAt(3).date(u"day"), QDate(2003, 1, 1));
    // An append goes over the broken rest and puts the count right.
    t->appendBlank();
    t->setStr(u"name", u"新"_s);
    t.reset();
    auto again = Table::open(file);
    QCOMPARE(again->truncationNote(), QString());
    QCOMPARE(again->recordCount(), 4);
    QCOMPARE(again->rowAt(4).str(u"name"), u"新"_s);
    QCOMPARE(readAll(file).right(1), QByteArray("\x1a"));
}

void TestDbfFiles::missingEndMarkAndUpperCaseNames()
{
    Layout l = plain();
    l.endMark = false;
    for (Field &f : l.fields)
        f.name = f.name.toUpper();
    const QString file = path(u"UPPER.DBF"_s);
    write(file, build(l));
    auto t = Table::open(file);
    QCOMPARE(t->name(), u"upper"_s);
    // All counted records are there, so the missing end mark alone is no reason for a note.
    QCOMPARE(t->truncationNote(), QString());
    QCOMPARE(t->fields()[0].name, u"name"_s);
    QCOMPARE(t->fieldIndex(u"Sco"), 1);
    QCOMPARE(t->str(u"name"), u"王小明"_s);
    QCOMPARE(t->num(u"SCO"), 72.5);
    QVERIFY(t->logical(u"ok"));
    QVERIFY(t->next());
    QCOMPARE(t->num(u"sco"), -1.0);
    QVERIFY(t->date(u"day").isNull());
    QVERIFY(!t->next());
    t->addTag({u"name"_s, {u"NAME"_s}, false});
    t->setOrder(u"name"_s);
    // The tag names its field in upper case, and the key is shorter than the six bytes stored, so
    // trailing blanks must not stand in the way of the match.
    QVERIFY(t->seek(u"ab"_s));
    QCOMPARE(t->recno(), 2);
}

void TestDbfFiles::extraFieldsKeptUnderADefinition()
{
    Layout l = plain();
    l.fields.append({"remark", 'C', 4});
    l.records[0].append("keep");
    l.records[1].append("this");
    const QString file = path(u"extra.dbf"_s);
    write(file, build(l));
    TableDef def;
    // The definition names two of the five fields, in another order than the file. They must be
    // matched by name; going by position would look for the score in the bytes of name.
    def.fields = {{u"sco"_s, 'N', 5, 1}, {u"name"_s, 'C', 6, 0}};
    def.tags = {{u"sco"_s, {u"sco"_s}, false}};
    auto t = Table::open(file, &def);
    QCOMPARE(t->fields().size(), 5);
    t->setOrder(u"sco"_s);
    QVERIFY(t->top());
    QCOMPARE(t->recno(), 2); // " -1.0" sorts before " 72.5"
    t->setNum(u"sco", 99);
    t.reset();
    auto again = Table::open(file);
    QCOMPARE(again->rowAt(2).num(u"sco"), 99.0);
    QCOMPARE(again->rowAt(2).str(u"remark"), u"this"_s);
    QCOMPARE(again->rowAt(1).str(u"remark"), u"keep"_s);
}

void TestDbfFiles::foreignCodePages_data()
{
    QTest::addColumn<int>("driver");
    // The content of a sidecar file, empty for none. Each sidecar row pairs it with a driver byte
    // that stands for another code page, so these rows show which of the two decides.
    QTest::addColumn<QByteArray>("cpg");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("codec");
    const QByteArray big5 = QByteArray::fromHex("a4a4a4e5");
    QTest::newRow("0x78 Big5") << 0x78 << QByteArray() << big5 << u"中文"_s
                               << QByteArray("windows-950");
    QTest::newRow("0x88 Big5") << 0x88 << QByteArray() << big5 << u"中文"_s
                               << QByteArray("windows-950");
    QTest::newRow("0 taken as Big5")
        << 0x00 << QByteArray() << big5 << u"中文"_s << QByteArray("windows-950");
    QTest::newRow("0x03 windows-1252")
        << 0x03 << QByteArray() << QByteArray("caf\xe9") << u"café"_s << QByteArray("windows-1252");
    QTest::newRow("0x57 windows-1252") << 0x57 << QByteArray() << QByteArray("\xc4rger")
                                       << u"Ärger"_s << QByteArray("windows-1252");
    QTest::newRow("0x01 code page 437")
        << 0x01 << QByteArray() << QByteArray("\x81") << u"ü"_s << QByteArray("IBM437");
    QTest::newRow("0x7A GBK") << 0x7A << QByteArray() << QByteArray::fromHex("d6d0cec4")
                              << u"中文"_s << QByteArray("GBK");
    QTest::newRow("0x4D GBK") << 0x4D << QByteArray() << QByteArray::fromHex("d6d0cec4")
                              << u"中文"_s << QByteArray("GBK");
    QTest::newRow("sidecar UTF-8 wins")
        << 0x78 << QByteArray("UTF-8\r\n") << QByteArray::fromHex("e4b8ade69687") << u"中文"_s
        << QByteArray("UTF-8");
    QTest::newRow("sidecar 950") << 0x03 << QByteArray("950") << big5 << u"中文"_s
                                 << QByteArray("windows-950");
    QTest::newRow("sidecar BIG5") << 0x57 << QByteArray("BIG5") << big5 << u"中文"_s
                                  << QByteArray("windows-950");
    QTest::newRow("sidecar ANSI 1252") << 0x78 << QByteArray("ANSI 1252") << QByteArray("caf\xe9")
                                       << u"café"_s << QByteArray("windows-1252");
}

void TestDbfFiles::foreignCodePages()
{
    QFETCH(int, driver);
    QFETCH(QByteArray, cpg);
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(QByteArray, codec);
    Layout l;
    l.driver = quint8(driver);
    l.fields = {{"name", 'C', 8}};
    l.records = {stored + QByteArray(8 - stored.size(), ' ')};
    const QString file = path(u"foreign.dbf"_s);
    write(file, build(l));
    if (!cpg.isEmpty())
        write(path(u"foreign.cpg"_s), cpg);
    auto t = Table::open(file);
    QCOMPARE(t->codePage(), codec);
    QCOMPARE(t->str(u"name"), text);
    // A copy is ours: Big5, marked 0x78; a letter Big5 lacks stops it.
    QString bad;
    if (!Big5::canEncode(text, &bad)) {
        QVERIFY_THROWS_EXCEPTION(Error, t->copyToDbf(path(u"copy.dbf"_s)));
        // A refused copy must not leave a file behind, not even a partial one.
        QVERIFY(!QFile::exists(path(u"copy.dbf"_s)));
        return;
    }
    t->copyToDbf(path(u"copy.dbf"_s));
    const QByteArray copy = readAll(path(u"copy.dbf"_s));
    QCOMPARE(quint8(copy[29]), quint8(0x78));
    QCOMPARE(Table::open(path(u"copy.dbf"_s))->str(u"name"), text);
}

void TestDbfFiles::foreignCodePageRefusesWhatItLacks()
{
    Layout l;
    l.driver = 0x03;
    l.fields = {{"name", 'C', 8}};
    l.records = {QByteArray("caf\xe9    ")};
    const QString file = path(u"latin.dbf"_s);
    write(file, build(l));
    auto t = Table::open(file);
    t->setStr(u"name", u"déjà"_s);
    // Record numbers start at 1 and field indexes at 0. In windows-1252 the word takes four bytes,
    // one for each letter, and blanks fill the other four.
    QCOMPARE(t->rawField(1, 0), QByteArray("d\xe9j\xe0    "));
    try {
        t->setStr(u"name", u"中"_s);
        QFAIL("a character the code page lacks was written");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Encoding);
        QCOMPARE(e.message(), u"「中」這個字無法以 windows-1252 儲存"_s);
    }
    QCOMPARE(t->str(u"name"), u"déjà"_s);
    // Copies are Big5 whatever the source is: a letter Big5 lacks stops the copy.
    try {
        t->copyToText(path(u"latin.txt"_s));
        QFAIL("a copy replaced a letter Big5 lacks");
    } catch (const Error &e) {
        QCOMPARE(e.message(), u"「é」這個字無法以 Big5 儲存"_s);
    }
    QVERIFY(!QFile::exists(path(u"latin.txt"_s)));
}

void TestDbfFiles::otherVersionsWithMemoFields_data()
{
    QTest::addColumn<int>("version");
    QTest::addColumn<int>("memoWidth");
    QTest::addColumn<QByteArray>("after");
    QTest::newRow("dBASE III with memo") << 0x83 << 10 << QByteArray();
    QTest::newRow("dBASE IV with memo") << 0x8B << 10 << QByteArray();
    QTest::newRow("FoxPro with memo") << 0xF5 << 10 << QByteArray();
    // Here the memo field holds a 4-byte binary number instead of ten characters, and the 263
    // bytes behind the terminator count as part of the header.
    QTest::newRow("Visual FoxPro") << 0x30 << 4 << QByteArray(263, '\0');
}

void TestDbfFiles::otherVersionsWithMemoFields()
{
    QFETCH(int, version);
    QFETCH(int, memoWidth);
    QFETCH(QByteArray, after);
    Layout l;
    l.version = quint8(version);
    l.fields = {{"NAME", 'C', 6}, {"NOTE", 'M', memoWidth}, {"SCO", 'N', 3}};
    // The length must be given, as a QByteArray made from a plain string ends at the first zero.
    // Both forms hold the number 1, as right-aligned digits or low byte first.
    const QByteArray memo = memoWidth == 10 ? QByteArray("         1") : QByteArray("\1\0\0\0", 4);
    l.records = {Big5::encode(u"王小明"_s) + memo + " 12"};
    l.afterTerminator = after;
    const QString file = path(u"fox.dbf"_s);
    write(file, build(l));
    auto t = Table::open(file);
    QCOMPARE(t->fields().size(), 3);
    QCOMPARE(t->field(u"note").type, 'M');
    QCOMPARE(t->str(u"name"), u"王小明"_s);
    QCOMPARE(t->str(u"note"), QString());
    QCOMPARE(t->integer(u"sco"), 12);
    t->setNum(u"sco", 34);
    t->appendBlank();
    t.reset();
    // The header is kept as it was, the memo pointer untouched.
    const QByteArray bytes = readAll(file);
    QCOMPARE(quint8(bytes[0]), quint8(version));
    auto again = Table::open(file);
    QCOMPARE(again->recordCount(), 2);
    QCOMPARE(again->rowAt(1).integer(u"sco"), 34);
    QCOMPARE(again->rawField(1, 1), memo);
}

void TestDbfFiles::damagedBytesNeverCrash()
{
    // Every damaged file either opens and reads, or is refused with an Error.
    const QByteArray good = build(plain());
    const QString file = path(u"damaged.dbf"_s);
    // A fixed seed makes the same damage on each run, so a failing round can be repeated.
    QRandomGenerator rng(20261222);
    int refused = 0;
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes = good;
        const int hits = 1 + int(rng.bounded(4));
        for (int i = 0; i < hits; ++i) {
            // Mostly the header and descriptors, sometimes anywhere.
            const int at = int(rng.bounded(round % 4 == 0 ? int(bytes.size()) : 32 + 4 * 32 + 1));
            bytes[at] = char(rng.bounded(256));
        }
        // bounded() stays below its argument, so a cut takes off at least one byte and can leave
        // none.
        if (round % 7 == 0)
            bytes.truncate(int(rng.bounded(int(bytes.size()))));
        write(file, bytes);
        try {
            auto t = Table::open(file);
            // The values are thrown away. What counts is that reading every field of every record
            // ends normally or with an Error; a crash or another exception fails the test.
            for (int r = 1; r <= t->recordCount(); ++r) {
                for (int f = 0; f < t->fields().size(); ++f)
                    t->valueAt(r, f);
            }
            t->select();
        } catch (const Error &e) {
            QVERIFY(!e.message().isEmpty());
            ++refused;
        }
    }
    QVERIFY(refused > 0);
}

void TestDbfFiles::killedWhileAppending()
{
    const QString file = path(u"crash.dbf"_s);
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {u"--append-forever"_s, file});
    QVERIFY(child.waitForStarted());
    // Wait until a good number of rows are in the file, then kill it mid-stream.
    const auto countInFile = [&] {
        const QByteArray b = readAll(file);
        // The count sits in bytes 4 to 7. A file not yet made or still too short counts as 0, so
        // the polling can begin at once.
        if (b.size() < 8)
            return 0u;
        quint32 n = 0;
        for (int i = 3; i >= 0; --i)
            n = (n << 8) | quint8(b[4 + i]);
        return n;
    };
    QTRY_VERIFY_WITH_TIMEOUT(countInFile() >= 2000, 20000);
    // The child gets no chance to run a destructor, so nothing that only closing the table would
    // write can reach the file.
    child.kill(); // SIGKILL
    QVERIFY(child.waitForFinished());
    const quint32 seen = countInFile();

    auto t = Table::open(file);
    // More whole rows than the header counted are allowed, fewer are not.
    QVERIFY(quint32(t->recordCount()) >= seen);
    QCOMPARE(t->truncationNote(), QString());
    for (int r = 1; r <= t->recordCount(); ++r) {
        const Row row = t->rowAt(r);
        if (row.integer(u"n") != r || row.str(u"name") != u"第%1筆資料"_s.arg(r))
            QFAIL(qPrintable(u"record %1 is not what was appended"_s.arg(r)));
    }
    // The table goes on from there.
    t->appendBlank();
    t->setNum(u"n", t->recno());
    // t is still open, so a second Table on the same file must already see the appended row.
    QCOMPARE(Table::open(file)->recordCount(), t->recordCount());
}

void TestDbfFiles::diskFullWhileAppending()
{
    const QString file = path(u"full.dbf"_s);
    {
        TableDef def;
        def.fields = {{u"n"_s, 'N', 8, 0}, {u"name"_s, 'C', 20, 0}};
        auto t = Table::create(file, def);
        t->appendBlank();
        t->setNum(u"n", 1);
        t->setStr(u"name", u"第1筆資料"_s);
    }
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {u"--append-past-limit"_s, file});
    QVERIFY(child.waitForFinished());
    QCOMPARE(child.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(child.readAllStandardOutput()).trimmed(),
             u"無法寫入資料檔 %1：磁碟已滿，剛才的變更尚未存入檔案"_s.arg(file));

    // Whatever part of a row the disk took, the file counts whole rows only.
    auto t = Table::open(file);
    QCOMPARE(t->truncationNote(), QString());
    // The limit left the child room for two rows after the first; at least one of them must be
    // there.
    QVERIFY(t->recordCount() >= 2);
    for (int r = 1; r <= t->recordCount(); ++r) {
        QCOMPARE(t->rowAt(r).integer(u"n"), r);
        QCOMPARE(t->rowAt(r).str(u"name"), u"第%1筆資料"_s.arg(r));
    }
    const int rows = t->recordCount();
    // The limit held for the child only, so this process can write again, and the new row must
    // follow the last whole one.
    t->appendBlank();
    t->setNum(u"n", rows + 1);
    t.reset();
    QCOMPARE(Table::open(file)->recordCount(), rows + 1);
    QCOMPARE(readAll(file).right(1), QByteArray("\x1a"));
}

void TestDbfFiles::filesOfOtherWriters_data()
{
    QTest::addColumn<QString>("writer"); // "ogr2ogr", or a file of tests/fixtures/foreign
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("layout");
    QTest::addColumn<int>("recno");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("GDAL: a real without a width") << u"ogr2ogr"_s << u"score"_s << u"N(24,15)"_s
                                                  << 1 << QVariant(72.5) << u"72.500000000000000"_s;
    // A number field without a number reads as an invalid QVariant and an empty text.
    QTest::newRow("GDAL: an empty real, filled with *")
        << u"ogr2ogr"_s << u"score"_s << u"N(24,15)"_s << 2 << QVariant() << QString();
    QTest::newRow("GDAL: Big5 by its .cpg")
        << u"ogr2ogr"_s << u"name"_s << u"C(80)"_s << 1 << QVariant(u"王小明"_s) << u"王小明"_s;
    // 13 Chinese characters and 3 digits take 29 bytes in Big5, the 100 added ones 200. At 229
    // bytes the text also fits the 254 that the test later allows its own table.
    const QString address = u"臺北市中正區重慶南路一段122號"_s + QString(100, u'之');
    QTest::newRow("dbffile: a text of 255")
        << u"dbffile.dbf"_s << u"p_add"_s << u"C(255)"_s << 1 << QVariant(address) << address;
    // One letter and three characters take 7 of the 8 bytes. The last byte is half a character and
    // must not turn up in the text.
    QTest::newRow("dbffile: a name cut inside a character")
        << u"dbffile.dbf"_s << u"p_name"_s << u"C(8)"_s << 1 << QVariant(u"A歐陽小"_s)
        << u"A歐陽小"_s;
    QTest::newRow("dbffile: a number")
        << u"dbffile.dbf"_s << u"p_sco1"_s << u"N(5,1)"_s << 2 << QVariant(-1.0) << u"-1"_s;
    // An empty date is a valid QVariant that holds a null QDate, unlike the invalid one of an
    // empty number.
    QTest::newRow("dbffile: an empty date")
        << u"dbffile.dbf"_s << u"p_bdate"_s << u"D(8)"_s << 2 << QVariant(QDate()) << QString();
}

void TestDbfFiles::filesOfOtherWriters()
{
    QFETCH(QString, writer);
    QFETCH(QString, field);
    QFETCH(QString, layout);
    QFETCH(int, recno);
    QFETCH(QVariant, value);
    QFETCH(QString, text);

    QString file;
    if (writer == u"ogr2ogr"_s) {
        // A candidate list as a spreadsheet's CSV, made into a DBF by GDAL in Big5.
        write(path(u"list.csv"_s), u"name,score\n王小明,72.5\n李四,\n"_s.toUtf8());
        // The .csvt file gives the column types; without it GDAL would take score for text.
        write(path(u"list.csvt"_s), "\"String\",\"Real\"\n");
        QProcess ogr;
        ogr.start(u"ogr2ogr"_s, {u"-f"_s, u"ESRI Shapefile"_s, u"-lco"_s, u"ENCODING=CP950"_s,
                                 path(u"list.dbf"_s), path(u"list.csv"_s)});
        // A program that cannot be started also ends up here, as waitForFinished() then returns
        // false. One that runs but reports a failure is caught by the exit code below.
        if (!ogr.waitForFinished() || ogr.exitStatus() != QProcess::NormalExit)
            QSKIP("ogr2ogr (GDAL) is not installed");
        QCOMPARE(ogr.exitCode(), 0);
        QCOMPARE(readAll(path(u"list.cpg"_s)).trimmed(), QByteArray("CP950"));
        file = path(u"list.dbf"_s);
    } else {
        file = path(writer);
        QVERIFY(QFile::copy(QStringLiteral(DORVANE_TEST_DATA) + u"/foreign/"_s + writer, file));
    }

    auto t = Table::open(file);
    QCOMPARE(t->codePage(), QByteArray("windows-950"));
    const FieldDef &f = t->field(field);
    QString shape = QString(QLatin1Char(f.type)) + u'(' + QString::number(f.width);
    if (f.decimals > 0)
        shape += u',' + QString::number(f.decimals);
    QCOMPARE(shape + u')', layout);
    const Row row = t->rowAt(recno);
    QCOMPARE(row.value(field), value);
    QCOMPARE(row.str(field), text);
    QCOMPARE(row.isBlank(field), !value.isValid() || value == QVariant(QDate()));

    // What was read is ours to keep: a copy in Big5 holds the same.
    t->copyToDbf(path(u"copy.dbf"_s));
    auto copy = Table::open(path(u"copy.dbf"_s));
    QCOMPARE(copy->rowAt(recno).value(field), value);
    TableDef def;
    // Takes over the type but limits the size: N(24,15) becomes N(20,15), which still holds the 18
    // characters of 72.500000000000000.
    def.fields = {{u"f"_s, f.type, std::min(f.width, 20), std::min(f.decimals, 18)}};
    if (f.type == 'C')
        def.fields[0].width = std::min(f.width, 254);
    auto ours = Table::create(path(u"ours.dbf"_s), def);
    ours->appendBlank();
    ours->setValue(u"f", value);
    QCOMPARE(ours->value(u"f"), value);
}

void TestDbfFiles::readableByDbfread()
{
    QProcess probe;
    probe.start(u"python3"_s, {u"-c"_s, u"import dbfread"_s});
    // Python may be there without the module; the import then ends with a nonzero exit code, which
    // also leads to a skip.
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        QSKIP("python3 with dbfread is not installed");
    TableDef def;
    def.fields = {{u"p_name"_s, 'C', 10, 0}, {u"p_sco1"_s, 'N', 5, 1}, {u"p_bdate"_s, 'D', 8, 0}};
    const QString file = path(u"interop.dbf"_s);
    {
        auto t = Table::create(file, def);
        t->appendBlank();
        t->setStr(u"p_name", u"王小明"_s);
        t->setNum(u"p_sco1", 72.5);
        t->setDate(u"p_bdate", QDate(2008, 3, 4));
        t->appendBlank();
        t->setStr(u"p_name", u"刪除"_s);
        t->deleteRow();
    }
    QProcess py;
    py.start(u"python3"_s, {u"-c"_s,
                            u"import sys, dbfread\n"
                            "for r in dbfread.DBF(sys.argv[1]):\n"
                            "    print(r['P_NAME'], r['P_SCO1'], r['P_BDATE'].isoformat())\n"_s,
                            file});
    QVERIFY(py.waitForFinished());
    QCOMPARE(py.exitCode(), 0);
    QCOMPARE(QString::fromUtf8(py.readAllStandardOutput()).trimmed(), u"王小明 72.5 2008-03-04"_s);
}

void TestDbfFiles::readableByGdal()
{
    QProcess probe;
    probe.start(u"ogrinfo"_s, {u"--version"_s});
    if (!probe.waitForFinished() || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        QSKIP("ogrinfo (GDAL) is not installed");
    TableDef def;
    def.fields = {{u"p_name"_s, 'C', 10, 0}, {u"p_sco1"_s, 'N', 5, 1}, {u"p_bdate"_s, 'D', 8, 0}};
    const QString file = path(u"interop.dbf"_s);
    {
        auto t = Table::create(file, def);
        t->appendBlank();
        t->setStr(u"p_name", u"王小明"_s);
        t->setNum(u"p_sco1", 72.5);
        t->setDate(u"p_bdate", QDate(2008, 3, 4));
        t->appendBlank();
        t->setStr(u"p_name", u"刪除"_s);
        t->deleteRow();
        t->appendBlank();
        // These two characters belong to the code page 950 additions to Big5, so they show that
        // the reader takes the file for 950.
        t->setStr(u"p_name", u"碁銹"_s);
        t->setNum(u"p_sco1", -1);
    }
    QProcess ogr;
    ogr.start(u"ogrinfo"_s, {u"-al"_s, u"-q"_s, file});
    QVERIFY(ogr.waitForFinished());
    QCOMPARE(ogr.exitCode(), 0);
    const QString out = QString::fromUtf8(ogr.readAllStandardOutput());
    QVERIFY2(out.contains(u"p_name (String) = 王小明"_s), qPrintable(out));
    QVERIFY(out.contains(u"p_sco1 (Real) = 72.5"_s));
    QVERIFY(out.contains(u"p_bdate (Date) = 2008/03/04"_s));
    QVERIFY(out.contains(u"p_name (String) = 碁銹"_s));
    QVERIFY(out.contains(u"p_sco1 (Real) = -1.0"_s));
    QVERIFY(!out.contains(u"刪除"_s));
}

int main(int argc, char **argv)
{
    // The child modes come before qExec(), which would reject these arguments as unknown options.
    if (argc == 3 && std::strcmp(argv[1], "--append-forever") == 0) {
        QCoreApplication app(argc, argv);
        return appendForever(QString::fromLocal8Bit(argv[2]));
    }
    if (argc == 3 && std::strcmp(argv[1], "--append-past-limit") == 0) {
        QCoreApplication app(argc, argv);
        return appendPastLimit(QString::fromLocal8Bit(argv[2]));
    }
    // Must exist before the tests run, as applicationFilePath() tells them which program to start
    // as a child.
    QCoreApplication app(argc, argv);
    TestDbfFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_dbffiles.moc"
