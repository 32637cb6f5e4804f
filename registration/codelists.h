#pragma once

#include <QList>
#include <QString>

namespace dorvane {
class Database;
} // namespace dorvane

namespace dorvane::registration {

struct CodeName
{
    QString code;
    QString name;
};

// Every visible row of a code table as code and name (trailing blanks removed), in code order.
// The table's current row, order and filter are left alone, since other screens see them.
QList<CodeName> codeNames(Database &db, const QString &table, const QString &codeField,
                          const QString &nameField);

} // namespace dorvane::registration
