/*
 * Carries out a job's desktop requests with Qt dialogs and the system's file opener. Questions,
 * messages and the browse window run modally, so a call returns only once the user has answered or
 * closed them. They share one parent widget, and failures met while browsing or opening a workbook
 * come back to the user through the same message box.
 */
#include "common/seam/desktopseam.h"

#include "common/forms/browsewindow.h"
#include "common/output/report.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QUrl>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

QMessageBox::Icon boxIcon(MsgIcon icon)
{
    // Information leaves the switch by break, so the return below also serves a value outside the
    // enum.
    switch (icon) {
    case MsgIcon::Critical:
        return QMessageBox::Critical;
    case MsgIcon::Question:
        return QMessageBox::Question;
    case MsgIcon::Warning:
        return QMessageBox::Warning;
    case MsgIcon::Information:
        break;
    }
    return QMessageBox::Information;
}

} // namespace

void DesktopSeam::message(const QString &text, MsgIcon icon, const QString &title)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, m_parent);
    box.exec();
}

bool DesktopSeam::ask(const QString &text, MsgIcon icon, const QString &title)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, m_parent);
    // Enter answers Yes; Escape or closing the box counts as No, the only button with a rejecting
    // role.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

int DesktopSeam::choose(const QString &text, const QStringList &buttons, MsgIcon icon,
                        const QString &title)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::NoButton, m_parent);
    QList<QAbstractButton *> shown;
    for (const QString &caption : buttons)
        shown << box.addButton(caption, QMessageBox::ActionRole);
    if (!shown.isEmpty()) {
        box.setDefaultButton(qobject_cast<QPushButton *>(shown.first()));
        // Escape answers as the last button does: the one that leaves things as they are.
        box.setEscapeButton(shown.last());
    }
    box.exec();
    // The index follows the order of the captions: with three buttons, Escape gives 2, the last.
    // With no captions, Qt supplies its own button, which is not in the list, so the result is -1.
    return int(shown.indexOf(box.clickedButton()));
}

void DesktopSeam::browse(Table &table, const QString &title)
{
    // The callback holds this object, which is fine because exec() blocks and the window is gone
    // before browse returns.
    BrowseWindow window(
        table, title, [this](const QString &why) { error(why); }, m_parent);
    window.exec();
}

QString DesktopSeam::openFile(const QString &title, const QString &filter, const QString &startDir,
                              const QString &acceptLabel)
{
    QFileDialog dialog(m_parent, title, startDir, filter);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setLabelText(QFileDialog::Accept, acceptLabel);
    // Cancelling and an empty selection both give the empty string that callers test for.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

void DesktopSeam::showWorkbook(const QString &path)
{
    const QUrl url = QUrl::fromLocalFile(path);
    // An unset m_opener tests as false, and the system's own opener is then used.
    const bool opened = m_opener ? m_opener(url) : QDesktopServices::openUrl(url);
    // The opened workbook shows itself; only one that no program took needs finding.
    if (!opened)
        message(u"無法開啟活頁簿，活頁簿已存到 "_s + QDir::toNativeSeparators(path),
                MsgIcon::Warning);
}

void DesktopSeam::showReport(const QString &layoutName, std::shared_ptr<const PageModel> pages,
                             ReportDest dest, const QString &pdfPath)
{
    // A null model shows nothing. The shared pointer, taken by value, keeps the pages alive until
    // presentReport returns.
    if (pages)
        presentReport(m_parent, layoutName, *pages, dest, pdfPath);
}

} // namespace dorvane
