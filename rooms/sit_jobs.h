#pragma once

#include "common/output/report.h"
#include "common/progress.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {
class Database;
class Desktop;
class Settings;
class Table;
} // namespace dorvane

namespace dorvane::rooms {

// The seat tables of the written-test and the practical-test rooms. Filling the work table sit
// (one row per room, the seat texts n1, n2, ... in seat order) also fixes the seat numbers: a
// room's candidates are numbered from 1 in admission-number order and the numbers are written
// back into studata1.

struct SeatTableOptions
{
    bool practical = false; // claord1, clano1 and setno1 instead of claord, clano and setno
    int seats = 45;         // seats of a room (45, 50 or 42); the practical table holds 45
    // The rooms' mark: the written-test table takes every room when it is blank; the practical
    // one takes the rooms whose mark is exactly this.
    QString mark;
    bool rightHand = false; // the 50-seat table with seat 1 at the front right
    int year = 0;           // "[年度]", in Chinese numerals in the title
    int area = 1;           // the exam area named in the title
};

// The seat text of one candidate: the admission number, the name and the school name's first four
// characters (8 bytes; "查無代碼" for a school the code table lacks). The written-test text cuts
// the name to 12 bytes and trims the school; the practical one keeps the whole name field, two
// blanks, and the school's 8 bytes.
QString seatText(const QString &regno, const QString &name, const QString &school, bool practical);

struct SeatTableResult
{
    int rooms = 0;        // rows written into sit
    int seated = 0;       // candidates listed
    int renumbered = 0;   // candidates whose seat number changed
    QStringList overfull; // rooms with more candidates than seats
};

// Empties sit and fills it for the chosen rooms (tag uniq order); an over-full room is told
// once ("試場代碼：" + room + "超過指定人數" + seats in 2 columns) and its candidates past the
// last seat are neither listed nor renumbered. The renumbering runs under the bulk-change
// guard. No filter is left on the room table.
SeatTableResult fillSeatTable(Database &db, Desktop &desktop, const SeatTableOptions &options,
                              const Progress &progress = {});

// The layout the options print: sit, sit50, sit42, or sit50_R for the right-hand table.
QString seatLayout(const SeatTableOptions &options);

// The values of the seat layouts over a row of sit: "title", "room", and for seat k "no<k>",
// "name<k>", "school<k>" (the three parts of n<k>).
NamedValues seatValues(const SeatTableOptions &options);

// fillSeatTable, then the layout over sit as a preview.
SeatTableResult printSeatTables(Database &db, Desktop &desktop, const QString &appDir,
                                const Settings &settings, const SeatTableOptions &options,
                                const Progress &progress = {});

} // namespace dorvane::rooms
