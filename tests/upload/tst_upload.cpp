/*
 * Runs generate() on candidate records inside a TestApp and checks what it leaves in the data
 * folder: the outputs up01 and up02, as DBF or text, and the work tables up001 and up002. A test
 * fills the code tables, adds candidates, sets the Boxes, calls generate() and then compares
 * fields, raw bytes, row counts and message texts. onlyRow() and subset() reduce a written file to
 * the fields a data row names. The failure tests run generate() twice, so that the second run
 * meets files from the first. Every test builds its own TestApp, so none depends on the files of
 * another.
 */
#include "common/settings.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "tests/support/testapp.h"
#include "tests/upload/uploadfixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using namespace dorvane;
using namespace dorvane::testing;

using Fields = QMap<QString, QString>;
// Lets addColumn and QFETCH carry a Candidate inside a QVariant. The macro has to stand outside
// any namespace, hence the qualified name. Fields needs no such line, because Qt registers a QMap
// of known types by itself.
Q_DECLARE_METATYPE(dorvane::testing::Candidate)

namespace {

// Every field of the written file's only row as its text shows, blanks on either side gone.
Fields onlyRow(const QString &path)
{
    // No row, or more than one, gives an empty map, which subset() then turns into "<no such
    // field>" for every field a test asks about. top() comes before the loop because padded()
    // reads the row the table stands on.
    auto t = Database::openFile(path);
    Fields out;
    if (t->count() != 1 || !t->top())
        return out;
    for (const FieldDef &f : t->fields())
        out.insert(f.name, t->padded(f.name).trimmed());
    return out;
}

// The fields the expectation names, as the file has them.
Fields subset(const Fields &all, const Fields &wanted)
{
    // The result has exactly the keys of the expectation, so a data row with an empty Fields{}
    // compares nothing for that file. A field the file lacks gets a marker text; an empty string
    // there would pass for a field that is present and blank.
    Fields out;
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        out.insert(it.key(), all.value(it.key(), u"<no such field>"_s));
    return out;
}

QString dataPath(TestApp &app, const QString &name)
{
    return app.path(u"data/"_s + name);
}

// A folder nobody may add a file to: read-only for a user, and immutable for root, whom
// permissions do not stop. False when this file system allows neither.
bool makeUnwritable(const QString &dir, bool on)
{
    // The execute bits stay on in both states, since without them the files already in the folder
    // could not be opened for the later comparisons. Switching off sets the owner's rights alone,
    // because setPermissions replaces the whole set and does not add to it.
    QFile::setPermissions(dir, on ? QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup |
                                        QFile::ExeGroup
                                  : QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // Root passes permission checks, so the immutable attribute has to do the work there. It is
    // set through a descriptor on the folder itself.
    if (::geteuid() == 0) {
        const int fd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY);
        if (fd >= 0) {
            // The current flags are read first and one bit is changed, so the folder's other
            // attributes survive. A file system without such flags fails the first ioctl, and the
            // folder is left as it was.
            int flags = 0;
            if (::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0) {
                flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
                ::ioctl(fd, FS_IOC_SETFLAGS, &flags);
            }
            ::close(fd);
        }
    }
    // Undoing reports true without a test, since the callers need an answer when they switch the
    // lock on and at no other time.
    if (!on)
        return true;
    // Creating a file is what counts, so it is tried here, whatever the calls above returned. If
    // it works, the probe is removed again and false tells the caller that the folder still takes
    // files.
    QFile probe(QDir(dir).filePath(u"probe.tmp"_s));
    if (probe.open(QIODevice::WriteOnly)) {
        probe.close();
        probe.remove();
        return false;
    }
    return true;
}

} // namespace

