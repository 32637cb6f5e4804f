/*
 * Tests for tables kept in dbf files, driven through QtTest. The tests change a table through its
 * own calls and then compare what the object reports with the raw bytes of the file, with a second
 * opening of it, or with an expected list worked out by hand or by a plain model. A function
 * ending in _data supplies rows of input and expected results to the test of the same name. The
 * helpers at the top build the candidate table, fill it, walk it both ways and play a disk that
 * runs full, so the tests hold little more than steps and expectations.
 */
#include "data/big5.h"
#include "data/database.h"
#include "data/dbfformat.h"
#include "data/error.h"
#include "data/rowmatch.h"
#include "data/table.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// Reads the file afresh at each call, so a test sees what is on disk at that moment and not what
// the table holds in memory. A file that can't be opened gives an empty array, which then fails
// the caller's comparison.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

// Reads n bytes from position at as one little-endian number. It starts at the last byte, so each
// shift moves the higher bytes up: A1 00 gives first 0, then 0xA1, which is 161. The caller keeps
// n at 4 or less and at + n within the array.
quint32 le(const QByteArray &b, int at, int n)
{
    quint32 v = 0;
    for (int i = n - 1; i >= 0; --i)
        v = (v << 8) | quint8(b[at + i]);
    return v;
}

// Candidates as the registration screens see them, with the tags they use.
TableDef makeCandidates()
{
    TableDef def;
    def.name = u"cand"_s;
    // The widths add up to 44, and with the deletion flag a record takes 45 bytes. The disk tests
    // write the same sum out again as "record", so a change of width here has to be made there
    // too.
    def.fields = {{u"regno"_s, 'C', 8, 0},    {u"p_name"_s, 'C', 10, 0}, {u"p_id"_s, 'C', 10, 0},
                  {u"p_kindno"_s, 'C', 2, 0}, {u"p_sco1"_s, 'N', 5, 1},  {u"p_bdate"_s, 'D', 8, 0},
                  {u"ok"_s, 'L', 1, 0}};
    // The last value of a tag marks it as unique: only kind is, and it shows one row for each
    // p_kindno. p_idkd joins two fields, so its key is the id padded to 10 bytes followed by the 2
    // bytes of the trade.
    def.tags = {{u"regno"_s, {u"regno"_s}, false},
                {u"p_idkd"_s, {u"p_id"_s, u"p_kindno"_s}, false},
                {u"p_name"_s, {u"p_name"_s}, false},
                {u"kind"_s, {u"p_kindno"_s}, true}};
    return def;
}

// Built at the first call and kept until the program ends, so its address can be handed to
// Table::open() without thought for its lifetime.
const TableDef &candidates()
{
    static const TableDef def = makeCandidates();
    return def;
}

// One row for fill(). The texts are plain pointers, so they have to outlive the row; the tests
// pass literals. The date and the logical field have no place here and stay blank unless a test
// sets them.
struct Cand
{
    const char16_t *regno;
    const char16_t *name;
    const char16_t *id;
    const char16_t *kind;
    double sco1;
};

// Appends the rows in the order given, so in an empty table the first one becomes record 1. The
// pointer is left on the last row added, which callers use: a deleteRow() right after fill()
// deletes that row.
void fill(Table &t, std::initializer_list<Cand> rows)
{
    for (const Cand &c : rows) {
        t.appendBlank();
        t.setStr(u"regno", QString::fromUtf16(c.regno));
        t.setStr(u"p_name", QString::fromUtf16(c.name));
        t.setStr(u"p_id", QString::fromUtf16(c.id));
        t.setStr(u"p_kindno", QString::fromUtf16(c.kind));
        // The score is set for each row, so 0 here means a stored zero. A test that needs a blank
        // score has to append a row by hand.
        t.setNum(u"p_sco1", c.sco1);
    }
}

// Record numbers in the active order by walking next() from the top.
QList<int> walk(Table &t)
{
    // An empty table gives an empty list, because top() already answers false. After the loop the
    // table stands past its last row, so a caller that goes on to read has to move the pointer
    // first.
    QList<int> rows;
    for (bool ok = t.top(); ok; ok = t.next())
        rows.append(t.recno());
    return rows;
}

// A disk that takes so many more bytes and then is full: the bytes it takes are written, the
// rest of that write is refused as the system refuses it.
class FillingDisk : public DiskWriter
{
public:
    qint64 room = -1; // bytes it still takes; -1 without end
    // An empty string means the write went well; any other text is the reason, which the table
    // puts into its error message. With room 22 and 45 bytes to write, the first 22 reach the
    // file, room drops to 0 and the reason is returned.
    QString write(QFile &file, qint64 offset, QByteArrayView bytes) override
    {
        if (room < 0)
            return DiskWriter::write(file, offset, bytes);
        // A write that fits exactly passes: with room 45 and 45 bytes nothing is left over, and
        // the next write that has bytes to store is the one refused.
        const qint64 n = std::min<qint64>(room, bytes.size());
        room -= n;
        // With no room left the file isn't touched at all. A real write error comes before the
        // pretended one, so it isn't hidden behind a full disk.
        const QString why = n > 0 ? DiskWriter::write(file, offset, bytes.first(n)) : QString();
        if (!why.isEmpty())
            return why;
        return n < bytes.size() ? u"磁碟已滿"_s : QString();
    }
};

// Every record of a table as text (the deletion flag first), as the user would see it.
QStringList everyRow(const Table &t)
{
    // Goes by record number and not by the active order, so deleted and filtered rows are listed
    // too. Records count from 1, fields from 0.
    QStringList rows;
    for (int r = 1; r <= t.recordCount(); ++r) {
        QString line = t.isDeleted(r) ? u"*"_s : u" "_s;
        for (int f = 0; f < t.fields().size(); ++f)
            line += u'|' + t.valueAt(r, f).toString();
        rows.append(line);
    }
    return rows;
}

// What a restart finds in the file.
QStringList rowsOnDisk(const QString &file)
{
    // A second Table on the same path has nothing to go by but the file. If it reports a
    // truncation, that note is returned in place of the rows, so a comparison with the expected
    // rows fails and shows the note.
    const auto t = Table::open(file, &candidates());
    if (!t->truncationNote().isEmpty())
        return {t->truncationNote()};
    return everyRow(*t);
}

// Walks from the bottom up but puts each record in front of the list, so the result is in forward
// order and can be compared with walk() as it is. It ends before the first row, with bof() true.
QList<int> walkBack(Table &t)
{
    QList<int> rows;
    for (bool ok = t.bottom(); ok; ok = t.previous())
        rows.prepend(t.recno());
    return rows;
}

} // namespace

// QtTest finds the tests through the private slots: a function not declared among them is not run.
// It calls init() before each test function, and again for each of its data rows.
class TestTable : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init();
    void valuesRoundTrip_data();
    void valuesRoundTrip();
    void handleReadsAgreeWithNames_data();
    void handleReadsAgreeWithNames();
    void handleOfAnotherTableIsRefused_data();
    void handleOfAnotherTableIsRefused();
    void rowMatchAgreesWithRowByRow_data();
    void rowMatchAgreesWithRowByRow();
    void refusedValuesChangeNothing_data();
    void refusedValuesChangeNothing();
    void fileLayoutIsByteExact();
    void navigationReportsEnds();
    void seekPrefixAndPaddedValue_data();
    void seekPrefixAndPaddedValue();
    void uniqueTagShowsFirstOfEachKey();
    void filterHidesRows();
    void deletedRowsInvisibleUntilPacked();
    void packRenumbersAndKeepsTags();
    void failedPackChangesNothing();
    void changingKeysInsideSelectLoop();
    void tagsFollowKeyChanges();
    void randomChangesKeepEveryOrder();
    void writeBatchDefersUntilPointerLeaves();
    void copies();
    void zapEmpties();
    void errorsNameTheFile();
    void wholeFileOverAFolderIsTold_data();
    void wholeFileOverAFolderIsTold();
    void signals();
    void failedWriteIsKeptUntilItSucceeds_data();
    void failedWriteIsKeptUntilItSucceeds();
    void failedBatchWriteIsTakenUpByTheNextRun();

private:
    // Holds the folder of the running test. Replacing it in init() destroys the previous one,
    // which removes that folder and the files left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Only puts the name behind the folder; nothing is created. A test can therefore name a file
    // in a folder that doesn't exist and expect the refusal.
    QString path(const QString &name) const { return m_dir->filePath(name); }
};

