#include "data/big5.h"
#include "data/database.h"
#include "data/error.h"
#include "data/schema.h"
#include "data/table.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// Field list as a reader without any definition sees it in the file.
QStringList fieldsOf(const QString &path)
{
    std::unique_ptr<Table> t = Table::open(path);
    QStringList out;
    for (const FieldDef &f : t->fields()) {
        out << f.name.toLower() + u' ' + QChar::fromLatin1(f.type) + QString::number(f.width) +
                   u'.' + QString::number(f.decimals);
    }
    return out;
}

QStringList expectedFields(const TableDef &def)
{
    QStringList out;
    for (const FieldDef &f : def.fields) {
        out << f.name + u' ' + QChar::fromLatin1(f.type) + QString::number(f.width) + u'.' +
                   QString::number(f.decimals);
    }
    return out;
}

int recordLengthInHeader(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray h = f.read(12);
    return quint8(h.at(10)) | (quint8(h.at(11)) << 8);
}

QString lockedMessage(const QString &dir)
{
    return u"資料夾 "_s + QDir::toNativeSeparators(dir) +
           u" 已由另一個程式使用中，請先關閉另一個程式。"_s;
}

} // namespace

class TestSchemaDatabase : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void freshFolderHasEveryTable();
    void candidateTableLayout();
    void uploadLayoutsHaveTheirRecordLengths();
    void ordersOfTheCandidateAndRoomTables();
    void halfMadeFolderGetsOnlyWhatIsMissing();
    void secondDatabaseOnTheFolderIsRefused();
    void anotherProcessIsRefused();
    void lockFileThatCannotBeMadeIsToldInChinese();
    void oneSharedObjectPerTable();
    void exclusiveOpening();
    void freeTables();
    void closeRefusesWhileHeld();
    void postalAreaTemplateFitsTheTable();
};

void TestSchemaDatabase::freshFolderHasEveryTable()
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(u"app/data"_s); // neither folder exists yet
    Database db(dir);
    QVERIFY(QFileInfo(dir).isDir());

    QStringList made;
    for (const TableDef &def : schema()) {
        const QString path = dir + u'/' + def.name + u".dbf"_s;
        if (!def.inDatabase) {
            // Free tables come from outside or are made by the screen that needs them.
            QVERIFY2(!QFile::exists(path), qPrintable(def.name));
            continue;
        }
        made << def.name;
        QVERIFY2(QFile::exists(path), qPrintable(def.name));
        QCOMPARE(fieldsOf(path), expectedFields(def));
        std::shared_ptr<Table> t = db.open(def.name);
        QCOMPARE(t->recordCount(), 0);
        QStringList tagNames;
        for (const TagDef &tag : def.tags)
            tagNames << tag.name;
        for (const QString &tag : tagNames)
            QVERIFY2(t->tags().contains(tag, Qt::CaseInsensitive),
                     qPrintable(def.name + u'.' + tag));
    }
    QCOMPARE(made, (QStringList{u"studata1"_s, u"schno"_s, u"kind"_s, u"deptno"_s, u"zip"_s,
                                u"claord"_s, u"claord1"_s, u"sit"_s, u"sitlab"_s, u"anslab"_s,
                                u"temp"_s, u"homepage"_s, u"pass"_s}));
    // The work tables of single screens are opened exclusively by those screens.
    for (const QString &name : {u"sit"_s, u"sitlab"_s, u"anslab"_s, u"temp"_s, u"homepage"_s,
                                u"pass"_s, u"command"_s, u"reglab"_s, u"rsco"_s})
        QVERIFY2(findTableDef(name)->exclusive, qPrintable(name));
    QVERIFY(!findTableDef(u"studata1"_s)->exclusive);
}

