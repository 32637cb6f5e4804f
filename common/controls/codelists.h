#pragma once

#include "common/utility.h"

#include <QList>
#include <QString>

class QListWidget;
class QVBoxLayout;

namespace dorvane {

// A multi-select list of "code name" lines, each item carrying its code in Qt::UserRole.
QListWidget *codeList(const QList<CodeName> &items);
// The list under its heading, the heading naming it for assistive technology.
QVBoxLayout *labelledList(const QString &title, QListWidget *list);

} // namespace dorvane