// Gives each run an empty folder, so the tests can all use names such as cand.dbf without meeting
// one another's files. If the folder can't be made, the check fails here and QtTest leaves out the
// test itself.
void TestTable::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTable::valuesRoundTrip_data()
{
    // The stored column holds the exact bytes of the field and must be as long as width. Output is
    // what value() gives back, which differs from input where the field cut, rounded or converted
    // it. The values of each row below follow the order of these columns.
    QTest::addColumn<char>("type");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("decimals");
    QTest::addColumn<QVariant>("input");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QVariant>("output");

    const auto big5 = [](const QString &s) { return Big5::encode(s); };
    // A Chinese character takes two bytes in Big5, so the three use 6 of the 10 and four blanks
    // fill the rest. The blanks are gone again on reading.
    QTest::newRow("text padded") << 'C' << 10 << 0 << QVariant(u"王小明"_s) << big5(u"王小明    "_s)
                                 << QVariant(u"王小明"_s);
    QTest::newRow("chinese at full width") << 'C' << 10 << 0 << QVariant(u"王小明大同"_s)
                                           << big5(u"王小明大同"_s) << QVariant(u"王小明大同"_s);
    // The first two characters use 4 bytes and the third would need bytes 5 and 6 of a field of 5.
    // It is dropped whole and byte 5 becomes a blank, so no half character is stored.
    QTest::newRow("cut at a character")
        << 'C' << 5 << 0 << QVariant(u"王小明"_s) << big5(u"王小 "_s) << QVariant(u"王小"_s);
    // The same cut at an odd position: one byte for A and two for the next character leave a
    // single byte, too little for the last one.
    QTest::newRow("cut after ascii")
        << 'C' << 4 << 0 << QVariant(u"A王小"_s) << big5(u"A王 "_s) << QVariant(u"A王"_s);
    QTest::newRow("half") << 'N' << 5 << 1 << QVariant(72.5) << QByteArray(" 72.5")
                          << QVariant(72.5);
    QTest::newRow("absent") << 'N' << 5 << 1 << QVariant(-1) << QByteArray(" -1.0")
                            << QVariant(-1.0);
    QTest::newRow("rounded") << 'N' << 5 << 1 << QVariant(59.96) << QByteArray(" 60.0")
                             << QVariant(60.0);
    // A number never entered is different from 0: an invalid QVariant is stored as blanks and
    // comes back invalid.
    QTest::newRow("blank number") << 'N' << 5 << 1 << QVariant() << QByteArray("     ")
                                  << QVariant();
    QTest::newRow("number from text")
        << 'N' << 5 << 1 << QVariant(u" 88.5"_s) << QByteArray(" 88.5") << QVariant(88.5);
    QTest::newRow("one digit") << 'N' << 1 << 0 << QVariant(3) << QByteArray("3") << QVariant(3.0);
    // Rounds to zero at one decimal, and the minus sign has to go with it, or the field would read
    // "-0.0".
    QTest::newRow("zero not negative")
        << 'N' << 4 << 1 << QVariant(-0.01) << QByteArray(" 0.0") << QVariant(0.0);
    // Rounded as the numbers are written, half away from zero, not as their binary values
    // fall (72.55 is 72.5499... in binary, 2.25 is exact).
    QTest::newRow("half up as written")
        << 'N' << 5 << 1 << QVariant(72.55) << QByteArray(" 72.6") << QVariant(72.6);
    // 2.25 has no binary error, so this row tells the rule itself: rounding half to even would
    // give 2.2.
    QTest::newRow("exact half up")
        << 'N' << 5 << 1 << QVariant(2.25) << QByteArray("  2.3") << QVariant(2.3);
    // The nearest double to 0.15 lies a little below it, so rounding the binary value would give
    // 0.1.
    QTest::newRow("small half up")
        << 'N' << 5 << 1 << QVariant(0.15) << QByteArray("  0.2") << QVariant(0.2);
    // Shows that a half moves away from zero on both sides: adding a half and rounding down would
    // turn -2.25 into -2.2.
    QTest::newRow("negative half away from zero")
        << 'N' << 5 << 1 << QVariant(-2.25) << QByteArray(" -2.3") << QVariant(-2.3);
    QTest::newRow("text half up") << 'N' << 5 << 1 << QVariant(u"72.55"_s) << QByteArray(" 72.6")
                                  << QVariant(72.6);
    // Rounding adds a digit before the point, and the result fills all five places. The width has
    // to be judged after rounding, not before.
    QTest::newRow("carry into a new digit")
        << 'N' << 5 << 1 << QVariant(99.95) << QByteArray("100.0") << QVariant(100.0);
    // Guards against rounding twice: 72.549 taken to two decimals first would be 72.55, and from
    // there 72.6.
    QTest::newRow("below a half stays")
        << 'N' << 5 << 1 << QVariant(72.549) << QByteArray(" 72.5") << QVariant(72.5);
    QTest::newRow("whole number half up")
        << 'N' << 3 << 0 << QVariant(2.5) << QByteArray("  3") << QVariant(3.0);
    QTest::newRow("two decimals") << 'N' << 6 << 2 << QVariant(1.005) << QByteArray("  1.01")
                                  << QVariant(1.01);
    QTest::newRow("date") << 'D' << 8 << 0 << QVariant(QDate(2026, 6, 1)) << QByteArray("20260601")
                          << QVariant(QDate(2026, 6, 1));
    // Years of the ROC calendar count from 1911, so 115 is 2026. The file holds the western year.
    QTest::newRow("three-digit ROC year text")
        << 'D' << 8 << 0 << QVariant(u"115/06/01"_s) << QByteArray("20260601")
        << QVariant(QDate(2026, 6, 1));
    // Two digits are an ROC year as well, not a year of the 1900s or 2000s: 92 + 1911 = 2003.
    QTest::newRow("two-digit ROC year text")
        << 'D' << 8 << 0 << QVariant(u"92/01/01"_s) << QByteArray("20030101")
        << QVariant(QDate(2003, 1, 1));
    // A blank date comes back as an invalid QDate inside the QVariant, while a blank number comes
    // back as an invalid QVariant.
    QTest::newRow("empty date") << 'D' << 8 << 0 << QVariant(QDate()) << QByteArray("        ")
                                << QVariant(QDate());
    // An input mask nobody filled in, with only its slashes, counts as no date and is not refused
    // as a bad one.
    QTest::newRow("empty date mask")
        << 'D' << 8 << 0 << QVariant(u"  /  /  "_s) << QByteArray("        ") << QVariant(QDate());
    QTest::newRow("true") << 'L' << 1 << 0 << QVariant(true) << QByteArray("T") << QVariant(true);
    QTest::newRow("false") << 'L' << 1 << 0 << QVariant(false) << QByteArray("F")
                           << QVariant(false);
}

// Sends one input down every route by which the test can store it: by name, by handle, through a
// DbfWriter, and through a separate record copied into a row. Each has to leave the same bytes, so
// the routes can't drift apart in padding or rounding.
void TestTable::valuesRoundTrip()
{
    QFETCH(char, type);
    QFETCH(int, width);
    QFETCH(int, decimals);
    QFETCH(QVariant, input);
    QFETCH(QByteArray, stored);
    QFETCH(QVariant, output);

    TableDef def;
    // The two neighbours show a write that runs over either edge of the field. The field under
    // test stands at index 1, so rawField(1, 1) is its bytes in the first record.
    def.fields = {
        {u"before"_s, 'C', 2, 0}, {u"f"_s, type, width, decimals}, {u"after"_s, 'C', 2, 0}};
    const QString file = path(u"values.dbf"_s);
    {
        // The block closes the table before the file is opened again, so the checks after it read
        // what was stored and not what was held in memory.
        auto t = Table::create(file, def);
        t->appendBlank();
        t->setStr(u"before", u"ab"_s);
        t->setStr(u"after", u"yz"_s);
        t->setValue(u"F", input); // field names are not case-sensitive
        QCOMPARE(t->rawField(1, 1), stored);
        QCOMPARE(t->value(u"f"), output);
    }
    // Opened without a definition, so names, types and widths have to come from the file's own
    // header.
    auto t = Table::open(file);
    QCOMPARE(t->recordCount(), 1);
    QVERIFY(t->top());
    QCOMPARE(t->rawField(1, 1), stored);
    QCOMPARE(t->value(u"f"), output);
    QCOMPARE(t->isBlank(u"f"), stored.trimmed().isEmpty());
    QCOMPARE(t->str(u"before"), u"ab"_s);
    QCOMPARE(t->str(u"after"), u"yz"_s);
    // Writing back what was read changes nothing.
    t->setValue(u"f", t->value(u"f"));
    // Reading and writing back has to be stable. A value that changed a little at each pass would
    // wear away as a user saves the same row again and again.
    QCOMPARE(t->rawField(1, 1), stored);

    // By handle: the same bytes written, the same values read.
    const FieldRef f = t->ref(u"F");
    // The handle was asked for in upper case, but it carries the name as the table defines it.
    QCOMPARE(f.name(), u"f"_s);
    t->appendBlank();
    t->setValue(f, input);
    QCOMPARE(t->rawField(2, 1), stored);
    // Row 1 was written by name and row 2 by handle; both are read in both ways.
    for (int recno : {1, 2}) {
        const Row r = t->rowAt(recno);
        QCOMPARE(r.value(f), output);
        // The expected results of these reads depend on the type, and there are no columns for
        // them. It is enough here that handle and name agree; value() and bytes() are held against
        // the expected data.
        QCOMPARE(r.str(f), r.str(u"f"));
        QCOMPARE(r.padded(f), r.padded(u"f"));
        QCOMPARE(r.num(f), r.num(u"f"));
        QCOMPARE(r.integer(f), r.integer(u"f"));
        QCOMPARE(r.date(f), r.date(u"f"));
        QCOMPARE(r.logical(f), r.logical(u"f"));
        QCOMPARE(r.isBlank(f), r.isBlank(u"f"));
        QCOMPARE(r.bytes(f), QByteArrayView(stored));
    }
    QCOMPARE(t->value(f), t->value(u"f"));
    QCOMPARE(t->str(f), t->str(u"f"));
    QCOMPARE(t->num(f), t->num(u"f"));

    // Straight into a file's buffer, and into a record apart from the table that is then put
    // into a row: the same bytes again.
    const QString direct = path(u"direct.dbf"_s);
    {
        // The writer has fields of its own, so the handle comes from w.ref() and not from the
        // table opened above.
        DbfWriter w(direct, def);
        const FieldRef h = w.ref(u"f");
        for (int i = 0; i < 2; ++i) {
            RecordBytes &rec = w.appendRecord();
            // A true number goes through setNum() in the first record and through setValue() in
            // the second, so one file covers both. Text, blank and other types go through
            // setValue() both times.
            if (i == 0 && type == 'N' && input.typeId() != QMetaType::QString && input.isValid())
                rec.setNum(h, input.toDouble());
            else
                rec.setValue(h, input);
            QCOMPARE(rec.bytes(h), QByteArrayView(stored));
        }
        // The file is opened for reading only after the commit.
        w.commit();
    }
    const auto back = Table::open(direct);
    QCOMPARE(back->recordCount(), 2);
    QCOMPARE(back->rawField(1, 1), stored);
    QCOMPARE(back->rawField(2, 1), stored);
    // A record apart from the table: setting its field changes no row. Only setFrom() carries the
    // field over, here into the row just appended, which is record 3.
    RecordBytes rec = t->newRecord();
    rec.setValue(f, input);
    t->appendBlank();
    t->setFrom(f, rec);
    QCOMPARE(t->rawField(3, 1), stored);
}

// Numbers, texts and dates as other programs write them, read by handle and by name.
void TestTable::handleReadsAgreeWithNames_data()
{
    // The field column names one of the fields laid out in the test, and stored must be exactly as
    // wide as it: 10 bytes for name, 5 for sco, 20 for big and 8 for born. The other columns are
    // what str(), num(), date() and isBlank() have to give, whatever the field's type.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("number");
    QTest::addColumn<QDate>("day");
    QTest::addColumn<bool>("blank");

    const auto big5 = [](const QString &s) { return Big5::encode(s); };
    QTest::newRow("chinese text") << u"name"_s << big5(u"王小明    "_s) << u"王小明"_s << 0.0
                                  << QDate() << false;
    QTest::newRow("blank text") << u"name"_s << QByteArray(10, ' ') << QString() << 0.0 << QDate()
                                << true;
    // The length is passed because a QByteArray made from the literal alone would end at the first
    // NUL. NULs after the text count as padding, as blanks do.
    QTest::newRow("NUL padded text")
        << u"name"_s << QByteArray("ab\0\0\0\0\0\0\0\0", 10) << u"ab"_s << 0.0 << QDate() << false;
    // Four characters fill 8 bytes, then comes the first byte of a fifth and a blank. The stray
    // byte is left out on reading; it must not spoil the text before it.
    QTest::newRow("text cut inside a character")
        << u"name"_s << big5(u"王小明大"_s) + big5(u"同"_s).left(1) + ' ' << u"王小明大"_s << 0.0
        << QDate() << false;
    // Only a date field reads as a date. Text that looks like one stays text, and as a number it
    // is 0.
    QTest::newRow("three-digit ROC year as text")
        << u"name"_s << QByteArray("115/06/01 ") << u"115/06/01"_s << 0.0 << QDate() << false;
    QTest::newRow("half") << u"sco"_s << QByteArray(" 72.5") << u"72.5"_s << 72.5 << QDate()
                          << false;
    QTest::newRow("absent") << u"sco"_s << QByteArray(" -1.0") << u"-1.0"_s << -1.0 << QDate()
                            << false;
    QTest::newRow("negative without a digit before the point")
        << u"sco"_s << QByteArray("  -.5") << u"-.5"_s << -0.5 << QDate() << false;
    // The text keeps the sign as it was stored, while the number is simply 60.
    QTest::newRow("plus sign") << u"sco"_s << QByteArray("  +60") << u"+60"_s << 60.0 << QDate()
                               << false;
    QTest::newRow("blank number") << u"sco"_s << QByteArray("     ") << QString() << 0.0 << QDate()
                                  << true;
    // dBASE programs fill a number field with stars when the value doesn't fit. Such a field holds
    // no value, so it reads as blank.
    QTest::newRow("stars") << u"sco"_s << QByteArray("*****") << QString() << 0.0 << QDate()
                           << true;
    // The comma makes this no number, so num() gives 0, yet the field is not blank and its text
    // stays readable. A number of 0 therefore doesn't tell that a field is empty.
    QTest::newRow("no number") << u"sco"_s << QByteArray("  1,5") << u"1,5"_s << 0.0 << QDate()
                               << false;
    QTest::newRow("left-aligned") << u"sco"_s << QByteArray("88   ") << u"88"_s << 88.0 << QDate()
                                  << false;
    QTest::newRow("leading zeros") << u"big"_s << QByteArray("00000000000000000.05")
                                   << u"00000000000000000.05"_s << 0.05 << QDate() << false;
    // The text gives all the digits back, while num() can only give the nearest double. The
    // literal is rounded by the compiler in the same way, so the two can be compared exactly.
    QTest::newRow("more digits than a double holds")
        << u"big"_s << QByteArray("12345678901234567.25") << u"12345678901234567.25"_s
        << 12345678901234567.25 << QDate() << false;
    // Fifteen decimals stand in a field that declares two. The number is read as written, not by
    // the declared count.
    QTest::newRow("fifteen decimals as GDAL writes")
        << u"big"_s << QByteArray("   0.100000000000000") << u"0.100000000000000"_s << 0.1
        << QDate() << false;
    QTest::newRow("exponent") << u"big"_s << QByteArray("                 1e3") << u"1e3"_s
                              << 1000.0 << QDate() << false;
    // The same eight bytes serve three reads: the text, the number made of its digits, and the
    // day.
    QTest::newRow("date of ROC year 115") << u"born"_s << QByteArray("20260601") << u"20260601"_s
                                          << 20260601.0 << QDate(2026, 6, 1) << false;
    QTest::newRow("date of ROC year 92") << u"born"_s << QByteArray("20030101") << u"20030101"_s
                                         << 20030101.0 << QDate(2003, 1, 1) << false;
    QTest::newRow("blank date") << u"born"_s << QByteArray("        ") << QString() << 0.0
                                << QDate() << true;
    // The 30th of February is no day, so date() gives none. The field still isn't blank, so
    // isBlank() can tell a bad date from a missing one.
    QTest::newRow("no such day") << u"born"_s << QByteArray("20260230") << u"20260230"_s
                                 << 20260230.0 << QDate() << false;
}

