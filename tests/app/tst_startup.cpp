/*
 * Starts the program on folders below one temporary directory and checks what is on disk
 * afterwards, which notes the session carries and which settings it ends up with. initTestCase
 * first writes a small set of templates, which most tests hand to startSession through
 * StartOptions. Sessions and databases are let go before the same folder is started again, because
 * a data folder is held by one program at a time. The later tests use the build's own templates,
 * run the built executable as a separate process, or call runProgram inside the test to read its
 * message box.
 */
#include "app/shell.h"
#include "app/startup.h"
#include "common/fonts.h"
#include "data/database.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "tests/support/testapp.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace Qt::StringLiterals;
using namespace dorvane;

namespace {

// Makes missing parent folders first, so a test can write form/sit.json into a folder that does
// not exist yet. When the file cannot be opened, QVERIFY records the failure and leaves this
// helper; the calling test goes on.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, just like a file of zero bytes, so tests that care
// about existence ask QFile::exists.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

class TestStartup : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and removed with its content when the test object goes. The tests keep
    // apart by the names they pass to fresh().
    QTemporaryDir m_tmp;
    QString m_templates;

    QString fresh(const QString &name) const { return QDir(m_tmp.path()).filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        // A small build of templates: what is copied, and what stays in the build.
        m_templates = fresh(u"templates"_s);
        writeFile(m_templates + u"/passstat.xlt.json"_s, "{\"sheets\":[\"Sheet1\"]}");
        writeFile(m_templates + u"/mirva1.xlt.json"_s, "{\"sheets\":[\"Sheet1\"]}");
        writeFile(m_templates + u"/form/sit.json"_s, "{\"kind\":\"report\"}");
        writeFile(m_templates + u"/form/reglab.json"_s, "{\"kind\":\"label\"}");
        // Three areas follow the header: one plain, one in quotes, one after a blank line. Neither
        // the header nor the blank line may become a record, hence the count of 3 in the tests.
        writeFile(
            m_templates + u"/zip.csv"_s,
            "zip_no,zip_name\n100,臺北市中正區\n\"950\",\"臺東縣臺東市\"\n\n970,花蓮縣花蓮市\n");
    }

    void firstStartCreatesTheWholeFolder()
    {
        // No part of this path exists, so the start has to make the parent folders as well.
        const QString dir = fresh(u"first/not/yet/there"_s);
        StartOptions options;
        options.templatesDir = m_templates;
        // A fixed day keeps the default year independent of the clock: December 2026 lies after 1
        // August, which gives 2026 - 1911 = 115.
        options.today = QDate(2026, 12, 22);
        auto session = startSession(dir, options);
        // On a new folder the absence of settings and tables is normal and is not reported.
        QVERIFY(session->notes.isEmpty());
        for (const QString &sub : {u"form"_s, u"data"_s, u"pict"_s, u"claord1"_s, u"output"_s})
            QVERIFY2(QFileInfo(dir + u'/' + sub).isDir(), qPrintable(sub));
        QCOMPARE(readFile(dir + u"/dorvane"_s), QByteArray("s_area=N:1\ns_year=N:115\n"));
        QCOMPARE(session->settings.gvararea, 1);
        QCOMPARE(session->settings.gvaryear, 115);
        QVERIFY(QFile::exists(dir + u"/passstat.xlt.json"_s));
        QVERIFY(QFile::exists(dir + u"/mirva1.xlt.json"_s));
        QVERIFY(QFile::exists(dir + u"/form/sit.json"_s));
        QVERIFY(QFile::exists(dir + u"/form/reglab.json"_s));
        // The list is loaded into the zip table; the CSV itself stays in the build.
        QVERIFY(!QFile::exists(dir + u"/zip.csv"_s));
        // The content of form goes into form, not the folder into itself.
        QVERIFY(!QFile::exists(dir + u"/form/form"_s));
        // Every table of the database is there, empty, and opens.
        for (const TableDef &def : schema()) {
            // schema() can also list tables that are not part of the database; the check passes
            // over them.
            if (!def.inDatabase)
                continue;
            QVERIFY2(QFile::exists(session->db->pathOf(def.name)), qPrintable(def.name));
        }
        QCOMPARE(session->db->open(u"studata1"_s)->count(), 0);
        // The postal areas come from the build's list.
        auto zip = session->db->open(u"zip"_s);
        QCOMPARE(zip->count(), 3);
        zip->top();
        QCOMPARE(zip->str(u"zip_no"_s), u"100"_s);
        QCOMPARE(zip->str(u"zip_name"_s), u"臺北市中正區"_s);
        zip->bottom();
        QCOMPARE(zip->str(u"zip_no"_s), u"970"_s);
        QCOMPARE(zip->str(u"zip_name"_s), u"花蓮縣花蓮市"_s);
    }

