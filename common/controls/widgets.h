#pragma once

#include <QString>

class QAbstractButton;
class QLabel;
class QWidget;

namespace dorvane {

// Small helpers every screen uses so that its controls are reached by assistive technology
// (and by tests) under the words a user sees.

// Makes the label the field's buddy (Alt with the label's key moves to the field) and names
// the field after the label's text without the '&'. "[學年度]" then finds the year spinner.
void bindLabel(QLabel *label, QWidget *field);

// Switches the desktop's Chinese input method on or off for one field.
void setInputMethod(QWidget *field, bool on);

// A caption with its access key as Qt shows it: caption("離開", 'X') is "離開(&X)".
QString caption(const QString &text, char key);

// Closes a screen, whether it stands alone or sits in a window of the main window's area
// (there the surrounding sub-window goes with it).
void closeScreen(QWidget *screen);

// The text a user sees on a control, without the '&' of its access key ("離開(X)").
QString withoutAmpersand(const QString &text);

} // namespace dorvane
