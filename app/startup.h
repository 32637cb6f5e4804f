#pragma once

#include "common/installation.h"
#include "common/settings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <memory>

class QApplication;

namespace dorvane {

class Database;

// ~/dorvane: the application folder when no --app-dir is given.
QString defaultAppDir();

// Creates whatever is missing of the application folder: the folder itself, form/, data/,
// pict/, claord1/, output/, and copies of the spreadsheet templates (*.xlt.json) and the
// report and label layouts (form/*.json). A file that exists is never overwritten, so an
// installation's edited templates survive. Throws Error(WriteFailed).
void prepareAppFolder(const QString &appDir, const QString &templatesDir);

// Reads the settings file and sets the public values of the run. A missing s_area or s_year
// gets its default (area 1, the academic year of today) and is written back, unless the file
// could not be read whole (then it is left as it is for the user to look at). Returns the
// messages the user must be told (never throws).
QStringList loadSettings(Settings &settings, const QDate &today, bool firstStart);

// Fills the postal-area table from a UTF-8 CSV with the header "zip_no,zip_name". Returns the
// rows added. Throws Error (missing file, a text Big5 cannot hold).
int fillZip(Database &db, const QString &csvPath);

// One run of the program on one application folder.
struct Session
{
    explicit Session(const QString &dir);
    ~Session();

    QString appDir;
    Settings settings;
    std::unique_ptr<Database> db;
    QStringList notes; // messages to show once the main window is up
};

struct StartOptions
{
    QString templatesDir = programTemplatesDir(); // common/installation.h
    bool fillZip = true; // a new postal-area table gets the build's zip.csv
    QDate today = QDate::currentDate();
};

// Everything start-up does before a window opens: the folder, the settings, the database
// (every table, created when missing). Throws Error(Locked) when another program holds the
// data folder, Error(WriteFailed) when the folder cannot be made, Error(BadValue) for an empty
// folder name.
std::unique_ptr<Session> startSession(const QString &appDir, const StartOptions &options = {});

// Qt's own texts in Traditional Chinese and the screens' font.
void setUpApplication(QApplication &app);

} // namespace dorvane