void TestTable::handleReadsAgreeWithNames()
{
    QFETCH(QString, field);
    QFETCH(QByteArray, stored);
    QFETCH(QString, text);
    QFETCH(double, number);
    QFETCH(QDate, day);
    QFETCH(bool, blank);

    // One record written byte by byte, the field under test holding what another writer put.
    const QList<FieldDef> fields = {{u"name"_s, 'C', 10, 0},
                                    {u"sco"_s, 'N', 5, 1},
                                    {u"big"_s, 'N', 20, 2},
                                    {u"born"_s, 'D', 8, 0},
                                    {u"ok"_s, 'L', 1, 0}};
    // The record begins with its deletion flag, a blank for a row that is not deleted. The fields
    // follow without anything between them, and those not under test are blanks.
    QByteArray record(" ");
    for (const FieldDef &f : fields)
        record += f.name == field ? stored : QByteArray(f.width, ' ');
    const QString file = path(u"foreign.dbf"_s);
    {
        // Written without the table's help, since Table would store numbers in its own form and
        // never produce things like "+60". The block closes the file, which puts its bytes on disk
        // before Table opens it.
        QFile out(file);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(Dbf::header(fields, 1) + record + Dbf::EndOfFile);
    }
    auto t = Table::open(file);
    QVERIFY(t->top());
    const Row r = t->row();
    const FieldRef f = t->ref(field);
    QCOMPARE(r.str(f), text);
    QCOMPARE(r.num(f), number);
    QCOMPARE(r.date(f), day);
    QCOMPARE(r.isBlank(f), blank);
    // Goes through all fields, not just the one under test, so the blank ones check that both ways
    // of reading agree on an empty field of each type.
    for (const FieldDef &each : fields) {
        const FieldRef h = t->ref(each.name);
        QCOMPARE(r.str(h), r.str(each.name));
        QCOMPARE(r.padded(h), r.padded(each.name));
        QCOMPARE(r.num(h), r.num(each.name));
        QCOMPARE(r.integer(h), r.integer(each.name));
        QCOMPARE(r.date(h), r.date(each.name));
        QCOMPARE(r.logical(h), r.logical(each.name));
        QCOMPARE(r.isBlank(h), r.isBlank(each.name));
        QCOMPARE(r.value(h), r.value(each.name));
    }
    // A condition over the handle finds the row by what it reads.
    if (f.type() == 'C')
        QCOMPARE(t->count(RowMatch(*t).equals(f, text)), 1);
    else if (f.type() == 'N')
        QCOMPARE(t->count(RowMatch(*t).equals(f, number)), 1);
}

void TestTable::handleOfAnotherTableIsRefused_data()
{
    QTest::addColumn<QString>("from"); // where the handle comes from
    QTest::addColumn<QString>("message");
    // The expected text names the field, its own table and the table it was used on, so a mix-up
    // can be found from the message alone.
    QTest::newRow("another table")
        << u"kind"_s << u"欄位 k_no 屬於資料表 kind，不能用在資料表 studata1"_s;
    QTest::newRow("the table before it was reopened")
        << u"reopened"_s
        << u"欄位 p_sco 取自資料表 studata1 的另一次開啟，請在這次開啟的資料表上重新取得"_s;
    // A FieldRef that was never filled in. It has no field to name, so only the table is told.
    QTest::newRow("no field") << u"none"_s << u"資料表 studata1 的欄位未指定"_s;
}

// A handle has to be refused by any table but the opening it was taken from, on reads, writes,
// conditions and separate records alike. Otherwise its position could point into another field's
// bytes.
void TestTable::handleOfAnotherTableIsRefused()
{
    QFETCH(QString, from);
    QFETCH(QString, message);

    Database db(path(u"data"_s));
    // Stays as constructed in the "no field" case, which neither branch below matches.
    FieldRef handle;
    if (from == u"kind"_s) {
        handle = db.open(u"kind"_s)->ref(u"k_no");
    } else if (from == u"reopened"_s) {
        // Closing the table makes the open further down a new one. Name and field are the same
        // then, so only the opening itself tells the handle apart.
        handle = db.open(u"studata1"_s)->ref(u"p_sco");
        db.close(u"studata1"_s);
    }
    auto t = db.open(u"studata1"_s);
    t->appendBlank();
    // A known value to lose: a refused setNum() with 2 that wrote all the same would show here and
    // in the file.
    t->setNum(u"p_sco", 1);
    const QByteArray before = fileBytes(t->path());
    // Turns each outcome into text: the message for the expected code, the number of any other
    // code, or "accepted" if nothing was thrown. One comparison then covers them all, and a
    // failure shows what happened instead.
    const auto refused = [&](const std::function<void()> &use) {
        try {
            use();
        } catch (const Error &e) {
            return e.code() == Error::NoSuchField ? e.message() : u"code %1"_s.arg(int(e.code()));
        }
        return u"accepted"_s;
    };
    QCOMPARE(refused([&] { t->num(handle); }), message);
    QCOMPARE(refused([&] { t->row().str(handle); }), message);
    QCOMPARE(refused([&] { t->setNum(handle, 2); }), message);
    QCOMPARE(refused([&] { t->setValue(handle, QVariant(u"08"_s)); }), message);
    QCOMPARE(refused([&] { RowMatch(*t).equals(handle, 1); }), message);
    // The record belongs to the right table, only the handle is wrong. It is refused when the
    // record is filled and again when the record is copied into a row.
    RecordBytes record = t->newRecord();
    QCOMPARE(refused([&] { record.setNum(handle, 2); }), message);
    QCOMPARE(refused([&] { t->setFrom(handle, record); }), message);
    QCOMPARE(fileBytes(t->path()), before);
    QCOMPARE(t->num(u"p_sco"), 1.0);
}

// Conditions built over handles count the rows a row-by-row test by name counts.
void TestTable::rowMatchAgreesWithRowByRow_data()
{
    // Each condition is "field operator value", several of them joined by a comma and a blank. The
    // count is over the rows the test fills in, the last of which is deleted.
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("count");
    // Rows 1, 2, 4 and 7. Row 8 has this trade as well but is deleted.
    QTest::newRow("trade") << u"p_kindno = 01"_s << 4;
    // Equality looks at the whole value: 0 does not find 01, although a seek would take it as the
    // beginning of a key.
    QTest::newRow("no shorter key") << u"p_kindno = 0"_s << 0;
    QTest::newRow("name in Big5") << u"p_name = 王小明"_s << 3;
    // Nothing follows the operator, so the value is empty. It finds row 5, given without an id,
    // and row 6, where none was set.
    QTest::newRow("blank text") << u"p_id ="_s << 2;
    // The stored text is read without its padding, so a value with a blank at its end equals none.
    QTest::newRow("text with a blank at its end") << u"p_kindno = 01 "_s << 0;
    // A value too wide for the field finds nothing. Cutting it to two bytes would wrongly find
    // trade 01.
    QTest::newRow("wider than the field") << u"p_kindno = 011"_s << 0;
    // No row can hold such a character, so the answer is zero rows and not an error, unlike
    // storing it.
    QTest::newRow("not in Big5") << u"p_name = 王😀"_s << 0;
    QTest::newRow("score") << u"p_sco1 = 72.5"_s << 1;
    QTest::newRow("absent") << u"p_sco1 = -1"_s << 1;
    // Row 6, whose score was never set, is the one row that reads as 0. RowMatch has to treat
    // blanks as num() does.
    QTest::newRow("blank score is 0") << u"p_sco1 = 0"_s << 1;
    QTest::newRow("passed") << u"p_sco1 >= 60"_s << 4;
    // The -1 of row 2, the 59.5 of row 5 and the blank of row 6, which counts as 0.
    QTest::newRow("failed") << u"p_sco1 < 60"_s << 3;
    QTest::newRow("both") << u"p_kindno = 01, p_sco1 >= 60"_s << 3;
}