void TestSchemaDatabase::candidateTableLayout()
{
    const TableDef *def = findTableDef(u"STUDATA1"_s);
    QVERIFY(def);
    // The whole-table exports write the fields in this order.
    QCOMPARE(expectedFields(*def),
             (QStringList{
                 u"regno C8.0"_s,    u"p_name C10.0"_s,     u"p_id C10.0"_s,   u"p_bdate D8.0"_s,
                 u"p_zip C5.0"_s,    u"p_add C80.0"_s,      u"p_tel C12.0"_s,  u"p_schno C2.0"_s,
                 u"p_deptno C3.0"_s, u"p_deptname C16.0"_s, u"p_grade N1.0"_s, u"p_class C2.0"_s,
                 u"p_cor C1.0"_s,    u"senior N1.0"_s,      u"spc N1.0"_s,     u"p_kindno C2.0"_s,
                 u"p_012 N1.0"_s,    u"mark C1.0"_s,        u"memo C2.0"_s,    u"no C4.0"_s,
                 u"clano C4.0"_s,    u"setno N2.0"_s,       u"clano1 C4.0"_s,  u"setno1 N2.0"_s,
                 u"p_sco1 N5.1"_s,   u"p_sco2 N1.0"_s,      u"p_sco N1.0"_s,   u"p_licno C9.0"_s,
                 u"p_areano C8.0"_s, u"p_end C2.0"_s,       u"p_no C8.0"_s}));
    // The import file of a school has the same columns; temp takes them in.
    QCOMPARE(expectedFields(*findTableDef(u"temp"_s)), expectedFields(*def));

    // Widths that the screens cut texts to.
    auto width = [](const QString &table, const QString &field) {
        for (const FieldDef &f : findTableDef(table)->fields) {
            if (f.name == field)
                return f.width;
        }
        return -1;
    };
    QCOMPARE(width(u"deptno"_s, u"dp_name"_s), 16);
    QCOMPARE(width(u"kind"_s, u"k_5"_s), 5);
    QCOMPARE(width(u"command"_s, u"fld"_s), 254);
    QVERIFY(width(u"sit"_s, u"n50"_s) >= Big5::width(u"0010001 王大明明明  臺北市立"_s));
    QVERIFY(width(u"anslab"_s, u"kindname9"_s) >= 18);
    QCOMPARE(width(u"anslab"_s, u"kindname10"_s), -1);
    // The export words fit their web columns.
    QVERIFY(width(u"homepage"_s, u"p_sco"_s) >= Big5::width(u"尚未評定"_s));
    QVERIFY(width(u"homepage"_s, u"p_sco2"_s) >= Big5::width(u"尚未測驗"_s));
    QVERIFY(width(u"homepage"_s, u"p_sco1"_s) >= Big5::width(u"免學科"_s));
    // The yearly card files share one definition, also for three-digit years.
    QCOMPARE(findTableDef(u"card95"_s), findTableDef(u"card115"_s));
    QVERIFY(findTableDef(u"card95"_s));
    QVERIFY(!findTableDef(u"card"_s + u"x"_s));
    QVERIFY(!findTableDef(u"nosuchtable"_s));
}

void TestSchemaDatabase::uploadLayoutsHaveTheirRecordLengths()
{
    QTemporaryDir tmp;
    Database db(tmp.path());
    // The authority's formats count the deletion flag in the record.
    db.open(u"up001"_s);
    db.open(u"up002"_s);
    QCOMPARE(findTableDef(u"up001"_s)->fields.size(), 21);
    QCOMPARE(findTableDef(u"up002"_s)->fields.size(), 44);
    QCOMPARE(recordLengthInHeader(db.pathOf(u"up001"_s)), 240);
    QCOMPARE(recordLengthInHeader(db.pathOf(u"up002"_s)), 881);
}

void TestSchemaDatabase::ordersOfTheCandidateAndRoomTables()
{
    QTemporaryDir tmp;
    Database db(tmp.path());
    auto stu = db.open(u"studata1"_s);
    const QList<QStringList> rows = {
        {u"0020002"_s, u"02"_s, u"02"_s}, {u"0010001"_s, u"02"_s, u"01"_s},
        {u"0020001"_s, u"01"_s, u"02"_s}, {u"1010001"_s, u"02"_s, u"01"_s},
        {u"0010002"_s, u"01"_s, u"01"_s},
    };
    for (const QStringList &r : rows) {
        stu->appendBlank();
        stu->setStr(u"regno", r[0]);
        stu->setStr(u"p_schno", r[1]);
        stu->setStr(u"p_kindno", r[2]);
    }
    // Lists go school by school, trade by trade, then by admission number.
    stu->setOrder(u"excelprn"_s);
    QStringList seen;
    for (bool ok = stu->top(); ok; ok = stu->next())
        seen << stu->str(u"regno");
    QCOMPARE(seen,
             (QStringList{u"0010002"_s, u"0020001"_s, u"0010001"_s, u"1010001"_s, u"0020002"_s}));

    // One row per room in uniq, however many ranges the room has.
    auto rooms = db.open(u"claord"_s);
    for (const QString &room : {u"1001"_s, u"1002"_s, u"1001"_s, u"1101"_s, u"1002"_s}) {
        rooms->appendBlank();
        rooms->setStr(u"clano", room);
    }
    rooms->setOrder(u"uniq"_s);
    QCOMPARE(rooms->count(), 3);
    rooms->setOrder(u"clano"_s);
    QCOMPARE(rooms->count(), 5);
}

