/*
 * Brings an application folder into a usable state and opens it as a session. Directories and
 * templates come first, then the database, the settings and the postal areas. What the folder held
 * beforehand is looked up before the step that would change the answer, because later messages
 * depend on it. A folder that cannot be made ends start-up with an Error, while trouble with the
 * settings file or the postal-area import becomes a note in the session and start-up goes on.
 */
#include "app/startup.h"

#include "common/fonts.h"
#include "data/csv.h"
#include "data/database.h"
#include "data/error.h"
#include "data/rocdate.h"
#include "data/schema.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

void makeDir(const QString &path)
{
    if (QDir().mkpath(path))
        return;
    // mkpath also fails when a plain file already has the name, which the user can solve by
    // renaming it, so that case gets its own message.
    const QFileInfo info(path);
    throw Error(
        Error::WriteFailed,
        u"無法建立資料夾 "_s + QDir::toNativeSeparators(path) +
            (info.exists() && !info.isDir() ? u"：已有同名的檔案"_s : u"：請檢查磁碟空間與權限"_s));
}

void copyMissing(const QDir &from, const QStringList &patterns, const QDir &to)
{
    const QFileInfoList files = from.entryInfoList(patterns, QDir::Files, QDir::Name);
    for (const QFileInfo &src : files) {
        const QString target = to.filePath(src.fileName());
        if (QFileInfo::exists(target))
            continue;
        if (!QFile::copy(src.filePath(), target))
            throw Error(Error::WriteFailed, u"無法複製 "_s + src.fileName() + u" 到 "_s +
                                                QDir::toNativeSeparators(to.path()));
        // The build's copy may be read-only; the installation's copy is the user's to edit.
        QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ReadGroup | QFileDevice::ReadOther);
    }
}

// Whether the folder already has any table of the database (under any case of its name).
bool holdsDatabaseTables(const QString &dataDir)
{
    // QDir matches name filters without regard to case by default, so ZIP.DBF is listed as well as
    // zip.dbf.
    const QStringList files = QDir(dataDir).entryList({u"*.dbf"_s}, QDir::Files);
    for (const QString &file : files) {
        const TableDef *def = findTableDef(QFileInfo(file).completeBaseName());
        if (def && def->inDatabase)
            return true;
    }
    return false;
}

} // namespace

QString defaultAppDir()
{
    return QDir::home().filePath(u"dorvane"_s);
}

void prepareAppFolder(const QString &appDir, const QString &templatesDir)
{
    const QDir app(appDir);
    makeDir(app.path());
    for (const QString &sub : {u"form"_s, u"data"_s, u"pict"_s, u"claord1"_s, u"output"_s})
        makeDir(app.filePath(sub));
    if (templatesDir.isEmpty() || !QFileInfo(templatesDir).isDir())
        return;
    const QDir templates(templatesDir);
    copyMissing(templates, {u"*.xlt.json"_s}, app);
    // QFile::copy does not create directories, so form/ must already have been made by the loop
    // above.
    copyMissing(QDir(templates.filePath(u"form"_s)), {u"*.json"_s}, QDir(app.filePath(u"form"_s)));
}

QStringList loadSettings(Settings &settings, const QDate &today, bool firstStart)
{
    QStringList notes;
    // Taken before load and save, since save may create the file and the tests below need to know
    // whether it was there at the start.
    const bool existed = QFileInfo::exists(settings.filePath());
    QString why;
    const bool readWhole = settings.load(&why);
    // A missing file is reported only in a folder that was set up earlier; on a first start its
    // absence is normal and stays silent.
    if (existed && !readWhole)
        notes.append(why);
    else if (!existed && !firstStart)
        notes.append(why);

    const int defaultYear = RocDate::academicYear(today);
    bool added = false;
    if (!settings.contains(u"s_area"_s)) {
        settings.setValue(u"s_area"_s, 1);
        added = true;
    }
    if (!settings.contains(u"s_year"_s)) {
        settings.setValue(u"s_year"_s, defaultYear);
        added = true;
    }
    // Only a file that was read whole but lacks a key gets this note. A new file gets its defaults
    // without one, and a damaged file has already been reported.
    if (added && existed && readWhole)
        notes.append(u"設定檔 "_s + settings.filePath() + u" 沒有考區或學年度，已存入預設值"_s);
    if (added && (readWhole || !existed)) {
        try {
            settings.save();
        } catch (const Error &e) {
            notes.append(e.message());
        }
    }
    // Read after the defaults are in place, so the run has an area and a year even when the save
    // above failed.
    settings.gvararea = settings.number(u"s_area"_s, 1);
    settings.gvaryear = settings.number(u"s_year"_s, defaultYear);
    return notes;
}

