#pragma once

#include "common/progress.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

namespace dorvane {
class Database;
class Desktop;
class Table;
} // namespace dorvane

namespace dorvane::scores {

// One row of a card file as the transfer takes it.
struct CardRow
{
    int recno = 0;             // the record in the card file
    QString no;                // the admission number as the file holds it
    QByteArray key;            // as the candidate table holds it; empty: it names nobody
    std::optional<double> sco; // the written score, rounded to its one decimal; nullopt: blank
};

struct CardFile
{
    QString path;
    QList<CardRow> rows; // the rows not marked deleted, in stored order
    QString cutShort;    // the table layer's note when the file was cut short
};

// Reads every visible row of a card file and checks it before anything is written: a file
// without the fields no and sco, a no that is not a text field (a number drops the leading 0 of
// the full-test numbers), or a sco that is no number or does not fit the written score N(5,1)
// throws Error naming the file or the record and the value; `outcome` ends that message ("未
// 轉入任何成績"). A sco kept as text that holds a number is taken.
CardFile readCardFile(const Table &card, const QString &outcome);

struct TransferResult
{
    int transferred = 0;
    int notFound = 0;
};

// Writes each row's score into p_sco1 of the candidate with exactly that admission number
// (every candidate not deleted, whatever filter a screen has on studata1, which stays as it
// is), the later of two rows of one number last. Each row that fits nobody is told with one
// message, and the work goes on. A copy of studata1 is kept before the first write; studata1
// ends in admission-number order.
TransferResult transferCardScores(Database &db, Desktop &desktop, const CardFile &card,
                                  const Progress &progress = {});

// "查無考號<" + the number as stored + ">"
QString notFoundText(const CardRow &row);
// "共總轉入  120筆資料" and "有    3筆查無考號", two lines.
QString transferDoneText(const TransferResult &result);

// What a look at a card file beside the candidates finds, nothing written.
struct CardCheck
{
    struct Missing
    {
        QString room;
        int seat = 0;
        QString regno;
        QString name;
        QString school;
    };
    struct Repeat
    {
        QString no;
        QList<int> records;
        QList<std::optional<double>> scores;
        QString name; // the candidate's, empty when the number fits nobody
    };

    int takers = 0;      // numbered candidates of the written test (first digit 0 or 1)
    int withCard = 0;    // of them, those whose number has a card row
    int absent = 0;      // of those, the ones whose card row (the last of the number) says -1
    int withoutCard = 0; // takers without a card row
    int rows = 0;        // rows of the card file
    int unknown = 0;     // rows whose number fits nobody
    int repeated = 0;    // numbers that appear more than once
    int outOfRange = 0;  // scores other than -1 below 0 or above 100

    QList<Missing> missing;     // by written room and seat
    QList<CardRow> unknownRows; // in file order
    QList<Repeat> repeats;      // in the order of their first row
};

CardCheck checkCardFile(Database &db, const CardFile &card, const Progress &progress = {});

// The check as a workbook of the template "cardchk.xlt", saved into output/; returns its path.
// year: the academic year for the title.
QString writeCardCheck(const CardCheck &check, const CardFile &card, const QString &appDir,
                       int year);

} // namespace dorvane::scores