// Builds each condition twice, as a RowMatch over handles and as a list of plain filters by name,
// and lets both loose on the same rows. The plain filters are the measure, and the count column
// guards against both being wrong alike.
void TestTable::rowMatchAgreesWithRowByRow()
{
    QFETCH(QString, condition);
    QFETCH(int, count);

    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    fill(*t, {{u"10100001", u"王小明", u"A123456789", u"01", 72.5},
              {u"10100002", u"李大同", u"B123456789", u"01", -1},
              {u"10200001", u"王小明", u"A123456789", u"02", 60},
              {u"10100003", u"陳一", u"C123456789", u"01", 88},
              {u"10200002", u"林二", u"", u"02", 59.5}});
    t->appendBlank(); // nothing typed yet: blank score
    t->setStr(u"p_kindno", u"03"_s);
    fill(*t, {{u"10100009", u"王小明", u"A123456780", u"01", 90},
              {u"10100010", u"王小明", u"A123456781", u"01", 72.5}});
    t->deleteRow(); // deleted rows are never counted

    RowMatch match(*t);
    std::vector<RowFilter> byName;
    // Each condition is added to the same RowMatch, so a row has to meet all of them, as with
    // std::all_of below.
    for (const QString &test : condition.split(u", "_s)) {
        const QStringList parts = test.split(u' ');
        const QString field = parts.at(0);
        const QString op = parts.at(1);
        const QString value = test.section(u' ', 2); // keeps a blank at the end
        const FieldRef f = t->ref(field);
        // For a text field the operator isn't looked at: equality is the only test on text used
        // here.
        if (f.type() == 'C') {
            match.equals(f, value);
            // Field and value are captured by copy, since the filter runs after this round of the
            // loop has ended and its variables are gone.
            byName.push_back([field, value](const Row &r) { return r.str(field) == value; });
        } else if (op == u"="_s) {
            match.equals(f, value.toDouble());
            byName.push_back(
                [field, v = value.toDouble()](const Row &r) { return r.num(field) == v; });
        } else if (op == u">="_s) {
            match.atLeast(f, value.toDouble());
            byName.push_back(
                [field, v = value.toDouble()](const Row &r) { return r.num(field) >= v; });
        } else {
            // Reached for any operator other than = and >=, which in the data is only <.
            match.below(f, value.toDouble());
            byName.push_back(
                [field, v = value.toDouble()](const Row &r) { return r.num(field) < v; });
        }
    }
    const int counted = t->count(match);
    QCOMPARE(counted, count);
    QCOMPARE(counted, t->count([&](const Row &r) {
        return std::all_of(byName.begin(), byName.end(), [&](const RowFilter &f) { return f(r); });
    }));
    // Compares record numbers as well, since two conditions can count the same and still pick
    // different rows.
    QCOMPARE(t->select(match), t->select([&](const Row &r) {
        return std::all_of(byName.begin(), byName.end(), [&](const RowFilter &f) { return f(r); });
    }));

    // Another table's rows are refused, not read at the wrong places.
    auto other = Table::create(path(u"other.dbf"_s), candidates());
    // Built from the same definition, with the same fields at the same places. The refusal must
    // therefore rest on which table it is, not on a difference in layout.
    fill(*other, {{u"10100001", u"王小明", u"A123456789", u"01", 72.5}});
    try {
        other->count(match);
        QFAIL("a condition of another table was used");
    } catch (const Error &e) {
        QCOMPARE(e.message(), u"這個條件屬於資料表 cand，不能用在資料表 other"_s);
    }
}

void TestTable::refusedValuesChangeNothing_data()
{
    // Code and message are both checked: the program can act on the one, the user reads the other.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QVariant>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");
    // The emoji takes two UTF-16 units, and the message has to name it whole.
    QTest::newRow("not in Big5") << u"p_name"_s << QVariant(u"王😀"_s) << int(Error::Encoding)
                                 << u"「😀」這個字無法以 Big5 儲存"_s;
    // The first character can be stored and the second cannot, so the message names the second and
    // not the whole value.
    QTest::newRow("simplified") << u"p_name"_s << QVariant(u"張们"_s) << int(Error::Encoding)
                                << u"「们」這個字無法以 Big5 儲存"_s;
    // At one decimal the value is written 100000.0, eight characters for a field of five. It is
    // refused, not cut or filled with stars.
    QTest::newRow("too wide") << u"p_sco1"_s << QVariant(100000) << int(Error::BadValue)
                              << u"數值 100000.0 超出欄位 p_sco1 的寬度 5"_s;
    QTest::newRow("not a number") << u"p_sco1"_s << QVariant(u"abc"_s) << int(Error::BadValue)
                                  << u"「abc」不是數字，不能存入欄位 p_sco1"_s;
    // The year is read as 2026, and February of that year has no 30th day.
    QTest::newRow("not a date") << u"p_bdate"_s << QVariant(u"115/02/30"_s) << int(Error::BadValue)
                                << u"「115/02/30」不是日期，不能存入欄位 p_bdate"_s;
    QTest::newRow("no such field") << u"nofield"_s << QVariant(1) << int(Error::NoSuchField)
                                   << u"資料表 cand 沒有欄位 nofield"_s;
}

void TestTable::refusedValuesChangeNothing()
{
    QFETCH(QString, field);
    QFETCH(QVariant, value);
    QFETCH(int, code);
    QFETCH(QString, message);
    const QString file = path(u"cand.dbf"_s);
    auto t = Table::create(file, candidates());
    fill(*t, {{u"10100001", u"王小明", u"A123456789", u"01", 72.5}});
    // Gives the date field something to lose, so the refused date can be seen to have left it
    // alone.
    t->setDate(u"p_bdate", QDate(2008, 3, 4));
    const QByteArray before = fileBytes(file);
    // Set up after the row is filled, so signals from filling it don't count and the expected
    // number is 0.
    QSignalSpy changed(t.get(), &Table::rowChanged);
    try {
        t->setValue(field, value);
        QFAIL("the value was accepted");
    } catch (const Error &e) {
        QCOMPARE(int(e.code()), code);
        QCOMPARE(e.message(), message);
    }
    // The refusal has to come before anything is touched: the file, the listeners and the row in
    // memory are each looked at.
    QCOMPARE(fileBytes(file), before);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(t->str(u"p_name"), u"王小明"_s);
    QCOMPARE(t->num(u"p_sco1"), 72.5);
    QCOMPARE(t->date(u"p_bdate"), QDate(2008, 3, 4));
}

// Checks the file byte by byte, since other programs read it too and a reopen through Table alone
// would not show a mistake made alike in writing and reading.
void TestTable::fileLayoutIsByteExact()
{
    TableDef def;
    def.fields = {
        {u"name"_s, 'C', 6, 0}, {u"sco"_s, 'N', 5, 1}, {u"day"_s, 'D', 8, 0}, {u"ok"_s, 'L', 1, 0}};
    const QString file = path(u"layout.dbf"_s);
    auto t = Table::create(file, def);
    QByteArray b = fileBytes(file);
    // 32 bytes of header, 32 for each of the four fields and one closing byte: 161. The empty file
    // has one byte more, the end mark.
    const int headerLength = 32 + 4 * 32 + 1;
    QCOMPARE(b.size(), headerLength + 1);
    QCOMPARE(quint8(b[0]), quint8(0x03));
    const QDate today = QDate::currentDate();
    // The year is stored as years since 1900, so 2026 is 126 in one byte.
    QCOMPARE(int(quint8(b[1])), today.year() - 1900);
    QCOMPARE(int(quint8(b[2])), today.month());
    QCOMPARE(int(quint8(b[3])), today.day());
    QCOMPARE(le(b, 4, 4), 0u);
    // 161 is stored as A1 00, low byte first. The record length after it is 21: the deletion flag
    // and 20 bytes of fields.
    QCOMPARE(le(b, 8, 2), quint32(headerLength));
    QCOMPARE(le(b, 10, 2), quint32(1 + 6 + 5 + 8 + 1));
    QCOMPARE(quint8(b[29]), quint8(0x78));
    // A field name takes 11 bytes, filled up with NULs: four letters and seven NULs here.
    QCOMPARE(b.mid(32, 11), QByteArray("name\0\0\0\0\0\0\0", 11));
    // The field descriptions start at 32, 64, 96 and 128. Within each, the type is at offset 11,
    // the width at 16 and the decimals at 17.
    QCOMPARE(b[32 + 11], 'C');
    QCOMPARE(int(b[32 + 16]), 6);
    QCOMPARE(b[64 + 11], 'N');
    QCOMPARE(int(b[64 + 16]), 5);
    QCOMPARE(int(b[64 + 17]), 1);
    QCOMPARE(b[96 + 11], 'D');
    QCOMPARE(b[128 + 11], 'L');
    // The last header byte, at position 160, closes the list of fields. With no records the end
    // mark follows at once, at 161.
    QCOMPARE(b[headerLength - 1], char(0x0D));
    QCOMPARE(b[headerLength], char(0x1A));

    t->appendBlank();
    t->setStr(u"name", u"中文ab"_s);
    t->setNum(u"sco", 72.5);
    t->setDate(u"day", QDate(2026, 6, 1));
    t->setLogical(u"ok", true);
    // A second row left blank and then deleted: its flag becomes a star and its 20 bytes stay
    // blanks.
    t->appendBlank();
    t->deleteRow();
    b = fileBytes(file);
    // The count in the header includes the deleted row, since its bytes are still in the file.
    QCOMPARE(le(b, 4, 4), 2u);
    const QByteArray rec1 = QByteArray(" ") + Big5::encode(u"中文ab"_s) + " 72.5" + "20260601T";
    const QByteArray rec2 = QByteArray("*") + QByteArray(20, ' ');
    // Compared through to the end of the file, so a second end mark or a stray byte after it would
    // show.
    QCOMPARE(b.mid(headerLength), rec1 + rec2 + "\x1a");
}

void TestTable::navigationReportsEnds()
{
    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    // In an empty table both ends are true at once, the record number is 0, and reading a field
    // throws instead of giving an empty text.
    QVERIFY(!t->top());
    QVERIFY(t->eof() && t->bof());
    QCOMPARE(t->recno(), 0);
    QVERIFY_THROWS_EXCEPTION(Error, t->str(u"regno"));
    // The numbers are added out of order, so record order and regno order differ: 1, 2, 3 against
    // 2, 3, 1.
    fill(*t, {{u"10100003", u"丙", u"C1", u"01", 0},
              {u"10100001", u"甲", u"A1", u"01", 0},
              {u"10100002", u"乙", u"B1", u"01", 0}});
    QCOMPARE(walk(*t), (QList<int>{1, 2, 3}));
    QVERIFY(t->eof());
    // Another step at the end stays at the end, and the step back below lands on row 3, not on row
    // 2.
    QVERIFY(!t->next());
    QVERIFY(t->previous()); // from the end back onto the last row
    QCOMPARE(t->recno(), 3);
    // Tag names are found whatever their case, and order() gives the name as the definition spells
    // it.
    t->setOrder(u"REGNO"_s);
    QCOMPARE(t->order(), u"regno"_s);
    QCOMPARE(t->recno(), 3); // the pointer stays
    QCOMPARE(walk(*t), (QList<int>{2, 3, 1}));
    QCOMPARE(walkBack(*t), (QList<int>{2, 3, 1}));
    // Walking back ends before the first row, so a step forward from there lands on the first row
    // of the order, record 2.
    QVERIFY(t->bof() && !t->eof());
    QVERIFY(t->next());
    QCOMPARE(t->recno(), 2);
    // next() follows the order, not the record numbers: after record 3 comes record 1.
    QVERIFY(t->go(3));
    QVERIFY(t->next());
    QCOMPARE(t->recno(), 1);
    // A record number out of range is refused and the pointer stays where it was, still on record
    // 1.
    QVERIFY(!t->go(4));
    QVERIFY(!t->go(0));
    QCOMPARE(t->recno(), 1);
    QVERIFY(t->bottom());
    QCOMPARE(t->recno(), 1);
    QVERIFY_THROWS_EXCEPTION(Error, t->setOrder(u"nosuch"_s));
}