void TestSchemaDatabase::halfMadeFolderGetsOnlyWhatIsMissing()
{
    QTemporaryDir tmp;
    const QString dir = tmp.path();
    {
        Database db(dir);
        auto schools = db.open(u"schno"_s);
        schools->appendBlank();
        schools->setStr(u"no", u"01"_s);
        schools->setStr(u"name", u"臺北市立大安高工"_s);
        schools->appendBlank();
        schools->setStr(u"no", u"02"_s);
        schools->setStr(u"name", u"私立開南高商"_s);
    }
    QVERIFY(QFile::remove(dir + u"/kind.dbf"_s));
    QVERIFY(QFile::remove(dir + u"/claord1.dbf"_s));
    const QByteArray schnoBefore = [&] {
        QFile f(dir + u"/schno.dbf"_s);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    Database db(dir);
    QVERIFY(QFile::exists(dir + u"/kind.dbf"_s));
    QVERIFY(QFile::exists(dir + u"/claord1.dbf"_s));
    QCOMPARE(db.open(u"kind"_s)->recordCount(), 0);
    QCOMPARE(fieldsOf(dir + u"/claord1.dbf"_s), expectedFields(*findTableDef(u"claord1"_s)));
    QFile f(dir + u"/schno.dbf"_s);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QCOMPARE(f.readAll(), schnoBefore);
    auto schools = db.open(u"schno"_s);
    QCOMPARE(schools->count(), 2);
    schools->setOrder(u"name"_s);
    QVERIFY(schools->seek(u"私立"_s));
    QCOMPARE(schools->str(u"no"), u"02"_s);
}

void TestSchemaDatabase::secondDatabaseOnTheFolderIsRefused()
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(u"data"_s);
    {
        Database first(dir);
        try {
            Database second(dir);
            QFAIL("a second database on the same folder was allowed");
        } catch (const Error &e) {
            QCOMPARE(e.code(), Error::Locked);
            QCOMPARE(e.message(), lockedMessage(dir));
        }
        // The refused one took nothing away from the first.
        QCOMPARE(first.open(u"studata1"_s)->recordCount(), 0);
    }
    Database again(dir); // the lock went with the first one
    QCOMPARE(again.dataDir(), QDir(dir).absolutePath());
}

void TestSchemaDatabase::lockFileThatCannotBeMadeIsToldInChinese()
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(u"data"_s);
    QVERIFY(QDir().mkpath(dir + u"/dorvane.lck"_s));
    try {
        Database db(dir);
        QFAIL("a data folder without its lock file was opened");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::WriteFailed);
        QCOMPARE(e.message(), u"無法在資料夾 "_s + QDir::toNativeSeparators(dir) +
                                  u" 建立鎖定檔：已有同名的資料夾"_s);
    }
    QVERIFY(!QFile::exists(dir + u"/studata1.dbf"_s));

    // A folder that is not there is said so in Chinese, not in the system's own words.
    const QString missing = tmp.filePath(u"none"_s);
    try {
        DataFolderLock lock(missing);
        QFAIL("a missing folder was locked");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::WriteFailed);
        QCOMPARE(e.message(), u"無法在資料夾 "_s + QDir::toNativeSeparators(missing) +
                                  u" 建立鎖定檔：資料夾不存在"_s);
    }
}

void TestSchemaDatabase::anotherProcessIsRefused()
{
    QTemporaryDir tmp;
    const QString dir = tmp.filePath(u"data"_s);
    const QString self = QCoreApplication::applicationFilePath();

    // This process holds the folder: the other one is told.
    {
        Database db(dir);
        QProcess other;
        other.start(self, {u"--hold-data-folder"_s, dir});
        other.closeWriteChannel(); // were it let in, it would let go at once
        QVERIFY(other.waitForFinished(30000));
        QCOMPARE(other.exitCode(), 3);
        QCOMPARE(QString::fromUtf8(other.readAllStandardOutput()).trimmed(), lockedMessage(dir));
    }

    // The other process holds it: this one is told, until that process is gone, even killed.
    QProcess holder;
    holder.start(self, {u"--hold-data-folder"_s, dir});
    QVERIFY(holder.waitForReadyRead(30000));
    QCOMPARE(QString::fromUtf8(holder.readLine()).trimmed(), u"held"_s);
    try {
        Database db(dir);
        QFAIL("the folder held by another process was opened");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Locked);
        QCOMPARE(e.message(), lockedMessage(dir));
    }
    holder.kill();
    QVERIFY(holder.waitForFinished(30000));
    Database db(dir);
    QVERIFY(QFile::exists(dir + u"/studata1.dbf"_s));
}

