#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace dorvane {

struct FieldDef
{
    QString name;    // lower case as the program names it; compared without regard to case
    char type = 'C'; // 'C' text, 'N' number, 'D' date, 'L' logical
    int width = 1;   // bytes in the record (D is 8, L is 1)
    int decimals = 0;
};

// A named order. The key is the fields' stored bytes run together (text padded to its width,
// numbers right-aligned as stored, dates as YYYYMMDD), so text sorts in Big5 byte order.
struct TagDef
{
    QString name;
    QStringList fields;
    bool unique = false; // only the first row of each key is seen in this order
};

struct TableDef
{
    QString name; // file name without .dbf in the data folder
    QList<FieldDef> fields;
    QList<TagDef> tags;
    bool inDatabase = true; // false: a free table (may come from outside)
    bool exclusive = false; // work tables of single screens, opened exclusively
    // A free table the program writes itself (command list, upload work tables): the database
    // creates it empty when a screen opens it and its file is missing. Free tables that come
    // from outside (paid, answer, card files, sco2) are never made up.
    bool createOnOpen = false;
};

// Every table the program knows, with its fields in stored order and its tags.
const QList<TableDef> &schema();
// nullptr when the name is not one of them (compared without regard to case). The yearly card
// files "card" + academic year (card95, card115) share one definition.
const TableDef *findTableDef(const QString &name);

} // namespace dorvane
