// gendemo: fills the data folder of an application folder with realistic demo data.
//
//   gendemo --app-dir DIR --candidates N [--stage registered|seated|scored|judged|certified]
//           [--seed S] [--year Y] [--area 1-4] [--replace]

#include "common/installation.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/error.h"
#include "tools/console.h"
#include "tools/demodata.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTextStream>

using namespace Qt::StringLiterals;
using namespace dorvane;
using dorvane::console::err;
using dorvane::console::out;

namespace {

// The postal areas the program carries, found from the tool's own place as the program finds
// its templates.
QString zipCsvPath()
{
    return QDir(programTemplatesDir()).filePath(u"zip.csv"_s);
}

// Returns the exit code 1, so that main can report an error and leave in one statement.
int fail(const QString &message)
{
    err() << message << u'\n';
    err().flush();
    return 1;
}

} // namespace

// Checks the options before it touches the folder, then generates the data, prints a summary and
// stores the year and area in the settings. The order matters: a bad option or an unreadable
// postal file ends the run while the old data is still whole.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(u"在應用程式資料夾的 data 資料夾中產生示範資料。"_s);
    parser.addHelpOption();
    const QCommandLineOption appDir(u"app-dir"_s, u"應用程式資料夾"_s, u"DIR"_s);
    const QCommandLineOption count(u"candidates"_s, u"考生筆數"_s, u"N"_s);
    const QCommandLineOption stage(
        u"stage"_s, u"做到哪一個階段：registered、seated、scored、judged、certified"_s, u"STAGE"_s,
        u"registered"_s);
    const QCommandLineOption seed(u"seed"_s, u"亂數種子（同一種子產生同樣的資料）"_s, u"S"_s,
                                  u"1"_s);
    const QCommandLineOption year(u"year"_s, u"學年度（民國）"_s, u"Y"_s, u"115"_s);
    const QCommandLineOption area(u"area"_s, u"考區 1-4"_s, u"A"_s, u"1"_s);
    const QCommandLineOption replace(u"replace"_s, u"資料夾已有考生資料時仍以示範資料取代"_s);
    parser.addOptions({appDir, count, stage, seed, year, area, replace});
    // Ends the process itself for --help or an unknown option, so the code below sees only options
    // that parsed.
    parser.process(app);

    // The other options have defaults; these two have none and must be given.
    if (!parser.isSet(appDir) || !parser.isSet(count))
        return fail(
            u"請指定 --app-dir 與 --candidates，例如：gendemo --app-dir /tmp/demo --candidates 1000"_s);

    demo::Options options;
    bool ok = false;
    options.candidates = parser.value(count).toInt(&ok);
    // toInt returns 0 for text that is no number, and 0 is an allowed count, so only ok tells the
    // two apart.
    if (!ok || options.candidates < 0 || options.candidates > 5000000)
        return fail(u"--candidates 應為 0 到 5000000 的整數。"_s);
    if (!demo::parseStage(parser.value(stage), &options.stage))
        return fail(u"--stage 只能是 registered、seated、scored、judged 或 certified。"_s);
    options.seed = parser.value(seed).toULongLong(&ok);
    if (!ok)
        return fail(u"--seed 應為非負整數。"_s);
    options.year = parser.value(year).toInt(&ok);
    if (!ok || options.year < 80 || options.year > 200)
        return fail(u"--year 應為民國學年度，例如 115。"_s);
    options.area = parser.value(area).toInt(&ok);
    if (!ok || options.area < 1 || options.area > 4)
        return fail(u"--area 應為 1 到 4。"_s);

    // With --app-dir /tmp/demo this is /tmp/demo/data.
    const QString dataDir = QDir(parser.value(appDir)).absoluteFilePath(u"data"_s);
    try {
        const QList<demo::ZipArea> zips = demo::loadZipCsv(zipCsvPath());
        Database db(dataDir);
        {
            // Only studata1 decides whether --replace is needed: a folder without candidates has
            // its code tables replaced without asking. The table is closed again before fill
            // rewrites it.
            const int existing = db.open(u"studata1"_s)->count();
            db.close(u"studata1"_s);
            if (existing > 0 && !parser.isSet(replace)) {
                return fail(u"資料夾 "_s + QDir::toNativeSeparators(dataDir) + u" 已有 "_s +
                            QString::number(existing) +
                            u" 筆考生資料；要以示範資料取代，請加上 --replace。"_s);
            }
        }
        QElapsedTimer timer;
        timer.start();
        // Progress goes to the error stream, which keeps the summary on the output stream free of
        // it.
        const demo::Report r = demo::fill(db, zips, options, [](const QString &text) {
            err() << text << u'\n';
            err().flush();
        });
        out() << u"已在 "_s << QDir::toNativeSeparators(dataDir) << u" 產生示範資料：學校 "_s
              << r.schools << u" 所、職種 "_s << r.trades << u" 種、科別 "_s << r.departments
              << u" 個、考生 "_s << r.candidates << u" 筆"_s;
        // The stages are declared in working order, so this holds for seated and all later ones.
        // At registered there are no rooms to report.
        if (options.stage >= demo::Stage::Seated) {
            out() << u"、學科試場 "_s << r.writtenRooms << u" 間、術科試場 "_s << r.practicalRooms
                  << u" 間"_s;
        }
        // Milliseconds to seconds with one decimal: 2340 is shown as 2.3.
        out() << u"（"_s << parser.value(stage) << u"，種子 "_s << options.seed << u"，"_s
              << QString::number(timer.elapsed() / 1000.0, 'f', 1) << u" 秒）。\n"_s;
        if (options.stage >= demo::Stage::Seated) {
            // Year 115 gives card115.dbf.
            out() << u"讀卡成績檔 card"_s << QString::number(options.year).rightJustified(2, u'0')
                  << u".dbf "_s << r.cardRows << u" 筆、標準答案檔 answer.dbf "_s << r.trades
                  << u" 種職類、術科成績檔 sco2.dbf "_s << r.sco2Rows << u" 筆。\n"_s;
        }
        // The program started on the folder begins with the year and area of the data.
        Settings settings(QDir(parser.value(appDir)).absoluteFilePath(u"dorvane"_s));
        QString why;
        // A missing settings file is no error; save creates it. An existing one is loaded first so
        // that its other values survive the save. If it can't be read it is left as it is, and the
        // run still counts as successful.
        if (QFileInfo::exists(settings.filePath()) && !settings.load(&why)) {
            out() << u"注意：設定檔無法讀取，沒有寫入考區與學年度："_s << why << u'\n';
        } else {
            settings.setValue(u"s_area"_s, options.area);
            settings.setValue(u"s_year"_s, options.year);
            settings.save();
            out() << u"設定檔 "_s << QDir::toNativeSeparators(settings.filePath()) << u"：考區 "_s
                  << options.area << u"，學年度 "_s << options.year << u"。\n"_s;
        }
        // A warning only: the data is already written and the exit code stays 0.
        if (r.overfullBlocks > 0) {
            out() << u"注意：有 "_s << r.overfullBlocks
                  << u" 個報考類別與職種的考生超過 9999 人，其准考證號碼會重複。\n"_s;
        }
        out().flush();
    } catch (const Error &e) {
        // Errors thrown while reading the postal areas or filling the tables end here, before the
        // settings are changed.
        return fail(e.message());
    }
    return 0;
}
