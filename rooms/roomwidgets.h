#pragma once

#include <QString>

class QLineEdit;
class QToolButton;
class QWidget;

namespace dorvane::rooms {

// A box that shows what a picker chose: read-only, out of the tab order, wide enough for
// `chars` Chinese characters.
QLineEdit *readOnlyBox(QWidget *parent, int chars, const QString &name);

// The "…" button that opens a picker; tip is its tooltip and its name.
QToolButton *pickerButton(QWidget *parent, const QString &tip);

} // namespace dorvane::rooms
