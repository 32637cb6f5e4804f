/*
 * Small helpers for captions, accessible names, input methods and closing; bindLabel() relies on
 * withoutAmpersand() to name a field by the words its label shows.
 */
#include "common/controls/widgets.h"

#include <QLabel>
#include <QMdiSubWindow>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace dorvane {

QString withoutAmpersand(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == u'&') {
            // "&&" is a literal ampersand; a lone one only marks the access key.
            if (i + 1 < text.size() && text.at(i + 1) == u'&') {
                // The second '&' is skipped as well, so "A&&B" gives "A&B" while "離開(&X)" gives
                // "離開(X)".
                out += u'&';
                ++i;
            }
            continue;
        }
        out += text.at(i);
    }
    return out;
}

void bindLabel(QLabel *label, QWidget *field)
{
    label->setBuddy(field);
    // The name is copied now; a later change of the label's text does not reach the field.
    field->setAccessibleName(withoutAmpersand(label->text()));
}

void setInputMethod(QWidget *field, bool on)
{
    field->setAttribute(Qt::WA_InputMethodEnabled, on);
}

void closeScreen(QWidget *screen)
{
    // The sub-window is closed only when the screen is its content; otherwise the screen closes
    // itself.
    if (auto *sub = qobject_cast<QMdiSubWindow *>(screen->parentWidget());
        sub && sub->widget() == screen)
        sub->close();
    else
        screen->close();
}

QString caption(const QString &text, char key)
{
    return text + u"(&"_s + QChar::fromLatin1(key) + u')';
}

} // namespace dorvane