// QTest runs the private slots in turn. A slot whose name ends in _data fills the table for the
// slot of the same name without that ending, which then runs once per row.
class TestUpload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The first row spells out every field, 21 for up01 and 44 for up02. Later rows change a few
    // members of a Candidate and name just the fields that this change should move, leaving the
    // rest to the first row.
    void fieldsOfEachCandidate_data()
    {
        QTest::addColumn<Candidate>("candidate");
        QTest::addColumn<int>("year");
        QTest::addColumn<QString>("written");
        QTest::addColumn<Fields>("up01");
        QTest::addColumn<Fields>("up02");

        // licno and areano are what make a candidate numbered. Their last six digits reach the
        // file: 123000017 becomes crditno 000017, and 12000045 becomes zoneno 000045.
        Candidate full;
        full.licno = u"123000017"_s;
        full.areano = u"12000045"_s;
        // Dates are written as seven digits without separators, so 115/09/01 becomes 1150901. up01
        // and up02 agree in their first 17 fields, up to wrexdt.
        QTest::newRow("full test, 72, passed, numbered")
            << full << 115 << u"115/09/01"_s
            << Fields{{u"examkind"_s, u"3"_s},     {u"opcd"_s, u"AB12"_s},
                      {u"yr"_s, u"115"_s},         {u"stp"_s, u"2"_s},
                      {u"prf"_s, u"12300"_s},      {u"egr"_s, u"3"_s},
                      {u"dstng"_s, u""_s},         {u"aeno"_s, u"1050001"_s},
                      {u"examreg"_s, u""_s},       {u"idno"_s, u"A123456789"_s},
                      {u"sex"_s, u"1"_s},          {u"name"_s, u"王小明"_s},
                      {u"birdte"_s, u"0980506"_s}, {u"edu"_s, u"32"_s},
                      {u"edusts"_s, u"3"_s},       {u"weakid"_s, u""_s},
                      {u"wrexdt"_s, u"1150901"_s}, {u"apmark"_s, u""_s},
                      {u"unitno"_s, u""_s},        {u"needhelp"_s, u""_s},
                      {u"enname"_s, u""_s}}
            << Fields{{u"examkind"_s, u"3"_s},     {u"opcd"_s, u"AB12"_s},
                      {u"yr"_s, u"115"_s},         {u"stp"_s, u"2"_s},
                      {u"prf"_s, u"12300"_s},      {u"egr"_s, u"3"_s},
                      {u"dstng"_s, u""_s},         {u"aeno"_s, u"1050001"_s},
                      {u"examreg"_s, u""_s},       {u"idno"_s, u"A123456789"_s},
                      {u"sex"_s, u"1"_s},          {u"name"_s, u"王小明"_s},
                      {u"birdte"_s, u"0980506"_s}, {u"edu"_s, u"32"_s},
                      {u"edusts"_s, u"3"_s},       {u"weakid"_s, u""_s},
                      {u"wrexdt"_s, u"1150901"_s}, {u"apmark"_s, u""_s},
                      {u"opexdt"_s, u"1150915"_s}, {u"wrsc"_s, u"72.0"_s},
                      {u"wrpass"_s, u"1"_s},       {u"opsc"_s, u""_s},
                      {u"opsc2"_s, u""_s},         {u"opitems"_s, u""_s},
                      {u"oppass"_s, u"1"_s},       {u"crditno"_s, u"000017"_s},
                      {u"zoneno"_s, u"000045"_s},  {u"viliddate"_s, u"1151001"_s},
                      {u"czip"_s, u"100"_s},       {u"cadr"_s, u"臺北市中正區重慶南路一段122號"_s},
                      {u"fzip"_s, u"100"_s},       {u"fadr"_s, u"臺北市中正區重慶南路一段122號"_s},
                      {u"otel"_s, u""_s},          {u"htel"_s, u""_s},
                      {u"techdyn"_s, u"1"_s},      {u"issu"_s, u""_s},
                      {u"senioryn"_s, u""_s},      {u"unitno"_s, u""_s},
                      {u"mtel"_s, u""_s},          {u"needhelp"_s, u""_s},
                      {u"email"_s, u""_s},         {u"excap1"_s, u""_s},
                      {u"excap2"_s, u""_s},        {u"enname"_s, u""_s}};

        // Copied from the numbered candidate, so viliddate is filled; with p012 at 2 it is
        // 1151015, the date for exempt candidates, where the row above has 1151001. A sco2 of 0
        // gives oppass 0 here, not the question mark it gives without the exemption.
        Candidate exempt = full;
        exempt.regno = u"1050002"_s;
        exempt.p012 = 2;
        exempt.sco2 = 0;
        QTest::newRow("practical exempt, numbered")
            << exempt << 115 << u"115/09/01"_s << Fields{{u"dstng"_s, u"B"_s}}
            << Fields{{u"dstng"_s, u"B"_s},          {u"wrpass"_s, u"1"_s},
                      {u"oppass"_s, u"0"_s},         {u"techdyn"_s, u"1"_s},
                      {u"crditno"_s, u"000017"_s},   {u"zoneno"_s, u"000045"_s},
                      {u"viliddate"_s, u"1151015"_s}};

        // Without licno, the number fields and viliddate stay blank although the Boxes hold an
        // effective date. techdyn goes with the number and not with the result: 2 here, but 1 for
        // the numbered candidate with sco2 3 in the text file test.
        Candidate notEntered;
        notEntered.sco2 = 0;
        QTest::newRow("practical result not entered, not numbered")
            << notEntered << 115 << u"115/09/01"_s << Fields{{u"dstng"_s, u""_s}}
            << Fields{{u"oppass"_s, u"?"_s},
                      {u"techdyn"_s, u"2"_s},
                      {u"crditno"_s, u""_s},
                      {u"zoneno"_s, u""_s},
                      {u"viliddate"_s, u""_s}};

        // 60 is the lowest passing score. This row and the next stand on either side of the limit:
        // 60.0 gives wrpass 1 and 59.5 gives 2, so rounding to a whole number before comparing
        // would be caught.
        Candidate sixty;
        sixty.sco1 = 60;
        QTest::newRow("written 60 passes") << sixty << 115 << u"115/09/01"_s << Fields{}
                                           << Fields{{u"wrsc"_s, u"60.0"_s}, {u"wrpass"_s, u"1"_s}};
        Candidate below;
        below.sco1 = 59.5;
        below.sco2 = 2;
        QTest::newRow("written 59.5 fails, practical failed")
            << below << 115 << u"115/09/01"_s << Fields{}
            << Fields{{u"wrsc"_s, u"59.5"_s}, {u"wrpass"_s, u"2"_s}, {u"oppass"_s, u"2"_s}};
        // Absence is coded differently in the two scores: -1 for the written one and 3 for the
        // practical one. Both come out as 3 in the pass fields, while wrsc keeps the -1.0.
        Candidate absent;
        absent.sco1 = -1;
        absent.sco2 = 3;
        QTest::newRow("absent from both")
            << absent << 115 << u"115/09/01"_s << Fields{}
            << Fields{{u"wrsc"_s, u"-1.0"_s}, {u"wrpass"_s, u"3"_s}, {u"oppass"_s, u"3"_s}};

        // With p012 at 3 a written score of 0 is no failure: wrpass is 0, where an unexempted
        // score under 60 gives 2. The practical result is judged as usual.
        Candidate writtenExempt;
        writtenExempt.regno = u"2050001"_s;
        writtenExempt.p012 = 3;
        writtenExempt.sco1 = 0;
        QTest::newRow("written exempt")
            << writtenExempt << 115 << u"115/09/01"_s << Fields{{u"dstng"_s, u"A"_s}}
            << Fields{{u"dstng"_s, u"A"_s}, {u"wrpass"_s, u"0"_s}, {u"oppass"_s, u"1"_s}};

        // p012 at 4 clears both parts, so both pass fields are 0. The validity date is 1151015,
        // the same as for an exemption from the practical part alone.
        Candidate bothExempt = full;
        bothExempt.regno = u"3050001"_s;
        bothExempt.p012 = 4;
        bothExempt.sco1 = 0;
        bothExempt.sco2 = 0;
        QTest::newRow("exempt from both, numbered")
            << bothExempt << 115 << u"115/09/01"_s << Fields{{u"dstng"_s, u"C"_s}}
            << Fields{{u"dstng"_s, u"C"_s},
                      {u"wrpass"_s, u"0"_s},
                      {u"oppass"_s, u"0"_s},
                      {u"viliddate"_s, u"1151015"_s}};

        // yr is taken from the year setting and not from the test date: 95 gives 095 while the
        // date gives 0920101. Both are filled with zeros to a three-digit year.
        QTest::newRow("year 95, test date 92/01/01")
            << Candidate{} << 95 << u"92/01/01"_s
            << Fields{{u"yr"_s, u"095"_s}, {u"wrexdt"_s, u"0920101"_s}}
            << Fields{{u"yr"_s, u"095"_s}, {u"wrexdt"_s, u"0920101"_s}};
        // Month and day typed with one digit are widened to two, so 115/9/1 gives the same 1150901
        // as 115/09/01.
        QTest::newRow("year 115, test date 115/9/1")
            << Candidate{} << 115 << u"115/9/1"_s
            << Fields{{u"yr"_s, u"115"_s}, {u"wrexdt"_s, u"1150901"_s}}
            << Fields{{u"yr"_s, u"115"_s}, {u"wrexdt"_s, u"1150901"_s}};

        // apmark is Y in up01 alone; the field of the same name in up02 stays blank for the same
        // candidate.
        Candidate practicalClass;
        practicalClass.cor = u"D"_s;
        QTest::newRow("division D")
            << practicalClass << 115 << u"115/09/01"_s << Fields{{u"apmark"_s, u"Y"_s}}
            << Fields{{u"apmark"_s, u""_s}};
        // The stored value 4 has to be treated like D, while B in the row after it gets no mark.
        Candidate oldDivision;
        oldDivision.cor = u"4"_s;
        QTest::newRow("division stored as 4")
            << oldDivision << 115 << u"115/09/01"_s << Fields{{u"apmark"_s, u"Y"_s}} << Fields{};
        Candidate evening;
        evening.cor = u"B"_s;
        QTest::newRow("division B")
            << evening << 115 << u"115/09/01"_s << Fields{{u"apmark"_s, u""_s}} << Fields{};

        // A code that is not found is shown by question marks, as many as the proper value has
        // characters: five for prf, one for egr and two for edu.
        Candidate unknown;
        unknown.kind = u"77"_s;
        unknown.school = u"99"_s;
        QTest::newRow("trade and school missing")
            << unknown << 115 << u"115/09/01"_s
            << Fields{{u"prf"_s, u"?????"_s}, {u"egr"_s, u"?"_s}, {u"edu"_s, u"??"_s}}
            << Fields{{u"prf"_s, u"?????"_s}, {u"egr"_s, u"?"_s}, {u"edu"_s, u"??"_s}};
        // These codes lead to other entries of the code tables than the default candidate's do, so
        // prf 17200, egr 4 and edu 31 can come from a real lookup and not from a constant.
        Candidate single;
        single.kind = u"06"_s;
        single.school = u"13"_s;
        QTest::newRow("single-level trade")
            << single << 115 << u"115/09/01"_s
            << Fields{{u"prf"_s, u"17200"_s}, {u"egr"_s, u"4"_s}, {u"edu"_s, u"31"_s}} << Fields{};

        // An invalid QDate is written as the digit 0, whereas a status without a value leaves its
        // field blank.
        Candidate noStatus;
        noStatus.spc = std::nullopt;
        noStatus.born = QDate();
        QTest::newRow("status and birth date blank")
            << noStatus << 115 << u"115/09/01"_s
            << Fields{{u"weakid"_s, u""_s}, {u"birdte"_s, u"0"_s}} << Fields{};
        Candidate status5;
        status5.spc = 5;
        QTest::newRow("status 5") << status5 << 115 << u"115/09/01"_s
                                  << Fields{{u"weakid"_s, u"5"_s}} << Fields{{u"weakid"_s, u"5"_s}};
        // sex is read from the first digit of the national ID: B2... gives 2, and A1... in the
        // first row gives 1.
        Candidate status;
        status.spc = 2;
        status.id = u"B223456782"_s;
        QTest::newRow("status 2, second sex digit")
            << status << 115 << u"115/09/01"_s
            << Fields{{u"weakid"_s, u"2"_s}, {u"sex"_s, u"2"_s}, {u"idno"_s, u"B223456782"_s}}
            << Fields{};
        // A missing written score leaves wrsc blank yet still gives wrpass 2, unlike -1, which
        // gives 3. A missing practical result gives the same question mark as 0.
        Candidate noScore;
        noScore.sco1 = std::nullopt;
        noScore.sco2 = std::nullopt;
        QTest::newRow("no scores at all")
            << noScore << 115 << u"115/09/01"_s << Fields{}
            << Fields{{u"wrsc"_s, u""_s}, {u"wrpass"_s, u"2"_s}, {u"oppass"_s, u"?"_s}};
    }
    // Makes both files for one candidate and compares the fields that the data row names, then
    // checks that up001 and up002 hold the same row in full.
    void fieldsOfEachCandidate()
    {
        QFETCH(Candidate, candidate);
        QFETCH(int, year);
        QFETCH(QString, written);
        QFETCH(Fields, up01);
        QFETCH(Fields, up02);

        TestApp app;
        addCodes(app.db());
        addCandidate(app.db(), candidate);
        app.settings().gvaryear = year;
        // Whatever the check finds, the files are made.
        app.desktop.setDefaultChoice(u"仍要產生"_s);
        Boxes boxes;
        boxes.written = written;
        QVERIFY(generate(app, boxes));
        QCOMPARE(app.desktop.messageTexts(), (QStringList{u"已在..\\data\\中產生[up01.DBF]"_s,
                                                          u"已在..\\data\\中產生[up02.DBF]"_s}));

        const Fields first = onlyRow(dataPath(app, u"up01.dbf"_s));
        const Fields second = onlyRow(dataPath(app, u"up02.dbf"_s));
        // The file's side is cut down to the expected keys before comparing, so a failure points
        // at a named field and not at the 44 of a whole up02 row.
        QCOMPARE(subset(first, up01), up01);
        QCOMPARE(subset(second, up02), up02);
        // The work tables hold the same rows.
        QCOMPARE(onlyRow(dataPath(app, u"up001.dbf"_s)), first);
        QCOMPARE(onlyRow(dataPath(app, u"up002.dbf"_s)), second);
        VERIFY_DESKTOP(app.desktop);
    }

    // Reads the DBF header by hand, because opening the file with the program's own reader would
    // not show a layout error that reader and writer share.
    void tablesInTheAuthoritysLayout()
    {
        TestApp app;
        addCodes(app.db());
        // The candidates are added as 1050001, 1050003, 1050002. The files must list them by
        // number, so copying them in the order they were stored would fail below.
        Candidate a;
        a.licno = u"123000017"_s;
        a.areano = u"12000045"_s;
        // A name as long as the candidate table holds: five Chinese characters.
        a.name = u"歐陽范姜娜"_s;
        Candidate b;
        b.regno = u"1050003"_s;
        b.name = u"陳大文"_s;
        Candidate c;
        c.regno = u"1050002"_s;
        c.name = u"林美玲"_s;
        for (const Candidate &x : {a, b, c})
            addCandidate(app.db(), x);
        // A filter another screen left on the candidates hides none of them here.
        app.db().open(u"studata1"_s)->setFilter([](const Row &r) {
            // Left in force, this filter would pass one candidate of three, and the record count
            // of 3 below would not be reached.
            return r.str(u"p_name") == u"陳大文"_s;
        });
        QVERIFY(generate(app, Boxes{}));
        VERIFY_DESKTOP(app.desktop);

        // The record length includes the deletion flag, the one byte that starts every dBASE
        // record, so the field widths of up01 add up to 239 and those of up02 to 880.
        const struct
        {
            QString file;
            int fields;
            int recordLength;
        } files[] = {{u"up01.dbf"_s, 21, 240}, {u"up02.dbf"_s, 44, 881}};
        for (const auto &f : files) {
            const QByteArray bytes = bytesOf(dataPath(app, f.file));
            // The header bytes read below go up to index 29, and QByteArray::at() must not be
            // called past the end. The check also names the file if it is missing or cut short.
            QVERIFY2(bytes.size() > 32, qPrintable(f.file));
            QCOMPARE(quint8(bytes.at(0)), quint8(0x03));  // dBASE III
            QCOMPARE(quint8(bytes.at(29)), quint8(0x78)); // code page 950
            // The header numbers are little-endian. The record count is a four-byte number of
            // which two bytes are read, enough for three records.
            const int records = quint8(bytes.at(4)) | quint8(bytes.at(5)) << 8;
            const int headerLength = quint8(bytes.at(8)) | quint8(bytes.at(9)) << 8;
            // The cast to quint8 matters where char is signed: the low byte of 240 is 0xF0 and
            // would otherwise be widened to a negative number.
            const int recordLength = quint8(bytes.at(10)) | quint8(bytes.at(11)) << 8;
            QCOMPARE(records, 3);
            QCOMPARE(recordLength, f.recordLength);
            // 32 bytes of file header, 32 for each field descriptor and one terminator: 705 for
            // the 21 fields of up01 and 1441 for the 44 of up02.
            QCOMPARE(headerLength, 32 + 32 * f.fields + 1);
            // Header, three records and the end mark 0x1A, with nothing between or after them: 705
            // + 720 + 1 = 1426 bytes for up01, and 1441 + 2643 + 1 = 4085 for up02.
            QCOMPARE(bytes.size(), headerLength + 3 * recordLength + 1);
            QCOMPARE(bytes.back(), char(0x1A));

            auto t = Database::openFile(dataPath(app, f.file));
            QStringList order;
            for (int recno : t->select())
                order << t->rowAt(recno).str(u"aeno") + u' ' + t->rowAt(recno).str(u"name");
            QCOMPARE(order, (QStringList{u"1050001 歐陽范姜娜"_s, u"1050002 林美玲"_s,
                                         u"1050003 陳大文"_s}));
        }
        // The output is the work table, byte for byte.
        QCOMPARE(bytesOf(dataPath(app, u"up01.dbf"_s)), bytesOf(dataPath(app, u"up001.dbf"_s)));
        QCOMPARE(bytesOf(dataPath(app, u"up02.dbf"_s)), bytesOf(dataPath(app, u"up002.dbf"_s)));
    }

    // Compares the text form whole, which fixes the field order, the quoting, the line ends and
    // the encoding in one go. The two candidates are chosen to differ in nearly every rule the
    // format has.
    void textFilesLineByLine()
    {
        TestApp app;
        addCodes(app.db());
        Candidate a;
        a.licno = u"123000017"_s;
        a.areano = u"12000045"_s;
        a.address = u"臺北市中正區\"許功蓋\"路1號"_s; // 許 and 功 end in the byte of a backslash
        a.sco1 = -1;
        a.sco2 = 3;
        Candidate b;
        b.regno = u"1050002"_s;
        b.name = u"陳大文"_s;
        b.id = u"B223456782"_s;
        b.sco1 = std::nullopt;
        b.sco2 = 0;
        // The year counts from 1911, so 2008 is written as 097 and the whole date as 0971231.
        b.born = QDate(2008, 12, 31);
        b.cor = u"D"_s;
        b.spc = std::nullopt;
        addCandidate(app.db(), a);
        addCandidate(app.db(), b);
        // The second candidate has no scores, so the check raises its question. This answer lets
        // the files be made all the same.
        app.desktop.setDefaultChoice(u"仍要產生"_s);
        Boxes boxes;
        boxes.text = true;
        boxes.exemptEffective.clear(); // nobody here carries it
        QVERIFY(generate(app, boxes));
        QCOMPARE(app.desktop.messageTexts(), (QStringList{u"已在..\\data\\中產生[up01.TXT]"_s,
                                                          u"已在..\\data\\中產生[up02.TXT]"_s}));

        // The first 17 fields, the same in both files, are kept as one piece per candidate. Dates
        // and codes are quoted like any other text.
        const QString head1 =
            uR"("3","AB12","115","2","12300","3","","1050001","","A123456789","1","王小明","0980506","32","3","","1150901")"_s;
        const QString head2 =
            uR"("3","AB12","115","2","12300","3","","1050002","","B223456782","2","陳大文","0971231","32","3","","1150901")"_s;
        // A quotation mark inside a value is doubled, so "許功蓋" in the address stands between pairs
        // of marks and the field still ends at the right place.
        const QString address = uR"("臺北市中正區""許功蓋""路1號")"_s;
        const QString up01 =
            head1 + uR"(,"","","","")"_s + u"\r\n"_s + head2 + uR"(,"Y","","","")"_s + u"\r\n"_s;
        // Numbers stand without quotes, and a blank one leaves nothing between its commas: the
        // first candidate has -1.0 for wrsc, the second an empty place. Blank text is written as
        // two quotation marks. Every line ends in CR LF, the last one too.
        const QString up02 =
            head1 + uR"(,"","1150915",-1.0,"3",,,"","3","000017","000045","1151001","100",)"_s +
            address + uR"(,"100",)"_s + address + uR"(,"","","1","","","","","","","","","")"_s +
            u"\r\n"_s + head2 +
            uR"(,"","1150915",,"2",,,"","?","","","","100","臺北市中正區重慶南路一段122號","100","臺北市中正區重慶南路一段122號","","","2","","","","","","","","","")"_s +
            u"\r\n"_s;
        // Decoded text is compared first, so a difference can be read in the test output. The
        // comparison of bytes after it also catches an encoding that decodes to the same text by
        // another route.
        QCOMPARE(Big5::decode(bytesOf(dataPath(app, u"up01.txt"_s))), up01);
        QCOMPARE(bytesOf(dataPath(app, u"up01.txt"_s)), Big5::encode(up01));
        QCOMPARE(bytesOf(dataPath(app, u"up02.txt"_s)), Big5::encode(up02));
        // No DBF output beside them; the work tables are filled as ever.
        QVERIFY(!QFileInfo::exists(dataPath(app, u"up01.dbf"_s)));
        QCOMPARE(Database::openFile(dataPath(app, u"up002.dbf"_s))->count(), 2);
        VERIFY_DESKTOP(app.desktop);
    }

    // Clears the date boxes and looks at the raw field contents. The other tests trim their values
    // and would not see what follows the zero.
    void emptyDatesAreAZeroAndBlanks()
    {
        TestApp app;
        addCodes(app.db());
        Candidate a;
        // The candidate has to be numbered, because without licno viliddate is left blank and
        // never gets the zero tested here.
        a.licno = u"123000017"_s;
        a.areano = u"12000045"_s;
        addCandidate(app.db(), a);
        app.desktop.setDefaultChoice(u"仍要產生"_s);
        Boxes boxes;
        boxes.written.clear();
        boxes.practical.clear();
        boxes.effective.clear();
        QVERIFY(generate(app, boxes));
        auto t = Database::openFile(dataPath(app, u"up02.dbf"_s));
        QVERIFY(t->top());
        // The field is seven wide: the digit 0 at the left and six blanks. The birth date, which
        // comes from the candidate and not from a box, keeps its value.
        QCOMPARE(t->padded(u"wrexdt"), u"0      "_s);
        QCOMPARE(t->padded(u"opexdt"), u"0      "_s);
        QCOMPARE(t->padded(u"viliddate"), u"0      "_s);
        QCOMPARE(t->padded(u"birdte"), u"0980506"_s);
        VERIFY_DESKTOP(app.desktop);
    }

    // A table whose file is not ticked is expected to end with no rows, not with those of an
    // earlier run.
    void ticksDecideTheFiles_data()
    {
        QTest::addColumn<bool>("up01");
        QTest::addColumn<bool>("up02");
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<int>("up001Rows");
        QTest::addColumn<int>("up002Rows");
        QTest::newRow("both") << true << true
                              << QStringList{u"已在..\\data\\中產生[up01.DBF]"_s,
                                             u"已在..\\data\\中產生[up02.DBF]"_s}
                              << 2 << 2;
        QTest::newRow("registration only")
            << true << false << QStringList{u"已在..\\data\\中產生[up01.DBF]"_s} << 2 << 0;
        QTest::newRow("results only")
            << false << true << QStringList{u"已在..\\data\\中產生[up02.DBF]"_s} << 0 << 2;
    }
    void ticksDecideTheFiles()
    {
        QFETCH(bool, up01);
        QFETCH(bool, up02);
        QFETCH(QStringList, messages);
        QFETCH(int, up001Rows);
        QFETCH(int, up002Rows);
        TestApp app;
        addCodes(app.db());
        addCandidate(app.db(), Candidate{});
        Candidate b;
        b.regno = u"1050002"_s;
        addCandidate(app.db(), b);
        // The last run left both work tables full.
        for (const QString &name : {u"up001"_s, u"up002"_s}) {
            // Five blank rows are put in each work table, so a run that failed to clear them would
            // end with 5 or 7 rows, not the expected 0 or 2. The handle goes out of scope at the
            // end of each turn, before generate() needs the table.
            auto t = app.db().openExclusive(name);
            for (int i = 0; i < 5; ++i)
                t->appendBlank();
        }
        Boxes boxes;
        boxes.up01 = up01;
        boxes.up02 = up02;
        QVERIFY(generate(app, boxes));
        QCOMPARE(app.desktop.messageTexts(), messages);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Information);
        QCOMPARE(app.desktop.lastMessage().title, u"訊息視窗"_s);
        QCOMPARE(Database::openFile(dataPath(app, u"up001.dbf"_s))->count(), up001Rows);
        QCOMPARE(Database::openFile(dataPath(app, u"up002.dbf"_s))->count(), up002Rows);
        QCOMPARE(QFileInfo::exists(dataPath(app, u"up01.dbf"_s)), up01);
        QCOMPARE(QFileInfo::exists(dataPath(app, u"up02.dbf"_s)), up02);
        // The work tables open again through the database with what was written.
        QCOMPARE(app.db().open(u"up001"_s)->count(), up001Rows);
        VERIFY_DESKTOP(app.desktop);
    }

    // With nothing ticked, generate() still returns true but asks nothing, reports nothing and
    // does not even create the work tables.
    void neitherTickedWritesNothing()
    {
        TestApp app;
        addCodes(app.db());
        addCandidate(app.db(), Candidate{});
        Boxes boxes;
        boxes.up01 = boxes.up02 = false;
        QVERIFY(generate(app, boxes));
        QVERIFY(app.desktop.messages.isEmpty());
        QVERIFY(app.desktop.choices.isEmpty());
        // The second pattern and the Hidden flag take in names that begin with a dot, so a
        // forgotten temporary file would be found as well.
        const QStringList written =
            QDir(app.path(u"data"_s))
                .entryList({u"up0*"_s, u".up0*"_s}, QDir::Files | QDir::Hidden);
        QCOMPARE(written, QStringList{});
        VERIFY_DESKTOP(app.desktop);
    }

    // In a read-only folder the work table up001.dbf is the first file to fail, in text mode too.
    // With a folder in the way, the work table can be written and the output itself is the file
    // named in the message.
    void aFileThatCannotBeWrittenLeavesTheOldOne_data()
    {
        QTest::addColumn<bool>("readOnly"); // else the output's name is taken by a folder
        QTest::addColumn<bool>("text");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("read-only data folder")
            << true << false << u"up001.dbf"_s << u"無法建立檔案"_s;
        QTest::newRow("read-only data folder, text")
            << true << true << u"up001.dbf"_s << u"無法建立檔案"_s;
        QTest::newRow("up01.dbf is a folder")
            << false << false << u"up01.dbf"_s << u"已有同名的資料夾"_s;
        QTest::newRow("up01.txt is a folder")
            << false << true << u"up01.txt"_s << u"已有同名的資料夾"_s;
    }
    void aFileThatCannotBeWrittenLeavesTheOldOne()
    {
        QFETCH(bool, readOnly);
        QFETCH(bool, text);
        QFETCH(QString, file);
        QFETCH(QString, why);
        TestApp app;
        addCodes(app.db());
        addCandidate(app.db(), Candidate{});
        Boxes boxes;
        // Both files are ticked in the read-only case, and one message is still expected, so the
        // run has to stop at the first failure.
        boxes.up02 = readOnly;
        boxes.text = text;
        // Last run's files.
        QVERIFY(generate(app, boxes));
        app.closeModeless();
        // The first run's messages are dropped, so the count of one below belongs to the second
        // run alone.
        app.desktop.clearRecords();
        const QString old = dataPath(app, text ? u"up01.txt"_s : u"up01.dbf"_s);
        const QByteArray before = bytesOf(old);
        QVERIFY(!before.isEmpty());
        const QByteArray workBefore = bytesOf(dataPath(app, u"up001.dbf"_s));

        // One more candidate makes the second run's content differ from the first. Otherwise,
        // equal bytes would not show that the old file was left alone.
        Candidate b;
        b.regno = u"1050002"_s;
        addCandidate(app.db(), b);
        const QString dataDir = app.path(u"data"_s);
        if (readOnly) {
            if (!makeUnwritable(dataDir, true)) {
                // Locking may have changed the permissions even though the probe could still be
                // written, so they are put back before the test is skipped.
                makeUnwritable(dataDir, false);
                QSKIP("this file system lets every file be made");
            }
        } else {
            // Last run's output has to go before a folder can take its name. The second half
            // accepts a file that was not there to begin with.
            QVERIFY(QFile::remove(dataPath(app, file)) || !QFileInfo::exists(dataPath(app, file)));
            QVERIFY(QDir().mkpath(dataPath(app, file)));
        }
        generate(app, boxes);
        // The lock is lifted before the first comparison. A failing QCOMPARE leaves the function
        // at once, and a folder still locked could not be cleared away afterwards.
        if (readOnly)
            makeUnwritable(dataDir, false);

        QCOMPARE(app.desktop.messages.size(), 1);
        QCOMPARE(app.desktop.lastMessage().icon, MsgIcon::Critical);
        QCOMPARE(app.desktop.lastMessage().text, u"無法寫入檔案 "_s +
                                                     QDir::toNativeSeparators(dataPath(app, file)) +
                                                     u"："_s + why);
        // In the folder case the test itself removed the old output, so there is nothing to
        // compare it with.
        if (readOnly) {
            QCOMPARE(bytesOf(old), before);
            QCOMPARE(bytesOf(dataPath(app, u"up001.dbf"_s)), workBefore);
        }
        // Nothing half-written is left behind.
        QCOMPARE(QDir(dataDir).entryList({u".*.tmp"_s}, QDir::Files | QDir::Hidden), QStringList{});
    }

    // An output that is open elsewhere in the program has to stop the run with a message naming
    // the table, and must keep its bytes.
    void aTableInUseIsNotWrittenUnder()
    {
        TestApp app;
        addCodes(app.db());
        addCandidate(app.db(), Candidate{});
        // Somebody has the output open, as the command window may.
        QVERIFY(generate(app, Boxes{}));
        app.closeModeless();
        app.desktop.clearRecords();
        const QByteArray before = bytesOf(dataPath(app, u"up01.dbf"_s));
        // The handle has to live until after generate(), since it is what keeps up01 in use.
        // Reading its count at the end shows that it still works.
        auto held = app.db().open(u"up01"_s);
        generate(app, Boxes{});
        QCOMPARE(app.desktop.messageTexts(),
                 QStringList{u"資料表 up01 仍由其他畫面使用中，請先關閉該畫面。"_s});
        QCOMPARE(bytesOf(dataPath(app, u"up01.dbf"_s)), before);
        QCOMPARE(held->count(), 1);
    }
};

// The class with Q_OBJECT is defined in this .cpp, so its moc code is included after it. Without
// that line the program would not link.
QTEST_MAIN(TestUpload)
#include "tst_upload.moc"
