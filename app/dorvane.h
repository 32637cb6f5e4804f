#pragma once

#include "common/screens.h"

#include <QElapsedTimer>
#include <QList>
#include <QPointF>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

namespace dorvane {

struct AppContext;

// One line of the main menu. The menu index is the line's 0-based position in the whole list;
// it does not change when headings above it are collapsed.
struct MenuEntry
{
    enum Picture { NoPicture, Open, Closed, Leaf };
    QString caption;
    int level = 0;                  // 0 root, 1 group, 2 function or sub-group, 3 in a sub-group
    Picture picture = NoPicture;    // at start
    std::optional<ScreenId> screen; // what a click opens; none for the root and the headings
};

const QList<MenuEntry> &menuEntries();
// The screen of a menu line; none for headings and outside the menu.
std::optional<ScreenId> menuScreen(int menuIndex);

// The main-menu screen `dorvane`: the tree of every function and the exit button.
class Dorvane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int IndexRole = Qt::UserRole;       // the menu index of an item
    static constexpr int PictureRole = Qt::UserRole + 1; // MenuEntry::Picture shown now

    explicit Dorvane(AppContext &ctx, QWidget *parent = nullptr);

    QSize sizeHint() const override;

    QTreeWidget *tree() const { return m_tree; }
    QPushButton *exitButton() const { return m_exit; }
    QTreeWidgetItem *item(int menuIndex) const; // nullptr outside the menu

    // What a click on the item does: opens the line's screen through the context, which
    // brings it to the front instead when it is open already, so that no second copy works on
    // the same tables.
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

    AppContext &m_ctx;
    QTreeWidget *m_tree;
    QPushButton *m_exit;
    QList<QTreeWidgetItem *> m_items;
    bool m_opening = false;
    bool m_closing = false;
    // Where and when the last press on a menu line was: the second click of a double-click
    // there must not reach the screen that the first click opened under the pointer.
    QPointF m_pressAt;
    QElapsedTimer m_pressTime;
};

} // namespace dorvane
