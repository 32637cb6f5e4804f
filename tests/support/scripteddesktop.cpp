/*
 * Plays the user's part from three first-in, first-out queues: questions, choices and file
 * answers. Each such dialog takes the head of its queue, or falls back to a default or a failure,
 * and is then recorded with the answer it got. A test therefore fills the queues before the code
 * it exercises runs and reads the records afterwards. The check comes last, because leftover
 * answers count against the test just as failures do.
 */
#include "tests/support/scripteddesktop.h"

#include "data/table.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace dorvane {

void ScriptedDesktop::expectQuestion(const QString &text, bool answer)
{
    m_questions.append({text, answer});
}

void ScriptedDesktop::expectChoice(const QString &text, const QString &button)
{
    m_choices.append({text, button});
}

void ScriptedDesktop::answerFile(const QString &path)
{
    m_files.append(path);
}

QStringList ScriptedDesktop::messageTexts() const
{
    QStringList out;
    for (const Message &m : messages)
        out.append(m.text);
    return out;
}

ScriptedDesktop::Message ScriptedDesktop::lastMessage() const
{
    return messages.isEmpty() ? Message{} : messages.last();
}

QStringList ScriptedDesktop::questionTexts() const
{
    QStringList out;
    for (const Question &q : questions)
        out.append(q.text);
    return out;
}

void ScriptedDesktop::clearRecords()
{
    messages.clear();
    questions.clear();
    choices.clear();
    browsed.clear();
    browseTitles.clear();
    fileDialogs.clear();
    workbooks.clear();
    reports.clear();
}

bool ScriptedDesktop::ok() const
{
    // Unused defaults do not count here, as they never enter a queue.
    return m_failures.isEmpty() && m_questions.isEmpty() && m_files.isEmpty() &&
           m_choices.isEmpty();
}

QString ScriptedDesktop::failureText() const
{
    QStringList lines = m_failures;
    for (const auto &q : m_questions)
        lines.append(u"scripted question never asked: "_s + q.first);
    for (const QString &f : m_files)
        lines.append(u"scripted file answer never used: "_s + f);
    for (const auto &c : m_choices)
        lines.append(u"scripted choice never asked: "_s + c.first);
    return lines.join(u'\n');
}

void ScriptedDesktop::fail(const QString &why)
{
    // Taken before the append, since afterwards the list is never empty and no failure would reach
    // QTest.
    const bool first = m_failures.isEmpty();
    m_failures.append(why);
    // One report per desktop is enough to mark the test failed; the rest stay readable in
    // failures().
    if (first && QTest::currentTestFunction())
        QTest::qFail(why.toUtf8().constData(), __FILE__, __LINE__);
}

void ScriptedDesktop::message(const QString &text, MsgIcon icon, const QString &title)
{
    messages.append({text, icon, title});
}

bool ScriptedDesktop::ask(const QString &text, MsgIcon icon, const QString &title)
{
    bool answer = false;
    if (!m_questions.isEmpty()) {
        // The entry is spent even when the text differs. With A and B scripted, an extra question
        // X takes A's entry, A then takes B's, and B finds none: three failures from one surplus
        // question.
        const auto expected = m_questions.takeFirst();
        if (expected.first == text)
            answer = expected.second;
        else
            fail(u"question asked: \""_s + text + u"\", scripted: \""_s + expected.first + u'"');
    } else if (m_hasDefault) {
        answer = m_defaultAnswer;
    } else {
        fail(u"unscripted question: \""_s + text + u'"');
    }
    questions.append({text, icon, title, answer});
    return answer;
}

int ScriptedDesktop::choose(const QString &text, const QStringList &buttons, MsgIcon icon,
                            const QString &title)
{
    // The caller gets -1 for a mismatch, a missing caption or an unscripted choice.
    int pressed = -1;
    if (!m_choices.isEmpty()) {
        const auto expected = m_choices.takeFirst();
        // With buttons "A" and "B" and "B" scripted, the result is 1. A wrong text skips the
        // button lookup, so it reports one failure, not two.
        if (expected.first != text)
            fail(u"choice asked: \""_s + text + u"\", scripted: \""_s + expected.first + u'"');
        else if ((pressed = int(buttons.indexOf(expected.second))) < 0)
            fail(u"choice \""_s + text + u"\" has no button \""_s + expected.second +
                 u"\" (it shows "_s + buttons.join(u", "_s) + u')');
    } else if (!m_defaultChoice.isEmpty() && buttons.contains(m_defaultChoice)) {
        pressed = int(buttons.indexOf(m_defaultChoice));
    } else {
        fail(u"unscripted choice: \""_s + text + u'"');
    }
    choices.append({text, buttons, icon, title, pressed >= 0 ? buttons.at(pressed) : QString()});
    return pressed;
}

void ScriptedDesktop::browse(Table &table, const QString &title)
{
    // Recorded before the action runs, so a browse started from inside the action is listed after
    // this one.
    browsed.append(table.name());
    browseTitles.append(title);
    if (m_browseAction)
        m_browseAction(table);
}

QString ScriptedDesktop::openFile(const QString &title, const QString &filter,
                                  const QString &startDir, const QString &acceptLabel)
{
    QString answer;
    if (!m_files.isEmpty())
        answer = m_files.takeFirst();
    else
        fail(u"unscripted file dialog: \""_s + title + u'"');
    // An unscripted dialog is recorded with the same empty answer as a scripted cancel; only the
    // failure tells them apart.
    fileDialogs.append({title, filter, startDir, acceptLabel, answer});
    return answer;
}

void ScriptedDesktop::showWorkbook(const QString &path)
{
    workbooks.append(path);
}

void ScriptedDesktop::showReport(const QString &layoutName, std::shared_ptr<const PageModel> pages,
                                 ReportDest dest, const QString &pdfPath)
{
    // The record shares ownership of the pages, so a test can still inspect them after the caller
    // lets go, until the records are cleared.
    reports.append({layoutName, std::move(pages), dest, pdfPath});
}

} // namespace dorvane
