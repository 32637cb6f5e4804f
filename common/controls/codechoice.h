#pragma once

#include "common/utility.h"

#include <QComboBox>
#include <QList>

#include <functional>

class QLineEdit;

namespace dorvane {

// The drop-down beside a code box (tooltip and accessible name "按我來選擇"): "code name" lines of
// a code table in code order; choosing one puts its text into the box (the code followed by the
// name unless the screen says otherwise). With a blank first line, choosing that line only
// empties the box; without one the drop-down shows "按我來選擇" until a line is chosen. The box
// stays the screen's: it may be typed into, cleared, or made read-only.
//
//     auto *school = new QLineEdit;
//     auto *choice = new CodeChoice(codeNames(db, u"schno"_s, u"no"_s, u"name"_s), school);
class CodeChoice : public QComboBox
{
    Q_OBJECT
public:
    using Text = std::function<QString(const CodeName &)>;
    enum class FirstLine { Blank, None };

    CodeChoice(const QList<CodeName> &codes, QLineEdit *box, Text text = {},
               FirstLine first = FirstLine::Blank, QWidget *parent = nullptr);

    const QList<CodeName> &codes() const { return m_codes; }
    // The code of the line last chosen; empty after the blank line or before any choice.
    QString chosenCode() const { return m_chosen; }

Q_SIGNALS:
    void chosen(const QString &code); // after the box was filled (empty for the blank line)

private:
    void choose(int index);

    QList<CodeName> m_codes;
    QLineEdit *m_box;
    Text m_text;
    bool m_blankLine;
    QString m_chosen;
};

} // namespace dorvane