void TestSchemaDatabase::oneSharedObjectPerTable()
{
    QTemporaryDir tmp;
    Database db(tmp.path());
    auto a = db.open(u"studata1"_s);
    auto b = db.open(u" STUDATA1 "_s);
    QCOMPARE(a.get(), b.get());
    // One current row, order and filter for every screen.
    a->appendBlank();
    a->setStr(u"regno", u"0010001"_s);
    a->setOrder(u"regno"_s);
    QCOMPARE(b->order(), u"regno"_s);
    QCOMPARE(b->str(u"regno"), u"0010001"_s);
    QCOMPARE(db.pathOf(u"StuData1"_s), tmp.path() + u"/studata1.dbf"_s);

    // An outside file is a separate object, not the shared one.
    std::unique_ptr<Table> copy = Database::openFile(db.pathOf(u"studata1"_s));
    QVERIFY(copy.get() != a.get());
    QCOMPARE(copy->recordCount(), 1);
    try {
        Database::openFile(tmp.filePath(u"nothere.dbf"_s));
        QFAIL("a missing file was opened");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Missing);
        QCOMPARE(e.message(), u"找不到檔案 "_s +
                                  QDir::toNativeSeparators(tmp.filePath(u"nothere.dbf"_s)) +
                                  u"。"_s);
    }
}

void TestSchemaDatabase::exclusiveOpening()
{
    QTemporaryDir tmp;
    Database db(tmp.path());
    const QString sharedRefusal =
        u"資料表 sit 正由其他畫面使用中，無法獨占開啟，請先關閉該畫面。"_s;
    const QString exclusiveRefusal = u"資料表 sit 正由其他畫面獨占使用中，請先關閉該畫面。"_s;

    auto expectInUse = [](const std::function<void()> &f, const QString &message) {
        try {
            f();
        } catch (const Error &e) {
            QCOMPARE(e.code(), Error::InUse);
            QCOMPARE(e.message(), message);
            return;
        }
        QFAIL("opening was allowed");
    };

    {
        auto shared = db.open(u"sit"_s);
        QVERIFY(db.isInUse(u"sit"_s));
        expectInUse([&] { db.openExclusive(u"SIT"_s); }, sharedRefusal);
    }
    QVERIFY(!db.isInUse(u"sit"_s));

    const Table *sameObject = nullptr;
    {
        auto ex = db.openExclusive(u"sit"_s);
        ex->appendBlank();
        ex->setStr(u"clano", u"1001"_s);
        auto copyOfHandle = ex; // copies of the exclusive pointer keep it exclusive
        ex.reset();
        expectInUse([&] { db.open(u"sit"_s); }, exclusiveRefusal);
        expectInUse([&] { db.openExclusive(u"sit"_s); }, sharedRefusal);
        // Other tables are not affected.
        QVERIFY(db.open(u"sitlab"_s));
        sameObject = copyOfHandle.get();
    }
    // Free again, and the same object with the row the exclusive user wrote.
    auto shared = db.open(u"sit"_s);
    QCOMPARE(shared.get(), sameObject);
    QCOMPARE(shared->count(), 1);
    shared.reset();
    QVERIFY(db.openExclusive(u"sit"_s));
}

