#include "app/mainwindow.h"

#include <QCloseEvent>
#include <QDialog>
#include <QMdiArea>
#include <QMdiSubWindow>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

// The window of one modeless screen. A screen that closes itself (close() after its job, or a
// dialog's accept(), reject() or Esc) takes the window with it, as a screen on its own would
// disappear.
class ScreenWindow : public QMdiSubWindow
{
public:
    explicit ScreenWindow(QWidget *screen)
    {
        setAttribute(Qt::WA_DeleteOnClose);
        setWidget(screen);
        screen->installEventFilter(this);
        // A dialog that finishes only hides itself, which would leave an empty frame here.
        // Closing this window finishes the dialog too; only a finish of its own closes here,
        // once the dialog is done.
        if (auto *dialog = qobject_cast<QDialog *>(screen)) {
            connect(dialog, &QDialog::finished, this, [this] {
                if (!m_closing)
                    QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
            });
        }
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        m_closing = true;
        QMdiSubWindow::closeEvent(event);
        m_closing = false;
    }
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == widget() && event->type() == QEvent::Close && !m_closing) {
            close();
            return true;
        }
        return QMdiSubWindow::eventFilter(watched, event);
    }

private:
    bool m_closing = false;
};

} // namespace

QString MainWindow::title()
{
    return u"在校生丙級技術士檢定"_s;
}

MainWindow::MainWindow() : m_area(new QMdiArea(this))
{
    setWindowTitle(title());
    // Minimise, maximise, moving and the control box, but no close box.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint);
    setCentralWidget(m_area);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_area->viewport()->installEventFilter(this);
}

QMdiSubWindow *MainWindow::showMenu(QWidget *menu)
{
    m_menu =
        m_area->addSubWindow(menu, Qt::SubWindow | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    m_menu->adjustSize();
    m_wantedMenuSize = m_menu->size();
    m_menu->show();
    centreMenu();
    return m_menu;
}

QMdiSubWindow *MainWindow::showModeless(QWidget *screen)
{
    screen->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow *sub = m_area->addSubWindow(new ScreenWindow(screen));
    sub->adjustSize();
    sub->show();
    return sub;
}

void MainWindow::closeScreens()
{
    const QList<QMdiSubWindow *> subs = m_area->subWindowList();
    for (QMdiSubWindow *sub : subs) {
        if (sub == m_menu)
            continue;
        // Closed first, so a record form writes the field being edited, as it does when the
        // user closes it.
        sub->close();
        delete sub;
    }
}

void MainWindow::finish()
{
    m_finishing = true;
    close();
}

void MainWindow::closeEvent(QCloseEvent *event)
{
    // Alt+F4 and the window manager's close are ignored while the menu runs.
    if (m_finishing)
        event->accept();
    else
        event->ignore();
}

bool MainWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_area->viewport() && event->type() == QEvent::Resize)
        centreMenu();
    return QMainWindow::eventFilter(watched, event);
}

void MainWindow::centreMenu()
{
    if (!m_menu)
        return;
    // As tall as the menu wants, but never beyond the area: its tree scrolls instead.
    const QSize room = m_area->viewport()->size();
    const QSize size = m_wantedMenuSize.boundedTo(room - QSize(16, 16)).expandedTo(QSize(200, 200));
    m_menu->resize(size);
    m_menu->move(std::max(0, (room.width() - size.width()) / 2),
                 std::max(0, (room.height() - size.height()) / 2));
}

} // namespace dorvane
