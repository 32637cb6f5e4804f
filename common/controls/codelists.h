#pragma once

#include <QList>
#include <QString>

class QListWidget;
class QVBoxLayout;

namespace dorvane {
class Database;

struct CodeName
{
    QString code;
    QString name;
};

// Every visible row of a code table as code and name (trailing blanks removed), in code order.
// The table's current row, order and filter are left alone, since other screens see them.
QList<CodeName> codeNames(Database &db, const QString &table, const QString &codeField,
                          const QString &nameField);

// A multi-select list of "code name" lines, each item carrying its code in Qt::UserRole.
QListWidget *codeList(const QList<CodeName> &items);
// The list under its heading, the heading naming it for assistive technology.
QVBoxLayout *labelledList(const QString &title, QListWidget *list);

} // namespace dorvane
