#pragma once

#include "common/seam/desktop.h"

#include <functional>

class QUrl;

namespace dorvane {

// The desktop of the running program: message boxes, the file dialog, the browse window,
// the spreadsheet program and the report preview.
class DesktopSeam : public Desktop
{
public:
    explicit DesktopSeam(QWidget *parent = nullptr) : m_parent(parent) {}
    void setParent(QWidget *parent) { m_parent = parent; }
    // How a finished file is handed to the desktop's program for it; false when none opened it.
    // QDesktopServices::openUrl unless set.
    void setOpener(std::function<bool(const QUrl &)> opener) { m_opener = std::move(opener); }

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
    QWidget *dialogParent() const override { return m_parent; }

private:
    QWidget *m_parent;
    std::function<bool(const QUrl &)> m_opener;
};

} // namespace dorvane
