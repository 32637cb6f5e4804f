#pragma once

#include <QList>
#include <QString>
#include <QWidget>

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

    // What a click on the item does: opens the screen the menu index stands for.
    void open(int menuIndex);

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
    bool m_closing = false;
};

} // namespace dorvane
