#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace dorvane {

class Database;

// Realistic data for a whole data folder: the code tables, the candidates, and by stage their
// rooms and seats, scores, judgements and certificate numbers. The same seed always gives the
// same folder, byte for byte.
namespace demo {

enum class Stage { Registered, Seated, Scored, Judged, Certified };
// "registered", "seated", "scored", "judged", "certified"; false for anything else.
bool parseStage(const QString &text, Stage *stage);

struct Options
{
    int candidates = 1000;
    Stage stage = Stage::Registered;
    quint64 seed = 1;
    int year = 115; // academic year (ROC): fixes the candidates' ages
    int area = 1;   // exam area 1-4: where the schools and candidates are
};

struct ZipArea
{
    QString code;
    QString name; // county and district, 臺北市中正區
};

// The postal areas of a CSV file with the header zip_no,zip_name. Throws Error for a missing
// or malformed file.
QList<ZipArea> loadZipCsv(const QString &path);

struct Report
{
    int schools = 0;
    int trades = 0;
    int departments = 0;
    int candidates = 0;
    int writtenRooms = 0;
    int practicalRooms = 0;
    // Test-type and trade blocks with more candidates than four-digit serials can number;
    // their admission numbers repeat (only at sizes far beyond an exam area's).
    int overfullBlocks = 0;
    // From the seated stage on: rows of the card file and of the practical results.
    int cardRows = 0;
    int sco2Rows = 0;
};

// Replaces the rows of zip, schno, kind, deptno, studata1, claord and claord1 of the database
// with generated ones, and writes the fee file paid.dbf that the web registration would have
// delivered for the same candidates. From the seated stage on it also writes what the answer-
// card reader and the examiners deliver: card<year>.dbf, answer.dbf and sco2.dbf, holding the
// results a scored folder stores. progress receives a short status text now and then.
Report fill(Database &db, const QList<ZipArea> &zips, const Options &options,
            const std::function<void(const QString &)> &progress = {});

} // namespace demo
} // namespace dorvane