void TestTable::seekPrefixAndPaddedValue_data()
{
    // A recno of 0 means that nothing is found. The records are the four that the test fills in.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("key");
    QTest::addColumn<int>("recno");
    // The p_idkd key holds the id padded to its full 10 bytes, so an id with a trade after it has
    // to be padded the same way to line up with the key.
    const QString a = Big5::pad(u"A123456789"_s, 10);
    // Record 2 was added after record 1 but has trade 01 against 02, so it comes first in the
    // order.
    QTest::newRow("id alone finds its first trade") << u"p_idkd"_s << u"A123456789"_s << 2;
    QTest::newRow("id and trade") << u"p_idkd"_s << a + u"02"_s << 1;
    QTest::newRow("id and a trade it lacks") << u"p_idkd"_s << a + u"03"_s << 0;
    QTest::newRow("shorter id") << u"p_idkd"_s << u"A12"_s << 2;
    QTest::newRow("no such id") << u"p_idkd"_s << u"A2"_s << 0;
    // Both names begin with these two characters. The shorter one is followed by blanks in its
    // key, which sort before any further character, so record 3 comes first.
    QTest::newRow("name prefix finds the shorter name first") << u"p_name"_s << u"王小"_s << 3;
    QTest::newRow("padded name finds only the exact name")
        << u"p_name"_s << Big5::pad(u"王小"_s, 10) << 3;
    QTest::newRow("padded longer name") << u"p_name"_s << Big5::pad(u"王小明"_s, 10) << 4;
    // With its padding the search is for the whole 10 bytes, one character and eight blanks, and
    // no row has that name.
    QTest::newRow("padded name that only begins a key")
        << u"p_name"_s << Big5::pad(u"王"_s, 10) << 0;
    // The blank at the end counts. Without it the seven digits would find 10100020 as the
    // beginning of its key.
    QTest::newRow("seven-digit number padded") << u"regno"_s << u"1010002 "_s << 0;
    QTest::newRow("eight-digit number") << u"regno"_s << u"10100020"_s << 2;
    QTest::newRow("not in Big5") << u"p_name"_s << u"😀"_s << 0;
}

void TestTable::seekPrefixAndPaddedValue()
{
    QFETCH(QString, tag);
    QFETCH(QString, key);
    QFETCH(int, recno);
    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    fill(*t, {{u"10100010", u"李四", u"A123456789", u"02", 0},
              {u"10100020", u"李四", u"A123456789", u"01", 0},
              {u"10100030", u"王小", u"B123456789", u"01", 0},
              {u"10100040", u"王小明", u"C123456789", u"01", 0}});
    // seek() searches the order in use, so the tag has to be set first.
    t->setOrder(tag);
    QCOMPARE(t->seek(key), recno != 0);
    // A seek that fails leaves no row under the pointer: the record number is 0 and eof() is true.
    // A caller must look at the result before it reads a field.
    QCOMPARE(t->recno(), recno);
    QCOMPARE(t->eof(), recno == 0);
}

void TestTable::uniqueTagShowsFirstOfEachKey()
{
    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    // The trades run 02, 01, 02, 01. The first row of 01 is record 2 and the first of 02 is record
    // 1, hence the expected 2, 1.
    fill(*t, {{u"1", u"a", u"", u"02", 0},
              {u"2", u"b", u"", u"01", 0},
              {u"3", u"c", u"", u"02", 0},
              {u"4", u"d", u"", u"01", 0}});
    t->setOrder(u"kind"_s);
    QCOMPARE(t->count(), 2);
    QCOMPARE(t->select(), (QList<int>{2, 1}));
    QCOMPARE(walk(*t), (QList<int>{2, 1}));
    QCOMPARE(walkBack(*t), (QList<int>{2, 1}));
    // Record 3 exists and isn't deleted, but the order hides it behind record 1, so it can't be
    // reached by number either.
    QVERIFY(!t->go(3));
    QVERIFY(t->seek(u"02"_s));
    QCOMPARE(t->recno(), 1);
    // The first row of a key leaves: the next one of that key shows.
    t->go(1);
    t->deleteRow();
    // The order can't simply drop the key with its row: record 3 has the same trade and has to
    // move up into its place.
    QCOMPARE(t->select(), (QList<int>{2, 3}));
}

void TestTable::filterHidesRows()
{
    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    // Scores of 60 and over are in records 1 and 3. Their numbers run against the record order, so
    // the filtered list has to read 3, 1.
    fill(*t, {{u"10100004", u"甲", u"A1", u"01", 80},
              {u"10100003", u"乙", u"B1", u"01", 40},
              {u"10100002", u"丙", u"C1", u"01", 60},
              {u"10100001", u"丁", u"D1", u"01", -1}});
    t->setOrder(u"regno"_s);
    // The function decides; the text is only kept as a description for showing, so the two have to
    // be written to agree.
    t->setFilter([](const Row &r) { return r.num(u"p_sco1") >= 60; }, u"p_sco1>=60"_s);
    QVERIFY(t->hasFilter());
    QCOMPARE(t->filterDescription(), u"p_sco1>=60"_s);
    QCOMPARE(t->count(), 2);
    QCOMPARE(t->select(), (QList<int>{3, 1}));
    QCOMPARE(walk(*t), (QList<int>{3, 1}));
    QCOMPARE(walkBack(*t), (QList<int>{3, 1}));
    // A condition given to count() is applied on top of the filter and doesn't replace it.
    QCOMPARE(t->count([](const Row &r) { return r.str(u"p_name") == u"甲"_s; }), 1);
    QVERIFY(!t->go(2));
    // The key belongs to record 2, whose score of 40 the filter hides. The seek fails instead of
    // stopping on a hidden row.
    QVERIFY(!t->seek(u"10100003"_s));
    QVERIFY(t->seek(u"101000"_s)); // the first visible row beginning with it
    QCOMPARE(t->recno(), 3);
    t->clearFilter();
    QVERIFY(!t->hasFilter());
    QCOMPARE(t->count(), 4);
    QVERIFY(t->seek(u"101000"_s));
    // With the filter gone the same prefix finds record 4, whose number 10100001 is the lowest.
    QCOMPARE(t->recno(), 4);
}

void TestTable::deletedRowsInvisibleUntilPacked()
{
    const QString file = path(u"cand.dbf"_s);
    auto t = Table::create(file, candidates());
    fill(*t, {{u"10100001", u"甲", u"A1", u"01", 80},
              {u"10100002", u"乙", u"B1", u"01", 40},
              {u"10100003", u"丙", u"C1", u"01", 60},
              {u"10100004", u"丁", u"D1", u"01", -1}});
    t->go(2);
    t->deleteRow();
    QCOMPARE(t->recno(), 2); // stays until moved
    // Returns how many rows it marked: only record 4 has a score below 0.
    QCOMPARE(t->deleteWhere([](const Row &r) { return r.num(u"p_sco1") < 0; }), 1);
    QVERIFY(t->isDeleted(2) && t->isDeleted(4));
    // Deleting only sets the mark, so the records stay in place and keep their numbers until
    // pack().
    QCOMPARE(t->recordCount(), 4);

    // Run on the open table and later on the reopened file, so the marks are shown to work from
    // disk as well. It ends by taking the order off again, since the steps after it count on
    // record order.
    const auto check = [&](Table &table) {
        QCOMPARE(table.count(), 2);
        QCOMPARE(table.select(), (QList<int>{1, 3}));
        QCOMPARE(walk(table), (QList<int>{1, 3}));
        QCOMPARE(walkBack(table), (QList<int>{1, 3}));
        QVERIFY(!table.go(2));
        table.setOrder(u"regno"_s);
        QCOMPARE(walk(table), (QList<int>{1, 3}));
        QVERIFY(!table.seek(u"10100002"_s));
        QVERIFY(!table.seek(u"10100004"_s));
        QVERIFY(table.seek(u"10100003"_s));
        table.setOrder(QString());
    };
    check(*t);
    t->go(3);
    QVERIFY(t->next() == false); // from 3 past the deleted 4
    t->copyToDbf(path(u"copy.dbf"_s));
    auto copy = Table::open(path(u"copy.dbf"_s));
    // Copies leave deleted rows out, so the new table has two records and no gaps.
    QCOMPARE(copy->recordCount(), 2);
    t->copyToText(path(u"copy.txt"_s));
    QCOMPARE(fileBytes(path(u"copy.txt"_s)).count("\r\n"), 2);
    t.reset();

    auto again = Table::open(file, &candidates());
    QCOMPARE(again->recordCount(), 4);
    check(*again);
}

void TestTable::packRenumbersAndKeepsTags()
{
    const QString file = path(u"cand.dbf"_s);
    auto t = Table::create(file, candidates());
    fill(*t, {{u"10100005", u"戊", u"E1", u"01", 1},
              {u"10100004", u"丁", u"D1", u"01", 2},
              {u"10100003", u"丙", u"C1", u"01", 3},
              {u"10100002", u"乙", u"B1", u"01", 4},
              {u"10100001", u"甲", u"A1", u"01", 5}});
    // Marks scores 2 and 4, which are records 2 and 4. Records 1, 3 and 5 remain and become 1, 2
    // and 3.
    t->deleteWhere([](const Row &r) { return int(r.num(u"p_sco1")) % 2 == 0; });
    // Watches from here on, so the deletions before it don't count: the whole pack gives one
    // signal, not one for each row.
    QSignalSpy spy(t.get(), &Table::rowsChanged);
    t->pack();
    QCOMPARE(spy.count(), 1);
    QCOMPARE(t->recordCount(), 3);
    QCOMPARE(t->count(), 3);
    QCOMPARE(t->recno(), 1);
    QList<double> scores;
    for (int r = 1; r <= 3; ++r)
        scores.append(t->rowAt(r).num(u"p_sco1"));
    QCOMPARE(scores, (QList<double>{1, 3, 5}));
    t->setOrder(u"regno"_s);
    // The tags have to point at the new numbers. Score 5 has the lowest regno and now is record 3.
    QCOMPARE(walk(*t), (QList<int>{3, 2, 1}));
    for (const auto &[key, recno] :
         {std::pair{u"10100005"_s, 1}, std::pair{u"10100003"_s, 2}, std::pair{u"10100001"_s, 3}}) {
        QVERIFY(t->seek(key));
        QCOMPARE(t->recno(), recno);
    }
    QVERIFY(!t->seek(u"10100004"_s));
    t->setOrder(u"p_name"_s);
    QVERIFY(t->seek(u"丙"_s));
    // This name was on record 3 before the pack. A tag left as it was would lead to the wrong row.
    QCOMPARE(t->recno(), 2);
    // The packed file is what was kept, appends go on after it.
    t->appendBlank();
    t->setStr(u"regno", u"10100009"_s);
    t.reset();
    auto again = Table::open(file, &candidates());
    QCOMPARE(again->recordCount(), 4);
    QCOMPARE(again->rowAt(4).str(u"regno"), u"10100009"_s);
    QVERIFY(!again->isDeleted(1) && !again->isDeleted(2) && !again->isDeleted(3));
    // The row appended after the pack has to overwrite the old end mark and put a new one behind
    // itself.
    QCOMPARE(fileBytes(file).right(1), QByteArray("\x1a"));
}