    void academicYearOfTheDay_data()
    {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("year");
        // The year turns on 1 August: 31 July 2026 still gives 2026 - 1912 = 114, the next day
        // 2026 - 1911 = 115.
        QTest::newRow("before August") << QDate(2026, 7, 31) << 114;
        QTest::newRow("from August") << QDate(2026, 8, 1) << 115;
        QTest::newRow("two digits") << QDate(2006, 9, 1) << 95;
    }
    void academicYearOfTheDay()
    {
        QFETCH(QDate, today);
        QFETCH(int, year);
        // The date gives each row its own folder, such as year_2026-07-31. In a shared folder the
        // second row would find the settings saved by the first and keep that year.
        const QString dir = fresh(u"year_"_s + today.toString(Qt::ISODate));
        StartOptions options;
        options.templatesDir = m_templates;
        options.fillZip = false;
        options.today = today;
        auto session = startSession(dir, options);
        QCOMPARE(session->settings.gvaryear, year);
        QCOMPARE(session->settings.number(u"s_year"_s), year);
    }

    void halfMadeFolderKeepsWhatExists()
    {
        const QString dir = fresh(u"half"_s);
        // These three files differ from what a start would put there, so an overwrite shows in the
        // comparisons below.
        writeFile(dir + u"/passstat.xlt.json"_s, "edited by the installation");
        writeFile(dir + u"/dorvane"_s, "s_area=N:3\ns_year=N:96\nS_OPCD=C:0105\n");
        writeFile(dir + u"/form/sit.json"_s, "our own seat table");
        writeFile(dir + u"/pict/logo.txt"_s, "keep");
        {
            // The postal areas were emptied on purpose: they stay empty.
            Database db(dir + u"/data"_s);
            // zip exists without records before the start runs. That is not the same as a missing
            // table, which missingTablesOfAnInstallationAreTold expects to be filled again.
            auto zip = db.open(u"zip"_s);
            QCOMPARE(zip->count(), 0);
            auto stu = db.open(u"studata1"_s);
            stu->appendBlank();
            stu->setStr(u"p_name"_s, u"王小明"_s);
        }
        // The block above has closed the database, so the start can take the data folder. No day
        // is set because the settings file already holds a year, 96.
        StartOptions options;
        options.templatesDir = m_templates;
        auto session = startSession(dir, options);
        QVERIFY(session->notes.isEmpty());
        QCOMPARE(readFile(dir + u"/passstat.xlt.json"_s), QByteArray("edited by the installation"));
        QCOMPARE(readFile(dir + u"/form/sit.json"_s), QByteArray("our own seat table"));
        QCOMPARE(readFile(dir + u"/pict/logo.txt"_s), QByteArray("keep"));
        QVERIFY(QFile::exists(dir + u"/mirva1.xlt.json"_s));
        QVERIFY(QFile::exists(dir + u"/form/reglab.json"_s));
        QVERIFY(QFileInfo(dir + u"/claord1"_s).isDir());
        QVERIFY(QFileInfo(dir + u"/output"_s).isDir());
        // Compared byte for byte, so the extra S_OPCD line and the order of the lines must survive
        // too.
        QCOMPARE(readFile(dir + u"/dorvane"_s),
                 QByteArray("s_area=N:3\ns_year=N:96\nS_OPCD=C:0105\n"));
        QCOMPARE(session->settings.gvararea, 3);
        QCOMPARE(session->settings.gvaryear, 96);
        QCOMPARE(session->db->open(u"zip"_s)->count(), 0);
        auto stu = session->db->open(u"studata1"_s);
        QCOMPARE(stu->count(), 1);
        stu->top();
        QCOMPARE(stu->str(u"p_name"_s), u"王小明"_s);
    }

