#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dorvane {

struct AppContext;
class ScreenTable;

// One line of the main menu. The menu index is the line's 0-based position in the whole list;
// it does not change when headings above it are collapsed.
struct MenuEntry
{
    enum Picture { NoPicture, Open, Closed, Leaf };
    QString caption;
    int level = 0;               // 0 root, 1 group, 2 function or sub-group, 3 in a sub-group
    Picture picture = NoPicture; // at start
};

const QList<MenuEntry> &menuEntries();

// The main-menu screen `dorvane`: the tree of every function and the exit button.
class Dorvane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int IndexRole = Qt::UserRole;       // the menu index of an item
    static constexpr int PictureRole = Qt::UserRole + 1; // MenuEntry::Picture shown now

    Dorvane(const ScreenTable &screens, AppContext &ctx, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *exitButton() const { return m_exit; }
    QTreeWidgetItem *item(int menuIndex) const; // nullptr outside the menu

    // What a click on the item does: opens the screen the menu index stands for, or, when
    // that screen is open already, brings it to the front (see setOpenScreens).
    void open(int menuIndex);
    // The menu line whose screen is being opened now (-1 outside open()): a modeless screen
    // shown meanwhile belongs to that line.
    int opening() const { return m_opening; }
    // Asked before a line opens its screen: true when the line's screen was open and has been
    // brought to the front, so that no second copy works on the same tables.
    void setOpenScreens(std::function<bool(int menuIndex)> bringToFront)
    {
        m_bringToFront = std::move(bringToFront);
    }

    // Lets the window close (only the exit button does that).
    void allowClose() { m_closing = true; }

Q_SIGNALS:
    void exitRequested();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void setPicture(QTreeWidgetItem *item, MenuEntry::Picture picture);

    const ScreenTable &m_screens;
    AppContext &m_ctx;
    QTreeWidget *m_tree;
    QPushButton *m_exit;
    QList<QTreeWidgetItem *> m_items;
    std::function<bool(int)> m_bringToFront;
    int m_opening = -1;
    bool m_closing = false;
};

} // namespace dorvane