void TestTable::failedPackChangesNothing()
{
    // The table lives in a folder of its own inside the temporary one, so that folder can be
    // renamed away while the table is open.
    QVERIFY(QDir(m_dir->path()).mkdir(u"data"_s));
    const QString file = path(u"data/cand.dbf"_s);
    auto t = Table::create(file, candidates());
    fill(*t, {{u"10100001", u"甲", u"A1", u"01", 1}, {u"10100002", u"乙", u"B1", u"01", 2}});
    t->go(1);
    t->deleteRow();
    // The folder goes away under the open table: no new file can be written beside it.
    QVERIFY(QDir(m_dir->path()).rename(u"data"_s, u"moved"_s));
    // pack() and zap() both write the file anew, so both are tried, one after the other, on the
    // same table. The second finds the table as the failed first one left it.
    for (const auto &job :
         {std::function<void()>([&] { t->pack(); }), std::function<void()>([&] { t->zap(); })}) {
        try {
            job();
            QFAIL("the table was rewritten without its folder");
        } catch (const Error &e) {
            QCOMPARE(e.code(), Error::WriteFailed);
            QCOMPARE(e.message(), u"無法寫入資料檔 %1：資料夾不存在"_s.arg(file));
        }
        // Rows, marks and tags in memory must still fit the old file: a table that had already
        // renumbered its rows would write later changes to the wrong places.
        QCOMPARE(t->recordCount(), 2);
        QVERIFY(t->isDeleted(1));
        t->setOrder(u"regno"_s);
        QVERIFY(t->seek(u"10100002"_s));
        QCOMPARE(t->select(), (QList<int>{2}));
    }
    // The folder gets its old name back, so the original file can be opened again and shown to be
    // as it was.
    QVERIFY(QDir(m_dir->path()).rename(u"moved"_s, u"data"_s));
    t.reset();
    auto again = Table::open(file);
    QCOMPARE(again->recordCount(), 2);
    QVERIFY(again->isDeleted(1));
}

void TestTable::changingKeysInsideSelectLoop()
{
    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    for (int i = 0; i < 300; ++i) {
        t->appendBlank();
        t->setStr(u"regno", u"1%1"_s.arg(i, 7, 10, QChar(u'0')));
    }
    t->setOrder(u"regno"_s);
    // The loop below runs over the list select() returned, which later key changes don't touch. A
    // loop with next() would follow each row to its new place: record 1 becomes 90000000, behind
    // all the others, and the step from there would find the end.
    QList<int> seen;
    // Every row moves to the end of the order as it is renumbered.
    for (int r : t->select()) {
        QVERIFY(t->go(r));
        seen.append(r);
        t->setStr(u"regno", u"9"_s + t->str(u"regno").mid(1));
    }
    QCOMPARE(seen.size(), 300);
    // The set drops repeats, so 300 in both checks means that each row came exactly once.
    QCOMPARE(QSet<int>(seen.begin(), seen.end()).size(), 300);
    QCOMPARE(t->count([](const Row &r) { return r.str(u"regno").startsWith(u'9'); }), 300);
    QVERIFY(t->top());
    QCOMPARE(t->str(u"regno"), u"90000000"_s);
}

void TestTable::tagsFollowKeyChanges()
{
    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    // Enough rows that the order spans several chunks, changed in a scattered sequence.
    const int n = 5000;
    for (int i = 0; i < n; ++i) {
        t->appendBlank();
        // 7919 has no factor in common with 5000, so the remainders run through all 5000 ids once
        // each in a scattered order: 0, 2919, 838 and so on.
        t->setStr(u"p_id", u"%1"_s.arg((i * 7919) % n, 6, 10, QChar(u'0')));
        t->setStr(u"p_kindno", u"%1"_s.arg(i % 7, 2, 10, QChar(u'0')));
    }
    // Every third row gets a new id that other rows may already have, so equal ids occur and the
    // trade and then the record number have to decide.
    for (int r = 1; r <= n; r += 3) {
        t->go(r);
        t->setStr(u"p_id", u"%1"_s.arg((r * 31) % n, 6, 10, QChar(u'0')));
    }
    for (int r = 2; r <= n; r += 5) {
        t->go(r);
        t->deleteRow();
    }
    t->setOrder(u"p_idkd"_s);
    const QList<int> rows = t->select();
    QList<int> expected;
    for (int r = 1; r <= n; ++r) {
        if (!t->isDeleted(r))
            expected.append(r);
    }
    // The order is worked out from the rows themselves: first the padded key, then the record
    // number among equal keys. The keys here are digits and blanks, so comparing them as text
    // gives the same order as comparing their bytes.
    std::sort(expected.begin(), expected.end(), [&](int a, int b) {
        const QString ka = t->rowAt(a).padded(u"p_id") + t->rowAt(a).padded(u"p_kindno");
        const QString kb = t->rowAt(b).padded(u"p_id") + t->rowAt(b).padded(u"p_kindno");
        return ka != kb ? ka < kb : a < b;
    });
    QCOMPARE(rows, expected);
    QCOMPARE(walkBack(*t), expected);
}

void TestTable::randomChangesKeepEveryOrder()
{
    // Random appends, key changes and deletes, some inside batches, some with the orders left
    // to be built afresh, checked against a plain model of the rows after every third step:
    // each order, backwards too, and the unique order.
    TableDef def;
    // Field x belongs to no tag, so a change of it must leave both orders as they are.
    def.fields = {{u"a"_s, 'C', 2, 0}, {u"x"_s, 'C', 3, 0}, {u"b"_s, 'N', 2, 0}};
    def.tags = {{u"ab"_s, {u"a"_s, u"b"_s}, false}, {u"a"_s, {u"a"_s}, true}};
    const QString file = path(u"random.dbf"_s);
    auto t = Table::create(file, def);
    // What the test believes a row to hold. Entry r - 1 of the model stands for record r; deleted
    // rows stay in the list so that the numbers keep matching.
    struct Rec
    {
        QString a;
        int b = -1; // blank until set
        bool deleted = false;
    };
    QList<Rec> model;
    // A fixed seed gives the same steps at each run, so a failure can be repeated.
    QRandomGenerator rng(115);
    // Builds the key as the ab tag should: the text padded to two bytes, then the number
    // right-aligned in two. "A" with 7 gives "A", two blanks and "7"; a blank number gives two
    // blanks, which sort before any number.
    const auto key = [&](int r) -> QString {
        const int b = model[r - 1].b;
        return Big5::pad(model[r - 1].a, 2) + (b < 0 ? u"  "_s : u"%1"_s.arg(b, 2));
    };
    const auto expected = [&](bool unique) {
        QList<int> rows;
        for (int r = 1; r <= model.size(); ++r) {
            if (!model[r - 1].deleted)
                rows.append(r);
        }
        // The rows go in by record number and the sort is stable, so rows with equal keys stay in
        // that order. The keys are compared as Big5 bytes, the form in which the file holds them,
        // not as Unicode text.
        std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) {
            const QByteArray kx = Big5::encode(unique ? Big5::pad(model[x - 1].a, 2) : key(x));
            const QByteArray ky = Big5::encode(unique ? Big5::pad(model[y - 1].a, 2) : key(y));
            return kx < ky;
        });
        if (unique) {
            QList<int> firsts;
            for (int r : rows) {
                // After the sort equal keys stand side by side, so looking at the last row kept is
                // enough to find the first row of each key.
                if (firsts.isEmpty() || model[firsts.last() - 1].a != model[r - 1].a)
                    firsts.append(r);
            }
            return firsts;
        }
        return rows;
    };
    // Chosen to be awkward as keys: a blank one, one that begins another, and Chinese ones of two
    // bytes beside ASCII. None is wider than the field, so the model needs no rule for cutting.
    const QStringList values = {u""_s, u"A"_s, u"B"_s, u"中"_s, u"AB"_s, u"文"_s};
    // Both work on the table, so they are declared after it and destroyed before it. An empty
    // pointer means the mode is off.
    std::unique_ptr<WriteBatch> batch;
    std::unique_ptr<TagsDeferred> deferred;
    // Enough steps that the orders outgrow one chunk of entries and split.
    for (int step = 0; step < 4000; ++step) {
        // Of ten values, 0 switches deferral or a batch on or off, 1 to 3 append, 4 to 6 change
        // the text, 7 and 8 the number, and 9 deletes. An empty model always gets an append.
        const int op = int(rng.bounded(10));
        if (op == 0 && rng.bounded(3) == 0) {
            deferred = deferred ? nullptr : std::make_unique<TagsDeferred>(*t);
        } else if (op == 0) {
            batch = batch ? nullptr : std::make_unique<WriteBatch>(*t);
        } else if (op <= 3 || model.isEmpty()) {
            t->appendBlank();
            model.append(Rec{});
            // About half of the new rows keep a blank text, so blank keys are common too.
            if (rng.bounded(2)) {
                model.last().a = values[int(rng.bounded(int(values.size())))];
                t->setStr(u"a", model.last().a);
            }
        } else {
            const int r = 1 + int(rng.bounded(int(model.size())));
            if (model[r - 1].deleted)
                continue;
            // Only the unique order may refuse a row that isn't deleted, since it hides all but
            // the first row of each key. In the ab order a refusal is a failure.
            QVERIFY(t->go(r) || t->order() == u"a"_s);
            if (t->recno() != r)
                continue; // hidden in the unique order
            if (op == 9) {
                t->deleteRow();
                model[r - 1].deleted = true;
            } else if (op <= 6) {
                model[r - 1].a = values[int(rng.bounded(int(values.size())))];
                t->setStr(u"a", model[r - 1].a);
                t->setStr(u"x", u"z"_s); // not a key field
            } else {
                model[r - 1].b = int(rng.bounded(100));
                t->setNum(u"b", model[r - 1].b);
            }
        }
        if (step % 10 == 0)
            t->setOrder(rng.bounded(2) ? u"ab"_s : u"a"_s);
        if (step % 3 != 0)
            continue;
        const bool unique = t->order() == u"a"_s;
        const QList<int> want = expected(unique);
        QCOMPARE(t->select(), want);
        // 51 is a multiple of 3, so these slower walks happen at steps that get this far.
        if (step % 51 == 0) {
            QCOMPARE(walk(*t), want);
            QCOMPARE(walkBack(*t), want);
            QCOMPARE(t->count(), want.size());
        }
    }
    // Deferral ends first while the batch may still be on, so the orders are checked once more
    // before the last writes.
    deferred.reset();
    QCOMPARE(t->select(), expected(t->order() == u"a"_s));
    // The batch has to end before the table closes, as it refers to it and may still hold back
    // writes.
    batch.reset();
    t.reset();
    auto again = Table::open(file, &def);
    again->setOrder(u"ab"_s);
    // The file alone has to give the model's rows and the ab order over them.
    QCOMPARE(again->select(), expected(false));
}