int fillZip(Database &db, const QString &csvPath)
{
    QFile file(csvPath);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(Error::Missing, u"找不到郵遞區號檔 "_s + QDir::toNativeSeparators(csvPath));
    QList<CsvRecord> records;
    QString why;
    if (!CsvReader::readUtf8(file.readAll(), &records, &why))
        throw Error(Error::Malformed,
                    u"郵遞區號檔 "_s + QDir::toNativeSeparators(csvPath) + u"："_s + why);
    if (records.isEmpty())
        return 0;
    auto zip = db.open(u"zip"_s);
    QList<int> columns; // CSV column -> field index (-1: not in the table)
    // Columns are matched by header name, so their order in the CSV is free. A header of
    // zip_name,x,zip_no gives the index of zip_name, -1, and the index of zip_no.
    for (const QString &h : std::as_const(records.first().cells))
        columns.append(zip->fieldIndex(h.trimmed()));
    int added = 0;
    // A table made a moment ago, that nothing shows yet: its rows go out as they are filled.
    WriteBatch batch(*zip);
    // Record 0 is the header, so a file holding nothing else adds no rows and returns 0.
    for (qsizetype n = 1; n < records.size(); ++n) {
        const QStringList &values = records.at(n).cells;
        // A record whose cells are all blank, such as a line of commas read as empty cells, makes
        // no row and is not counted.
        if (values.join(QString()).trimmed().isEmpty())
            continue;
        zip->appendBlank();
        // Bounded by both lengths: a short record leaves its remaining fields blank, and cells
        // beyond the header are ignored.
        for (qsizetype c = 0; c < values.size() && c < columns.size(); ++c) {
            if (columns.at(c) >= 0)
                zip->setStr(zip->fields().at(columns.at(c)).name, values.at(c).trimmed());
        }
        ++added;
    }
    return added;
}

Session::Session(const QString &dir) : appDir(dir), settings(QDir(dir).filePath(u"dorvane"_s)) {}

// Defined here because the header only forward-declares Database, and unique_ptr needs the
// complete type to delete it.
Session::~Session() = default;

std::unique_ptr<Session> startSession(const QString &appDir, const StartOptions &options)
{
    // An empty name would make the current folder (often the program's own) the installation.
    if (appDir.trimmed().isEmpty())
        throw Error(Error::BadValue, u"沒有指定應用程式資料夾（--app-dir 後面是空的）"_s);
    // Made absolute once, so a later change of the working directory cannot move the installation.
    const QString dir = QDir::cleanPath(QDir(appDir).absolutePath());
    // Must come before prepareAppFolder, which creates data/ and would make every start look like
    // a later one.
    const bool firstStart = !QFileInfo::exists(QDir(dir).filePath(u"data"_s));
    prepareAppFolder(dir, options.templatesDir);

    auto session = std::make_unique<Session>(dir);
    const QString dataDir = QDir(dir).filePath(u"data"_s);
    const bool zipExisted = QFileInfo::exists(QDir(dataDir).filePath(u"zip.dbf"_s));
    // Like zipExisted, this must be known before Database is constructed, because that creates the
    // missing tables and the folder would then seem to have held them.
    const bool heldTables = holdsDatabaseTables(dataDir);
    session->db = std::make_unique<Database>(dataDir);
    session->notes = loadSettings(session->settings, options.today, firstStart);
    // A folder that had its tables and lost some would otherwise go on with them silently
    // empty: the user may still have them in a backup.
    QStringList missing;
    // In a folder without earlier tables all of them are new, and listing them as lost would be a
    // false alarm.
    if (heldTables) {
        for (const QString &name : session->db->createdTables())
            missing.append(name + u".dbf"_s);
    }

    // A build whose templates have gone would make an installation without templates,
    // layouts or postal areas, and nothing would say why the screens that need them fail.
    if (!options.templatesDir.isEmpty() && !QFileInfo(options.templatesDir).isDir() &&
        (firstStart || !zipExisted)) {
        session->notes.append(
            u"找不到程式的範本資料夾 "_s + QDir::toNativeSeparators(options.templatesDir) +
            u"，試算表範本、報表定義與郵遞區號沒有放進 "_s + QDir::toNativeSeparators(dir));
    }
    const QString csv = QDir(options.templatesDir).filePath(u"zip.csv"_s);
    if (options.fillZip && !zipExisted && QFileInfo::exists(csv)) {
        try {
            // The count is tested first, so the import runs only on an empty table and cannot
            // double its rows.
            if (session->db->open(u"zip"_s)->count() == 0 && fillZip(*session->db, csv) > 0) {
                // The name is found by its exact text, so the remark can be added only once the
                // list is built and before it is joined into the note below.
                const qsizetype at = missing.indexOf(u"zip.dbf"_s);
                if (at >= 0)
                    missing[at] += u"（已填入程式附帶的郵遞區號）"_s;
            }
        } catch (const Error &e) {
            session->notes.append(e.message());
        }
    }
    if (!missing.isEmpty()) {
        session->notes.append(u"資料夾 "_s + QDir::toNativeSeparators(dataDir) +
                              u" 中找不到資料表 "_s + missing.join(u"、"_s) +
                              u"，已建立為空白的資料表；若其中原本有資料，請由備份取回。"_s);
    }
    return session;
}

void setUpApplication(QApplication &app)
{
    // installTranslator does not take ownership; the application as parent keeps the translator
    // alive and deletes it at the end.
    auto *qt = new QTranslator(&app);
    if (qt->load(u"qtbase_zh_TW"_s, QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
    else
        delete qt;
    // Starts from the current font so that only the family changes and the size stays.
    QFont font = app.font();
    font.setFamily(screenFontFamily());
    app.setFont(font);
}

} // namespace dorvane