    void applicationFolderThatIsAFile()
    {
        const QString file = fresh(u"plain_file"_s);
        writeFile(file, "not a folder");
        // QFAIL is reached only if startSession returns; an Error jumps past it to the checks of
        // code and text.
        try {
            startSession(file, StartOptions{.templatesDir = m_templates});
            QFAIL("a plain file was taken for the application folder");
        } catch (const Error &e) {
            QCOMPARE(e.code(), Error::WriteFailed);
            QCOMPARE(e.message(),
                     u"無法建立資料夾 "_s + QDir::toNativeSeparators(file) + u"：已有同名的檔案"_s);
        }
        QCOMPARE(readFile(file), QByteArray("not a folder"));
    }

    void emptyApplicationFolderNameIsRefused()
    {
        // A blank name could end up meaning the current folder. An empty folder is therefore made
        // current, and the last check sees whether anything was created in it.
        const QString here = fresh(u"current"_s);
        QVERIFY(QDir().mkpath(here));
        const QString before = QDir::currentPath();
        QVERIFY(QDir::setCurrent(here));
        QString told;
        try {
            startSession(u" "_s, StartOptions{.templatesDir = m_templates});
        } catch (const Error &e) {
            told = e.message();
        }
        // Put back before the comparisons: a failing QCOMPARE leaves the function at once, and the
        // later tests would then run in the wrong folder.
        QVERIFY(QDir::setCurrent(before));
        // told is still empty when nothing was thrown, so this fails as well if the blank name is
        // accepted.
        QCOMPARE(told, u"沒有指定應用程式資料夾（--app-dir 後面是空的）"_s);
        QVERIFY(QDir(here).isEmpty());
    }

    void missingBuildTemplatesAreTold()
    {
        const QString dir = fresh(u"no_templates"_s);
        const QString gone = fresh(u"templates_gone"_s);
        StartOptions options;
        options.templatesDir = gone;
        options.today = QDate(2026, 12, 22);
        const QString note = u"找不到程式的範本資料夾 "_s + QDir::toNativeSeparators(gone) +
                             u"，試算表範本、報表定義與郵遞區號沒有放進 "_s +
                             QDir::toNativeSeparators(dir);
        {
            // A single note covers templates, report definitions and postal areas. The folders and
            // the empty zip table are made all the same.
            auto session = startSession(dir, options);
            QCOMPARE(session->notes, QStringList{note});
            QVERIFY(QFileInfo(dir + u"/form"_s).isDir());
            QCOMPARE(session->db->open(u"zip"_s)->count(), 0);
        }
        // Once made, the installation is its own: a later start says nothing.
        auto again = startSession(dir, options);
        // The templates are still gone here; what has changed is that the folder now holds an
        // installation.
        QVERIFY(again->notes.isEmpty());
    }