void TestTable::writeBatchDefersUntilPointerLeaves()
{
    const QString file = path(u"cand.dbf"_s);
    auto t = Table::create(file, candidates());
    fill(*t, {{u"10100001", u"甲", u"A1", u"01", 1}, {u"10100002", u"乙", u"B1", u"01", 2}});
    // Cuts record r out of the file, taking the header and record lengths from the header itself.
    // With this table they are 257 and 45, so record 2 begins at byte 302.
    const auto recordInFile = [&](int r) {
        const QByteArray b = fileBytes(file);
        const int h = int(le(b, 8, 2));
        const int len = int(le(b, 10, 2));
        return b.mid(h + (r - 1) * len, len);
    };
    {
        WriteBatch batch(*t);
        t->go(1);
        t->setStr(u"p_name", u"甲甲"_s);
        t->setNum(u"p_sco1", 9);
        // Both changes are only in memory as long as the pointer stays on the row. The next()
        // below is what brings them to the file.
        QVERIFY(!recordInFile(1).contains(Big5::encode(u"甲甲"_s)));
        t->next();
        QVERIFY(recordInFile(1).contains(Big5::encode(u"甲甲"_s)));
        t->setStr(u"p_name", u"乙乙"_s);
        t->appendBlank();
        // Appending moves the pointer as well, so the row left behind is written.
        QVERIFY(recordInFile(2).contains(Big5::encode(u"乙乙"_s)));
        t->setStr(u"regno", u"10100003"_s);
        // The count in the header still says 2 although a third row exists: within the batch it is
        // not brought up to date for the new row, and the end of the batch does that.
        QCOMPARE(le(fileBytes(file), 4, 4), 2u);
    }
    QCOMPARE(le(fileBytes(file), 4, 4), 3u);
    QVERIFY(recordInFile(3).startsWith(" 10100003"));
    {
        // Orders, seeks and counts inside a batch see the rows as they are now.
        WriteBatch batch(*t);
        t->setOrder(u"regno"_s);
        t->appendBlank();
        t->setStr(u"regno", u"10100000"_s);
        QCOMPARE(t->select().first(), 4);
        t->go(1);
        t->setStr(u"regno", u"10100009"_s);
        // The row under the pointer isn't in the file yet, but the seek has to find it by its new
        // key.
        QVERIFY(t->seek(u"10100009"_s));
        QCOMPARE(t->recno(), 1);
        t->setStr(u"regno", u"10100008"_s);
        // By regno: 10100000, 10100002, 10100003, then 10100008 in record 1. The 10100009 it had
        // for a moment must leave nothing behind.
        QCOMPARE(t->select(), (QList<int>{4, 2, 3, 1}));
        t->setOrder(u"p_idkd"_s);
        t->go(4);
        t->setStr(u"p_id", u"Z9"_s);
        // Changes a key and deletes the row in the same batch. The order has to end up with
        // neither the old nor the new key of record 4.
        t->deleteRow();
        QCOMPARE(t->count(), 3);
        QCOMPARE(t->select(), (QList<int>{3, 1, 2})); // row 3 has a blank p_id
    }
    t->setOrder(QString());
    QCOMPARE(fileBytes(file).right(1), QByteArray("\x1a"));
    // Without a batch every change is in the file at once.
    QVERIFY(t->go(3));
    t->setStr(u"p_name", u"丙"_s);
    QVERIFY(recordInFile(3).contains(Big5::encode(u"丙"_s)));
}

void TestTable::copies()
{
    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    fill(*t,
         {{u"10100002", u"王小明", u"A1", u"01", 72.5}, {u"10100001", u"李四", u"B1", u"02", -1}});
    t->go(1);
    t->setDate(u"p_bdate", QDate(2008, 3, 4));
    t->setLogical(u"ok", true);
    // Copies follow the order in use, so record 2 with its lower number comes first in both the
    // text and the tables below.
    t->setOrder(u"regno"_s);

    t->copyToText(path(u"out.txt"_s));
    // Fixed columns without separators, each as wide as its field. The date was never set and
    // gives eight blanks; the logical was never set either and is written as F.
    const QByteArray line1 =
        "10100001" + Big5::encode(u"李四      "_s) + "B1        02 -1.0" + "        F\r\n";
    const QByteArray line2 =
        "10100002" + Big5::encode(u"王小明    "_s) + "A1        01 72.5" + "20080304T\r\n";
    QCOMPARE(fileBytes(path(u"out.txt"_s)), line1 + line2);

    // A sidecar left by an older file of the same name would make readers take the Big5 copy
    // for another code page.
    for (const QString &cpg : {u"part.cpg"_s, u"made.CPG"_s}) {
        // One ending in small and one in capital letters, so the copy has to find the sidecar
        // however it is spelled.
        QFile f(path(cpg));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("UTF-8");
    }
    t->copyToDbf(path(u"part.dbf"_s), {u"P_NAME"_s, u"regno"_s});
    QVERIFY(!QFile::exists(path(u"part.cpg"_s)));
    auto part = Table::open(path(u"part.dbf"_s));
    QCOMPARE(part->fields().size(), 2);
    // The copy takes the fields in the order asked for, and the name comes from the table, not
    // from the spelling in the call.
    QCOMPARE(part->fields()[0].name, u"p_name"_s);
    QCOMPARE(part->recordCount(), 2);
    QCOMPARE(part->rowAt(1).str(u"p_name"), u"李四"_s);
    QCOMPARE(part->rowAt(2).str(u"regno"), u"10100002"_s);
    QCOMPARE(quint8(fileBytes(path(u"part.dbf"_s))[29]), quint8(0x78));
    QVERIFY_THROWS_EXCEPTION(Error, t->copyToDbf(path(u"bad.dbf"_s), {u"nosuch"_s}));
    // An unknown field is found before anything is written, so no half-made file stays behind.
    QVERIFY(!QFile::exists(path(u"bad.dbf"_s)));

    TableDef def;
    def.fields = {{u"name"_s, 'C', 4, 0}, {u"pass"_s, 'L', 1, 0}};
    // Called for each row copied; it fills the new record from the old row. The target has its own
    // fields, so values can be renamed or worked out on the way.
    t->copyToDbf(path(u"made.dbf"_s), def, [](const Row &src, RecordBytes &dst) {
        dst.setStr(u"name", src.str(u"p_name"));
        dst.setLogical(u"pass", src.num(u"p_sco1") >= 60);
    });
    QVERIFY(!QFile::exists(path(u"made.CPG"_s)));
    auto made = Table::open(path(u"made.dbf"_s));
    QCOMPARE(made->recordCount(), 2);
    QCOMPARE(made->rowAt(1).str(u"name"), u"李四"_s);
    // The new field has 4 bytes and the name needs 6, so the third character is cut off whole, as
    // with any other text.
    QCOMPARE(made->rowAt(2).str(u"name"), u"王小"_s);
    QCOMPARE(made->rowAt(1).logical(u"pass"), false);
    QCOMPARE(made->rowAt(2).logical(u"pass"), true);
}

void TestTable::zapEmpties()
{
    const QString file = path(u"cand.dbf"_s);
    auto t = Table::create(file, candidates());
    fill(*t, {{u"1", u"a", u"", u"", 0}, {u"2", u"b", u"", u"", 0}});
    t->zap();
    QCOMPARE(t->recordCount(), 0);
    QCOMPARE(t->count(), 0);
    QVERIFY(!t->top());
    t->setOrder(u"regno"_s);
    // The tags have to be emptied along with the rows, or this seek would lead to a record that is
    // gone.
    QVERIFY(!t->seek(u"1"_s));
    t->appendBlank();
    t->setStr(u"regno", u"3"_s);
    t.reset();
    auto again = Table::open(file);
    QCOMPARE(again->recordCount(), 1);
    // The table is read right after opening: the pointer already stands on the first row, without
    // a call of top().
    QCOMPARE(again->str(u"regno"), u"3"_s);
}

void TestTable::errorsNameTheFile()
{
    const QString missing = path(u"none.dbf"_s);
    try {
        Table::open(missing);
        QFAIL("opened a missing file");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Missing);
        QCOMPARE(e.message(), u"無法開啟資料檔 %1：檔案不存在"_s.arg(missing));
    }
    TableDef small;
    small.fields = {{u"regno"_s, 'C', 8, 0}, {u"p_name"_s, 'C', 10, 0}};
    // The table returned is let go at once, which closes it; only the file is wanted here.
    Table::create(path(u"small.dbf"_s), small);
    try {
        Table::open(path(u"small.dbf"_s), &candidates());
        QFAIL("opened a file that lacks fields");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Malformed);
        // All the missing fields are named in one message, so the user doesn't learn of them one
        // at a time.
        QCOMPARE(e.message(), u"資料檔 %1 缺少欄位：p_id、p_kindno、p_sco1、p_bdate、ok"_s.arg(
                                  path(u"small.dbf"_s)));
    }
    TableDef badTag = small;
    badTag.tags = {{u"kind"_s, {u"p_kindno"_s}, false}};
    try {
        Table::create(path(u"badtag.dbf"_s), badTag);
        QFAIL("created a table whose tag names a field it lacks");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::NoSuchField);
        QCOMPARE(e.message(), u"無法建立資料檔 %1：索引 kind 所需的欄位 p_kindno 不在欄位中"_s.arg(
                                  path(u"badtag.dbf"_s)));
    }
    // The tags are checked against the fields before the file is made, so a refused definition
    // leaves no file.
    QVERIFY(!QFile::exists(path(u"badtag.dbf"_s)));
    try {
        Table::create(path(u"nodir/x.dbf"_s), small);
        QFAIL("created a file in a missing folder");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::WriteFailed);
        QCOMPARE(e.message(), u"無法寫入檔案 %1：資料夾不存在"_s.arg(path(u"nodir/x.dbf"_s)));
    }
}

void TestTable::wholeFileOverAFolderIsTold_data()
{
    // The wording differs by job: a file being made is called a file, while the pack speaks of the
    // table's data file. The %1 stands for the path.
    QTest::addColumn<QString>("job");
    QTest::addColumn<QString>("message");
    QTest::newRow("new table") << u"create"_s << u"無法寫入檔案 %1：已有同名的資料夾"_s;
    QTest::newRow("text copy") << u"text"_s << u"無法寫入檔案 %1：已有同名的資料夾"_s;
    QTest::newRow("pack") << u"pack"_s << u"無法寫入資料檔 %1：已有同名的資料夾"_s;
    QTest::newRow("written row by row") << u"writer"_s << u"無法寫入檔案 %1：已有同名的資料夾"_s;
}

void TestTable::wholeFileOverAFolderIsTold()
{
    QFETCH(QString, job);
    QFETCH(QString, message);

    // A file written whole whose name a folder holds: the folder is named as the reason, not a
    // full disk, and the folder stays as it was.
    const QString target = path(u"cand.dbf"_s);
    std::unique_ptr<Table> t;
    if (job == u"create"_s || job == u"writer"_s) {
        QVERIFY(QDir(m_dir->path()).mkdir(u"cand.dbf"_s));
    } else {
        // For the pack the table itself has to be at the target path, as that is the file it
        // rewrites. For the text copy the table stands beside it.
        t = Table::create(job == u"pack"_s ? target : path(u"source.dbf"_s), candidates());
        fill(*t, {{u"10100001", u"甲", u"A1", u"01", 1}, {u"10100002", u"乙", u"B1", u"01", 2}});
        t->go(1);
        // Gives the pack a row to drop.
        t->deleteRow();
        if (job == u"pack"_s)
            QVERIFY(QFile::remove(target));
        // Made only after the table, since the name must be free while the table is created. For
        // the pack the table's own file is removed first and the folder takes its name.
        QVERIFY(QDir(m_dir->path()).mkdir(u"cand.dbf"_s));
    }
    try {
        if (job == u"create"_s)
            Table::create(target, candidates());
        else if (job == u"text"_s)
            t->copyToText(target);
        else if (job == u"writer"_s) {
            // All three steps stand inside the try, so the test holds whichever of them reports
            // the folder.
            DbfWriter out(target, candidates());
            out.appendRecord();
            out.commit();
        } else
            t->pack();
        QFAIL("a file was written over a folder");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::WriteFailed);
        QCOMPARE(e.message(), message.arg(QDir::toNativeSeparators(target)));
    }
    QVERIFY(QFileInfo(target).isDir());
    // Hidden files are included in the search, since a temporary file left after the failure might
    // not show otherwise.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).filter(u".tmp"_s),
             QStringList());
}