void TestSchemaDatabase::freeTables()
{
    QTemporaryDir tmp;
    Database db(tmp.path());
    const QString paidPath = tmp.path() + u"/paid.dbf"_s;
    try {
        db.open(u"paid"_s);
        QFAIL("a missing fee file was opened");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Missing);
        QCOMPARE(e.message(), u"找不到資料表 "_s + QDir::toNativeSeparators(paidPath) +
                                  u"，請先將這個檔案放進資料夾 "_s +
                                  QDir::toNativeSeparators(tmp.path()) + u"。"_s);
    }
    QVERIFY(!QFile::exists(paidPath)); // nothing made up in its place

    // A fee file from the web registration carries one column pair per trade.
    TableDef paid{
        u"paid"_s, {{u"schno"_s, 'C', 2, 0}, {u"c01"_s, 'N', 1, 0}, {u"n01"_s, 'C', 32, 0}}, {}};
    Table::create(tmp.path() + u"/PAID.DBF"_s, paid); // as copied from a Windows machine
    auto fee = db.open(u"paid"_s);
    QVERIFY(fee->hasField(u"n01"));
    QCOMPARE(db.pathOf(u"paid"_s), tmp.path() + u"/PAID.DBF"_s);

    // A free table the program writes itself is made when first needed.
    QVERIFY(!db.exists(u"command"_s));
    auto command = db.openExclusive(u"command"_s);
    QVERIFY(db.exists(u"command"_s));
    QCOMPARE(command->field(u"fld").width, 254);

    // Any other name is a free table file of the folder.
    try {
        db.open(u"data1"_s);
        QFAIL("a missing free table was opened");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::Missing);
    }
    TableDef any{u"data1"_s, {{u"regno"_s, 'C', 8, 0}}, {}};
    Table::create(tmp.path() + u"/data1.dbf"_s, any);
    QCOMPARE(db.open(u"data1"_s)->fields().size(), 1);
}

void TestSchemaDatabase::closeRefusesWhileHeld()
{
    QTemporaryDir tmp;
    Database db(tmp.path());
    auto held = db.open(u"zip"_s);
    auto other = db.open(u"kind"_s);
    other.reset();
    try {
        db.close(u"zip"_s);
        QFAIL("close forgot a table still in use");
    } catch (const Error &e) {
        QCOMPARE(e.code(), Error::InUse);
        QCOMPARE(e.message(), u"資料表 zip 仍由其他畫面使用中，請先關閉該畫面。"_s);
    }
    // closeAll lets go of what nobody holds and names what is still held.
    QCOMPARE(db.closeAll(), QStringList{u"zip"_s});
    QCOMPARE(db.open(u"zip"_s).get(), held.get()); // still the shared one
    held.reset();

    // A file replaced from outside is read afresh after close.
    db.close(u"zip"_s);
    {
        std::unique_ptr<Table> t = Table::create(db.pathOf(u"zip"_s), *findTableDef(u"zip"_s));
        t->appendBlank();
        t->setStr(u"zip_no", u"100"_s);
        t->setStr(u"zip_name", u"臺北市中正區"_s);
    }
    auto fresh = db.open(u"zip"_s);
    QCOMPARE(fresh->count(), 1);
    fresh->setOrder(u"zip_no"_s);
    QVERIFY(fresh->seek(u"100"_s));
    fresh.reset();
    QCOMPARE(db.closeAll(), QStringList());
}

void TestSchemaDatabase::postalAreaTemplateFitsTheTable()
{
    QFile file(QStringLiteral(DORVANE_TEST_DATA) + u"/../../templates/zip.csv"_s);
    QVERIFY(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    QCOMPARE(lines.first(), u"zip_no,zip_name"_s);
    const TableDef *zip = findTableDef(u"zip"_s);
    QSet<QString> codes;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QStringList cells = lines.at(i).split(u',');
        QCOMPARE(cells.size(), 2);
        QVERIFY2(cells[0].size() == 3 && cells[0].toInt() >= 100, qPrintable(lines.at(i)));
        QVERIFY2(Big5::canEncode(cells[1]), qPrintable(lines.at(i)));
        QVERIFY(Big5::width(cells[1]) <= zip->fields.at(1).width);
        codes.insert(cells[0]);
    }
    QCOMPARE(codes.size(), 368);
    QVERIFY(lines.contains(u"100,臺北市中正區"_s));
    QVERIFY(lines.contains(u"300,新竹市香山區"_s)); // the city's districts share one code
}

// Run as "--hold-data-folder DIR", the test opens that data folder in a second process:
// it prints "held" and keeps the folder until its input closes, or prints the refusal.
int main(int argc, char **argv)
{
    if (argc == 3 && qstrcmp(argv[1], "--hold-data-folder") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream out(stdout);
        try {
            Database db(QString::fromLocal8Bit(argv[2]));
            out << u"held\n"_s;
            out.flush();
            char buf[64];
            while (std::fread(buf, 1, sizeof buf, stdin) > 0) {
            }
            return 0;
        } catch (const Error &e) {
            out << e.message() << u'\n';
            return 3;
        }
    }
    QCoreApplication app(argc, argv);
    TestSchemaDatabase test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_schema_database.moc"
