#pragma once

#include "common/output/report.h"
#include "common/seam/desktop.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

namespace dorvane {

// The desktop of the tests: it answers questions and file dialogs from a script, records every
// message, browse, workbook and report, and fails the running test on a question nobody
// scripted (or one asked with other words than scripted).
//
//     ScriptedDesktop desk;
//     desk.expectQuestion(u"確定要刪除嗎?"_s, true);   // answered Yes, in this order
//     desk.answerFile(fixturePath);                    // the next file dialog returns this
//     runTheJob(desk);
//     QCOMPARE(desk.messageTexts(), QStringList{u"轉入  120筆"_s});
//     QCOMPARE(desk.lastMessage().icon, MsgIcon::Information);
//     QVERIFY2(desk.ok(), qPrintable(desk.failureText())); // also: every scripted answer used
//     VERIFY_DESKTOP(desk);                                // the same in one line
//
// A failure is reported at once with QTest::qFail (the test is marked failed even when the
// question came from inside a modal dialog) and kept in failures(); an unscripted question is
// answered No, an unscripted file dialog is cancelled (empty path).
class ScriptedDesktop : public Desktop
{
public:
    struct Message
    {
        QString text;
        MsgIcon icon = MsgIcon::Information;
        QString title;
    };
    struct Question
    {
        QString text;
        MsgIcon icon = MsgIcon::Question;
        QString title;
        bool answer = false;
    };
    struct Choice
    {
        QString text;
        QStringList buttons;
        MsgIcon icon = MsgIcon::Question;
        QString title;
        QString answer; // the button pressed; empty when none was (unscripted)
    };
    struct FileDialog
    {
        QString title;
        QString filter;
        QString startDir;
        QString acceptLabel;
        QString answer;
    };
    struct Report
    {
        QString layoutName;
        std::shared_ptr<const PageModel> pages;
        ReportDest dest = ReportDest::Preview;
        QString pdfPath;
    };

    // --- The script -------------------------------------------------------------------
    // The next question must have exactly this text; it is answered yes (true) or no.
    void expectQuestion(const QString &text, bool answer);
    // The next question with buttons must have exactly this text; the button with this
    // caption is pressed (one the box does not show fails the test).
    void expectChoice(const QString &text, const QString &button);
    // The next file dialog returns this path (an empty path: the user cancelled).
    void answerFile(const QString &path);
    // Runs while a table is browsed, standing in for the user's edits in the grid.
    void setBrowseAction(std::function<void(Table &)> action)
    {
        m_browseAction = std::move(action);
    }
    // Questions asked when the script is empty are answered with this instead of failing
    // (for tests that do not care about confirmations). Off by default.
    void setDefaultAnswer(bool answer)
    {
        m_hasDefault = true;
        m_defaultAnswer = answer;
    }

    // Questions with buttons asked when the script has none left press the button with this
    // caption when the box shows one (for tests that do not care about them). Off by default.
    void setDefaultChoice(const QString &button) { m_defaultChoice = button; }

    // --- What happened ----------------------------------------------------------------
    QList<Message> messages;   // message(), info(), error() in order
    QList<Question> questions; // every question asked, with the answer given
    QList<Choice> choices;     // every question with buttons, with the button pressed
    QStringList browsed;       // names of the tables browsed (Table::name())
    QStringList browseTitles;  // their titles
    QList<FileDialog> fileDialogs;
    QStringList workbooks; // paths handed to showWorkbook(), which, like the desktop when the
                           // workbook opens, shows no message
    QList<Report> reports;

    QStringList messageTexts() const;
    Message lastMessage() const; // an empty Message when none was shown
    QStringList questionTexts() const;
    // Forgets what was recorded (not the script, not the failures).
    void clearRecords();

    // --- Checks -------------------------------------------------------------------------
    QStringList failures() const { return m_failures; }
    // No failure and nothing of the script left unused.
    bool ok() const;
    // The failures and the unused script, one per line, for QVERIFY2.
    QString failureText() const;
    int pendingQuestions() const { return int(m_questions.size()); }
    int pendingFiles() const { return int(m_files.size()); }
    int pendingChoices() const { return int(m_choices.size()); }

    // Desktop
    void message(const QString &text, MsgIcon icon = MsgIcon::Information,
                 const QString &title = defaultTitle()) override;
    bool ask(const QString &text, MsgIcon icon = MsgIcon::Question,
             const QString &title = defaultTitle()) override;
    int choose(const QString &text, const QStringList &buttons, MsgIcon icon = MsgIcon::Question,
               const QString &title = defaultTitle()) override;
    void browse(Table &table, const QString &title = {}) override;
    QString openFile(const QString &title, const QString &filter, const QString &startDir = {},
                     const QString &acceptLabel = QStringLiteral("開啟")) override;
    void showWorkbook(const QString &path) override;
    void showReport(const QString &layoutName, std::shared_ptr<const PageModel> pages,
                    ReportDest dest, const QString &pdfPath = {}) override;

private:
    void fail(const QString &why);

    QList<QPair<QString, bool>> m_questions;
    QStringList m_files;
    QList<QPair<QString, QString>> m_choices;
    QString m_defaultChoice;
    std::function<void(Table &)> m_browseAction;
    QStringList m_failures;
    bool m_hasDefault = false;
    bool m_defaultAnswer = false;
};

} // namespace dorvane

// Fails the test unless the desktop saw no failure and used its whole script.
#define VERIFY_DESKTOP(desk) QVERIFY2((desk).ok(), qPrintable((desk).failureText()))
