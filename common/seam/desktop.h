#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QWidget;

namespace dorvane {

class Table;
struct PageModel; // common/report.h

enum class MsgIcon { Information, Critical, Question, Warning };

enum class ReportDest { Preview, Printer, Pdf };

// Everything a job asks of the desktop goes through here, so every job runs headless in
// tests with the exact texts it shows. The desktop implementation is DesktopSeam
// (common/seam/desktopseam.h); tests use ScriptedDesktop (tests/support).
class Desktop
{
public:
    virtual ~Desktop() = default;

    static QString defaultTitle() { return QStringLiteral("訊息視窗"); }

    virtual void message(const QString &text, MsgIcon icon = MsgIcon::Information,
                         const QString &title = defaultTitle()) = 0;
    // Yes/No; true only for Yes.
    virtual bool ask(const QString &text, MsgIcon icon = MsgIcon::Question,
                     const QString &title = defaultTitle()) = 0;

    // A question answered with one of several buttons, captions as shown ("列出問題", "仍要產生",
    // "取消"). Returns the index of the button pressed, or -1 when the box was closed without
    // one (Escape, the close box): the caller then does what its last, cancelling, button does.
    // A desktop that cannot show such a box answers -1.
    virtual int choose(const QString &text, const QStringList &buttons,
                       MsgIcon icon = MsgIcon::Question, const QString &title = defaultTitle());

    void info(const QString &text, const QString &title = defaultTitle())
    {
        message(text, MsgIcon::Information, title);
    }
    void error(const QString &text, const QString &title = defaultTitle())
    {
        message(text, MsgIcon::Critical, title);
    }

    // An editable grid of the table's visible rows in its current order; returns when the
    // user closes it. Edits are written through.
    virtual void browse(Table &table, const QString &title = {}) = 0;

    // The file-open dialog; empty when cancelled. filter as Qt's ("資料檔 (*.dbf)").
    virtual QString openFile(const QString &title, const QString &filter,
                             const QString &startDir = {},
                             const QString &acceptLabel = QStringLiteral("開啟")) = 0;

    // A finished workbook: open it in the desktop's spreadsheet program; only when that fails,
    // tell where it was saved.
    virtual void showWorkbook(const QString &path) = 0;

    // A laid-out report or label run. pdfPath is the file written with ReportDest::Pdf; with
    // ReportDest::Preview, the file the preview's PDF choice offers first (its folder and name).
    virtual void showReport(const QString &layoutName, std::shared_ptr<const PageModel> pages,
                            ReportDest dest, const QString &pdfPath = {}) = 0;

    // The parent for modal dialogs a job opens (nullptr in tests).
    virtual QWidget *dialogParent() const { return nullptr; }
};

// Runs a button's job and turns any Error (or other exception) into an error message, so no
// exception reaches the event loop. Returns false when the job failed.
bool guarded(Desktop &desktop, const std::function<void()> &job);

// A DBF from outside the data folder (an import source, a file to view or export), opened for
// the user: a file cut short opens with its complete rows, and the user is warned that some
// are missing. Throws Error as Database::openFile does.
std::unique_ptr<Table> openOutsideTable(Desktop &desktop, const QString &path);

// A count right-aligned in n columns, as the messages show them ("轉入  120筆").
QString rjust(long long count, int columns);

} // namespace dorvane
