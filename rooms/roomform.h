#pragma once

#include <QByteArray>
#include <QString>

class QLineEdit;
class QToolButton;
class QWidget;

namespace dorvane {

class Table;

namespace rooms {

// A box that shows what a picker chose: read-only, out of the tab order, wide enough for
// `chars` Chinese characters.
QLineEdit *readOnlyBox(QWidget *parent, int chars, const QString &name);

// The "…" button that opens a picker; tip is its tooltip and its name.
QToolButton *pickerButton(QWidget *parent, const QString &tip);

// The first row of a room code among the rows the table's filter lets through, in room-code
// order; 0 for none, and for an empty code.
int firstShownRoom(Table &rooms, const QByteArray &code);

} // namespace rooms
} // namespace dorvane