void TestTable::signals()
{
    auto t = Table::create(path(u"cand.dbf"_s), candidates());
    // The two signals are kept apart: rowsChanged for changes in which rows are shown or in what
    // order, rowChanged for the contents of one row, with its record number.
    QSignalSpy rows(t.get(), &Table::rowsChanged);
    QSignalSpy row(t.get(), &Table::rowChanged);
    t->appendBlank();
    QCOMPARE(rows.count(), 1);
    t->setStr(u"regno", u"1"_s);
    QCOMPARE(row.count(), 1);
    QCOMPARE(row.at(0).at(0).toInt(), 1);
    t->setStr(u"regno", u"1"_s); // no change, no signal
    QCOMPARE(row.count(), 1);
    t->setOrder(u"regno"_s);
    t->setFilter([](const Row &) { return true; });
    t->deleteRow();
    // One each for the append, the new order, the filter and the deletion. Setting the field added
    // none.
    QCOMPARE(rows.count(), 4);
}

void TestTable::failedWriteIsKeptUntilItSucceeds_data()
{
    // Change is what the disk refuses, room how far it gets, and retry the way the user goes on
    // afterwards.
    QTest::addColumn<QString>("change");
    QTest::addColumn<int>("room"); // bytes the disk takes of the change
    QTest::addColumn<QString>("retry");
    // 45 bytes, the deletion flag and the widths of the candidate fields. The rows below use it to
    // stop the write at a chosen point: 0, 22, 45 or 46 bytes in.
    const int record = 1 + 8 + 10 + 10 + 2 + 5 + 8 + 1;
    QTest::newRow("append, nothing written, same value again") << u"append"_s << 0 << u"same"_s;
    QTest::newRow("append, half a row, same value again") << u"append"_s << record / 2 << u"same"_s;
    // The record fits to its last byte, and the end mark after it is the first thing refused.
    QTest::newRow("append, row without its end mark, same value again")
        << u"append"_s << record << u"same"_s;
    // The record and its end mark are in the file, but the header still has the old count, so a
    // reopen must not show the row.
    QTest::newRow("append, row without the count, later append")
        << u"append"_s << record + 1 << u"append"_s;
    QTest::newRow("append, half a row, later append") << u"append"_s << record / 2 << u"append"_s;
    QTest::newRow("append, half a row, save") << u"append"_s << record / 2 << u"save"_s;
    QTest::newRow("edit, half a record, same value again") << u"edit"_s << 7 << u"same"_s;
    QTest::newRow("edit, nothing written, change of another row") << u"edit"_s << 0 << u"other"_s;
    QTest::newRow("delete, nothing written, same mark again") << u"delete"_s << 0 << u"same"_s;
    QTest::newRow("delete where, nothing written, save") << u"deleteWhere"_s << 0 << u"save"_s;
}

// A refused write has to be reported, must not be forgotten, and must leave a file that can be
// opened. The test makes one change on a disk that runs full, looks at memory and file, then gives
// the disk room and goes on as a user would, after which both have to agree.
void TestTable::failedWriteIsKeptUntilItSucceeds()
{
    QFETCH(QString, change);
    QFETCH(int, room);
    QFETCH(QString, retry);
    const QString file = path(u"cand.dbf"_s);
    auto t = Table::create(file, candidates());
    fill(*t, {{u"10100001", u"甲", u"A1", u"01", 1}, {u"10100002", u"乙", u"B1", u"01", 2}});
    t->setOrder(u"regno"_s);
    // Taken before the disk is swapped, so it is also what the file holds before the change.
    const QStringList before = everyRow(*t);
    // Shared with the table, so the test can change the room while the table goes on using the
    // same writer. At first it takes everything.
    auto disk = std::make_shared<FillingDisk>();
    t->setDiskWriter(disk);

    // The change the disk refuses: the user is told, and the row stays as the user made it.
    try {
        if (change == u"append"_s) {
            // As an import adds a row: filled in, then written when the batch ends.
            WriteBatch batch(*t);
            t->appendBlank();
            t->setStr(u"regno", u"10100003"_s);
            t->setStr(u"p_name", u"丙"_s);
            t->setNum(u"p_sco1", 55);
            t->setDate(u"p_bdate", QDate(2008, 3, 4));
            // Set last, so the steps above meet no refusal. The writes come when the batch goes
            // out of scope, and the error is thrown from there.
            disk->room = room;
        } else if (change == u"edit"_s) {
            disk->room = room;
            QVERIFY(t->seek(u"10100001"_s));
            t->setStr(u"p_name", u"甲甲"_s);
        } else if (change == u"delete"_s) {
            QVERIFY(t->seek(u"10100002"_s));
            disk->room = room;
            t->deleteRow();
        } else {
            // Both rows have trade 01, so two marks are refused by this one call.
            disk->room = room;
            t->deleteWhere([](const Row &r) { return r.str(u"p_kindno") == u"01"_s; });
        }
        QFAIL("a write the disk refused was taken as done");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::WriteFailed);
        QCOMPARE(e.message(), u"無法寫入資料檔 %1：磁碟已滿，剛才的變更尚未存入檔案"_s.arg(
                                  QDir::toNativeSeparators(file)));
    }
    QVERIFY(t->hasUnsavedRows());
    // The change is seen in memory even though the disk refused it, so nothing the user typed is
    // lost.
    const QStringList seen = everyRow(*t);
    QVERIFY(seen != before);
    if (change == u"append"_s) {
        // A restart now finds the rows that were written, and no half row.
        QCOMPARE(rowsOnDisk(file), before);
    }

    // The disk has room again; the way the user goes on writes what was refused.
    disk->room = -1;
    // Sets what is already there. Normally that is no change, but with a refused write outstanding
    // it has to try again instead of stopping because the value is equal.
    if (retry == u"same"_s) {
        if (change == u"delete"_s)
            t->deleteRow();
        else
            t->setStr(u"p_name", t->str(u"p_name"));
    } else if (retry == u"append"_s) {
        t->appendBlank();
        t->setStr(u"regno", u"10100004"_s);
    } else if (retry == u"other"_s) {
        // A change to another row has to take the refused row along, not only write its own.
        QVERIFY(t->seek(u"10100002"_s));
        t->setStr(u"p_name", u"乙乙"_s);
    } else {
        t->save();
    }
    QVERIFY(!t->hasUnsavedRows());
    // Whatever way was taken, the file now holds exactly the rows in memory, deletion marks
    // included.
    QCOMPARE(rowsOnDisk(file), everyRow(*t));
    QCOMPARE(fileBytes(file).right(1), QByteArray("\x1a"));
    // These two ways add no change of their own, so the rows have to be just as they were after
    // the refusal. The others append or edit a row and can't be compared.
    if (retry == u"same"_s || retry == u"save"_s)
        QCOMPARE(everyRow(*t), seen);
}

void TestTable::failedBatchWriteIsTakenUpByTheNextRun()
{
    // An import: each candidate a new row, filled in under a batch; the disk fills up in the
    // middle of the third.
    const QString file = path(u"cand.dbf"_s);
    auto t = Table::create(file, candidates());
    // A row from before the import, so the candidates become records 2 to 6.
    fill(*t, {{u"10100001", u"甲", u"A1", u"01", 1}});
    auto disk = std::make_shared<FillingDisk>();
    t->setDiskWriter(disk);
    // 45 bytes again. The room set below comes to 2 * 53 + 15 = 121, so two new rows get through
    // and the third stops after a third of its record.
    const int record = 1 + 8 + 10 + 10 + 2 + 5 + 8 + 1;
    const QList<Cand> school = {{u"20200001", u"王一", u"A100000001", u"02", 60},
                                {u"20200002", u"王二", u"A100000002", u"02", 61},
                                {u"20200003", u"王三", u"A100000003", u"03", 62},
                                {u"20200004", u"王四", u"A100000004", u"03", 63},
                                {u"20200005", u"王五", u"A100000005", u"04", 64}};
    // The import looks candidates up by id and trade, so this order has to be active before it
    // runs.
    t->setOrder(u"p_idkd"_s);
    // One run of the import: a row for each candidate not there yet, its fields set again
    // where it is.
    const auto importRun = [&] {
        int added = 0;
        // Lives until the function returns or an error leaves it, and the writes still held back
        // are tried at that point.
        WriteBatch batch(*t);
        for (const Cand &c : school) {
            const QString id = QString::fromUtf16(c.id);
            // The ids fill their 10 bytes, so with the trade behind them they make a whole key
            // without padding. The seek also finds rows added earlier in the same batch.
            if (!t->seek(id + QString::fromUtf16(c.kind))) {
                t->appendBlank();
                ++added;
            }
            // Done for found rows too: setting the same values again is harmless where they are
            // stored, and it takes up the write that was refused before.
            t->setStr(u"regno", QString::fromUtf16(c.regno));
            t->setStr(u"p_name", QString::fromUtf16(c.name));
            t->setStr(u"p_id", id);
            t->setStr(u"p_kindno", QString::fromUtf16(c.kind));
            t->setNum(u"p_sco1", c.sco1);
        }
        return added;
    };
    // Each new row is written with the end mark after it, then the count in the header.
    disk->room = 2 * (record + 1 + 7) + record / 3;
    // The error leaves the import while the batch is still open, and the batch ends on a disk that
    // is still full. The same text is expected then as a warning; QtTest fails the test if it
    // doesn't come.
    QTest::ignoreMessage(QtWarningMsg,
                         qPrintable(u"無法寫入資料檔 %1：磁碟已滿，剛才的變更尚未存入檔案"_s.arg(
                             QDir::toNativeSeparators(file))));
    try {
        importRun();
        QFAIL("an import onto a full disk was taken as done");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::WriteFailed);
    }
    // A restart now finds whole rows only, each as it was filled in.
    QStringList onDisk = rowsOnDisk(file);
    // The file may hold fewer rows than memory, but those it has must be the first ones and
    // complete.
    QCOMPARE(onDisk, everyRow(*t).mid(0, onDisk.size()));
    QVERIFY(onDisk.size() < t->recordCount());

    // The second run, with room on the disk: what was refused is written as well, and a
    // restart finds every candidate with all its fields.
    disk->room = -1;
    QCOMPARE(importRun(), 5 - (t->recordCount() - 1));
    // One row from before and five candidates: the second run found the rows of the first and
    // added none twice.
    QCOMPARE(t->recordCount(), 6);
    QCOMPARE(rowsOnDisk(file), everyRow(*t));
    const auto again = Table::open(file, &candidates());
    // Record 2 is the first candidate, so the list index is the record number less 2.
    for (int r = 2; r <= 6; ++r) {
        const Cand &c = school[r - 2];
        QCOMPARE(again->rowAt(r).str(u"regno"), QString::fromUtf16(c.regno));
        QCOMPARE(again->rowAt(r).str(u"p_kindno"), QString::fromUtf16(c.kind));
        QCOMPARE(again->rowAt(r).num(u"p_sco1"), c.sco1);
    }
}

// Runs the tests without a GUI application, so no display is needed. The moc include below it is
// required because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTable)
#include "tst_table.moc"