    void damagedSettingsFile_data()
    {
        // Rows are fetched by these names, so they must match the QFETCH lines. The test replaces
        // %1 in the note with the path of the settings file.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("note");
        QTest::addColumn<bool>("rewritten"); // defaults written back into the file
        QTest::addColumn<int>("area");
        QTest::newRow("empty") << QByteArray() << u"設定檔 %1 沒有考區或學年度，已存入預設值"_s
                               << true << 1;
        QTest::newRow("garbled") << QByteArray("\x01\x02zz\nwhat\n")
                                 << u"設定檔 %1 第 1 行無法辨識，該行已略過"_s << false << 1;
        QTest::newRow("one good line") << QByteArray("s_area=N:4\n#\nbad\n")
                                       << u"設定檔 %1 第 3 行無法辨識，該行已略過"_s << false << 4;
        // The bytes FF and FE cannot occur in UTF-8. The content is then not used at all, and the
        // area is the default 1.
        QTest::newRow("not UTF-8") << QByteArray("s_area=C:\xff\xfe\n")
                                   << u"設定檔 %1 內容無法辨識，使用預設值"_s << false << 1;
    }
    void damagedSettingsFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, note);
        QFETCH(bool, rewritten);
        QFETCH(int, area);
        const QString dir = fresh(u"damaged_"_s + QString::fromLatin1(QTest::currentDataTag()));
        QDir().mkpath(dir + u"/data"_s);
        writeFile(dir + u"/dorvane"_s, content);
        StartOptions options;
        options.templatesDir = m_templates;
        options.fillZip = false;
        options.today = QDate(2007, 3, 1);
        auto session = startSession(dir, options);
        QCOMPARE(session->notes, QStringList{note.arg(session->settings.filePath())});
        QCOMPARE(session->settings.gvararea, area);
        // No row holds a year, so it comes from 1 March 2007, which is before August: 2007 - 1912
        // = 95.
        QCOMPARE(session->settings.gvaryear, 95);
        // Defaults are written only into the empty file. A file with content keeps its bytes, so
        // nothing that might still be recovered from it is lost.
        if (rewritten)
            QCOMPARE(readFile(dir + u"/dorvane"_s), QByteArray("s_area=N:1\ns_year=N:95\n"));
        else
            QCOMPARE(readFile(dir + u"/dorvane"_s), content);
    }

    void missingSettingsOfAnInstallationIsTold()
    {
        const QString dir = fresh(u"no_settings"_s);
        // With a data folder present, the missing settings file is reported;
        // firstStartCreatesTheWholeFolder, where nothing exists yet, expects no note.
        QDir().mkpath(dir + u"/data"_s);
        StartOptions options;
        options.templatesDir = m_templates;
        options.fillZip = false;
        options.today = QDate(2007, 3, 1);
        auto session = startSession(dir, options);
        QCOMPARE(session->notes, QStringList{u"找不到設定檔 "_s + session->settings.filePath() +
                                             u"，使用預設值"_s});
        QCOMPARE(readFile(dir + u"/dorvane"_s), QByteArray("s_area=N:1\ns_year=N:95\n"));
    }

    void missingTablesOfAnInstallationAreTold()
    {
        const QString dir = fresh(u"lost_tables"_s);
        StartOptions options;
        options.templatesDir = m_templates;
        options.today = QDate(2026, 12, 22);
        {
            // The first run makes the tables and adds one candidate, so the second can show that
            // the tables still present keep their data.
            auto session = startSession(dir, options);
            QVERIFY(session->notes.isEmpty());
            auto stu = session->db->open(u"studata1"_s);
            stu->appendBlank();
            stu->setStr(u"p_name"_s, u"王小明"_s);
        }
        // Two tables are lost between two runs, the postal areas among them.
        QVERIFY(QFile::remove(dir + u"/data/kind.dbf"_s));
        QVERIFY(QFile::remove(dir + u"/data/zip.dbf"_s));
        auto session = startSession(dir, options);
        // One note names both tables, and only zip carries the remark that it was filled again;
        // kind comes back empty.
        QCOMPARE(session->notes,
                 QStringList{u"資料夾 "_s + QDir::toNativeSeparators(dir + u"/data"_s) +
                             u" 中找不到資料表 kind.dbf、zip.dbf（已填入程式附帶的郵遞區號），"
                             u"已建立為空白的資料表；若其中原本有資料，請由備份取回。"_s});
        QCOMPARE(session->db->open(u"kind"_s)->count(), 0);
        QCOMPARE(session->db->open(u"zip"_s)->count(), 3);
        QCOMPARE(session->db->open(u"studata1"_s)->count(), 1);
        // Lets go of the data folder before the next start takes it.
        session.reset();
        // Told once: the next start finds every table.
        QVERIFY(startSession(dir, options)->notes.isEmpty());
    }

    void buildTemplatesAndPostalAreas()
    {
        // The templates of this build, as the program uses them.
        TestApp app({.fillZip = true});
        QVERIFY(QFile::exists(app.path(u"dorvane"_s)));
        const QDir built(programTemplatesDir());
        // The names are read from the build's folder, so a new template is checked without a
        // change here.
        for (const QString &name : built.entryList({u"*.xlt.json"_s}, QDir::Files))
            QVERIFY2(QFile::exists(app.path(name)), qPrintable(name));
        for (const QString &name :
             QDir(built.filePath(u"form"_s)).entryList({u"*.json"_s}, QDir::Files))
            QVERIFY2(QFile::exists(app.path(u"form/"_s + name)), qPrintable(name));
        QFile csv(built.filePath(u"zip.csv"_s));
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Counts the lines that are not blank, the header among them, hence rows - 1 below. A line
        // with only a carriage return trims to nothing and is not counted.
        int rows = 0;
        for (const QByteArray &line : csv.readAll().split('\n'))
            rows += line.trimmed().isEmpty() ? 0 : 1;
        QCOMPARE(app.db().open(u"zip"_s)->count(), rows - 1);
    }

    void theProgramStartsAndEnds()
    {
        const QString dir = fresh(u"program"_s);
        QProcess program;
        program.start(QStringLiteral(DORVANE_BIN_DIR "/dorvane"),
                      {u"--app-dir"_s, dir, u"--quit-after-start"_s});
        // Waits for at most a minute; --quit-after-start lets the program end without a user.
        QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
        // An exit code has no meaning after a crash, so the kind of exit is checked first.
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
        QVERIFY(QFile::exists(dir + u"/dorvane"_s));
        QVERIFY(QFile::exists(dir + u"/data/studata1.dbf"_s));
    }

    void aWrongOptionIsToldInChinese()
    {
        QProcess program;
        program.start(QStringLiteral(DORVANE_BIN_DIR "/dorvane"),
                      {u"--bogus"_s, u"--quit-after-start"_s});
        QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QVERIFY(program.exitCode() != 0);
        const QString err = QString::fromUtf8(program.readAllStandardError());
        // Looks for the sentence anywhere in the output, because Qt may write lines of its own to
        // the same stream.
        QVERIFY2(err.contains(u"dorvane: 未知選項「bogus」。"_s), qPrintable(err));
    }

    void aSecondProgramOnTheSameFolderIsRefused()
    {
        TestApp app; // holds the data folder
        QProcess program;
        program.start(QStringLiteral(DORVANE_BIN_DIR "/dorvane"),
                      {u"--app-dir"_s, app.appDir, u"--quit-after-start"_s});
        QVERIFY2(program.waitForFinished(60000), qPrintable(program.errorString()));
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 1);
        // The last line: Qt may warn about the environment before.
        const QString told =
            QString::fromUtf8(program.readAllStandardError()).trimmed().split(u'\n').last();
        QCOMPARE(told, u"資料夾 "_s + QDir::toNativeSeparators(app.path(u"data"_s)) +
                           u" 已由另一個程式使用中，請先關閉另一個程式。"_s);
        // The first program's data is untouched and still its own.
        QCOMPARE(app.db().open(u"studata1"_s)->count(), 0);
    }

    void theRefusalIsAMessageBox()
    {
        TestApp app; // holds the data folder
        QString text, title;
        // -1 is no icon value, so a timer that never reached the box shows in the last comparison.
        int icon = -1;
        // Queued before runProgram, which does not return while the box is open. The timer fires
        // once events are processed there, copies what the box shows and accepts it, so that the
        // call can end. The copies are needed because the box may be gone when they are compared.
        QTimer::singleShot(0, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            title = box->windowTitle();
            icon = box->icon();
            box->accept();
        });
        QCOMPARE(runProgram(*qApp, {u"dorvane"_s, u"--app-dir"_s, app.appDir}), 1);
        QCOMPARE(text, u"資料夾 "_s + QDir::toNativeSeparators(app.path(u"data"_s)) +
                           u" 已由另一個程式使用中，請先關閉另一個程式。"_s);
        QCOMPARE(title, u"訊息視窗"_s);
        QCOMPARE(icon, int(QMessageBox::Critical));
    }

    void chineseQtTextsAndScreenFont()
    {
        // Changes the application object that all tests here share. Qt Test runs the slots in
        // order of declaration, so this one comes last.
        setUpApplication(*qApp);
        // Looks up the text of a standard button the way Qt does, which needs Qt's own translation
        // to be loaded.
        QCOMPARE(QCoreApplication::translate("QPlatformTheme", "&Yes"), u"是(&Y)"_s);
        QCOMPARE(QApplication::font().family(), screenFontFamily());
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
