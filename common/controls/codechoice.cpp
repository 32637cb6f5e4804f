/*
 * Fills a drop-down from a code list and copies the chosen line into a separate text box, keeping
 * the bare code in m_chosen.
 */
#include "common/controls/codechoice.h"

#include <QLineEdit>

using namespace Qt::StringLiterals;

namespace dorvane {

CodeChoice::CodeChoice(const QList<CodeName> &codes, QLineEdit *box, Text text, FirstLine first,
                       QWidget *parent)
    : QComboBox(parent), m_codes(codes), m_box(box), m_text(std::move(text)),
      m_blankLine(first == FirstLine::Blank)
{
    if (!m_text)
        m_text = [](const CodeName &c) -> QString { return c.code + c.name; };
    setToolTip(u"按我來選擇"_s);
    setAccessibleName(u"按我來選擇"_s);
    if (m_blankLine)
        addItem(QString());
    for (const CodeName &c : std::as_const(m_codes))
        addItem(c.code + u' ' + c.name, c.code);
    if (!m_blankLine) {
        setPlaceholderText(u"按我來選擇"_s);
        setCurrentIndex(-1);
    }
    // activated comes only from the user, also when the same line is picked again, so setting the
    // index in code leaves the box alone.
    connect(this, &QComboBox::activated, this, &CodeChoice::choose);
}

void CodeChoice::choose(int index)
{
    // With a blank line, index 3 is m_codes[2], and index 0 becomes -1, which empties the box.
    const int line = m_blankLine ? index - 1 : index;
    if (line < 0) {
        if (!m_blankLine || index != 0)
            return;
        m_chosen.clear();
        m_box->clear();
    } else if (line < m_codes.size()) {
        m_chosen = m_codes.at(line).code;
        m_box->setText(m_text(m_codes.at(line)));
        // Shows a long text from its start, where the code is.
        m_box->setCursorPosition(0);
    } else {
        return;
    }
    Q_EMIT chosen(m_chosen);
}

} // namespace dorvane
