#include "app/dorvane.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

using namespace Qt::StringLiterals;

namespace dorvane {

const QList<MenuEntry> &menuEntries()
{
    using P = MenuEntry::Picture;
    using S = ScreenId;
    // Caption, level, picture, and the screen the line opens (none for headings).
    static const QList<MenuEntry> entries = {
        {u"在校生丙級技術士檢定作業"_s, 0, P::Open, {}},
        {u"基本資料設定"_s, 1, P::NoPicture, {}},
        {u"分區代碼設定"_s, 2, P::Leaf, S::sorry},
        {u"校名代碼設定"_s, 2, P::Leaf, S::schno},
        {u"職種代碼設定"_s, 2, P::Leaf, S::kind},
        {u"科別代碼設定"_s, 2, P::Leaf, S::deptno},
        {u"一般資料設定"_s, 1, P::NoPicture, {}},
        {u"考生資料建立"_s, 2, P::Leaf, S::studata},
        {u"學科考區考場安排"_s, 2, P::Leaf, S::claord},
        {u"術科考區考場安排"_s, 2, P::Leaf, S::claord1},
        {u"合格判定"_s, 2, P::Leaf, S::judge},
        {u"領照作業"_s, 2, P::Leaf, S::lic},
        {u"報表中心"_s, 1, P::NoPicture, {}},
        {u"學科考場座位表"_s, 2, P::Leaf, S::sit},
        {u"術科考場座位表"_s, 2, P::Leaf, S::sit1},
        {u"准考證標籤列印"_s, 2, P::Leaf, S::reglab},
        {u"座位標籤列印"_s, 2, P::Leaf, S::sitlab},
        {u"答案卡袋標籤列印"_s, 2, P::Leaf, S::anslab},
        {u"統計表"_s, 2, P::NoPicture, {}},
        {u"合格人數統計表<一>"_s, 3, P::Leaf, S::passstat1},
        {u"合格人數統計表<二>"_s, 3, P::Leaf, S::passat012},
        {u"合格人數統計表<三>"_s, 3, P::Leaf, S::passat012s},
        {u"各職類總合格率"_s, 3, P::Leaf, S::passstat2},
        {u"學術科及格率統計"_s, 3, P::Leaf, S::stat_a},
        {u"報考、合格人數、合格率統計表"_s, 3, P::Leaf, S::stat_b},
        {u"合格人數缺考人數統計表"_s, 3, P::Leaf, S::passstat3},
        {u"繳費人數統計表"_s, 3, P::Leaf, S::paid},
        {u"准考證人數統計表"_s, 3, P::Leaf, S::reg_sch},
        {u"領照人數表"_s, 2, P::Leaf, S::liclst},
        {u"合格發照名冊"_s, 2, P::Leaf, S::liclst1},
        {u"証照列印"_s, 2, P::Leaf, S::licprn},
        {u"職訓合格名冊"_s, 2, P::Leaf, S::pass},
        {u"上傳資料檔案"_s, 2, P::Leaf, S::upload},
        {u"成績處理"_s, 1, P::NoPicture, {}},
        {u"學科成績輸入作業"_s, 2, P::Leaf, S::scopost},
        {u"術科成績輸入作業"_s, 2, P::Leaf, S::sco2in1},
        {u"列印成績單作業"_s, 2, P::Leaf, S::sco},
        {u"覆查成績單作業"_s, 2, P::Leaf, S::rsco},
        {u"公用程式"_s, 1, P::NoPicture, {}},
        {u"資料重整"_s, 2, P::Leaf, S::pack},
        {u"資料備份"_s, 2, P::Leaf, S::package},
        {u"公用變數設定"_s, 2, P::Leaf, S::pubvar},
        {u"命令視窗"_s, 2, P::Leaf, S::command},
        {u"自動配號"_s, 2, P::Leaf, S::autonum},
        {u"資料還原"_s, 2, P::Leaf, S::restore},
    };
    return entries;
}

namespace {

// The second click of a double-click on a menu line: the first click has opened the screen,
// often right under the pointer where the menu was before it made room, and the second would
// press whatever button or option of it lies there. Presses at that spot within the
// double-click time, and their releases, are dropped; anything else goes through.
class SecondClickGuard : public QObject
{
public:
    SecondClickGuard(QWidget *menu, QPointF at, qint64 deadlineMs)
        : QObject(menu), m_menu(menu), m_at(at), m_deadline(deadlineMs)
    {
        m_clock.start();
        qApp->installEventFilter(this);
        QTimer::singleShot(deadlineMs + 1000, this, &QObject::deleteLater);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return false;
        auto *widget = qobject_cast<QWidget *>(watched);
        if (!widget || widget == m_menu || m_menu->isAncestorOf(widget))
            return false;
        if (type == QEvent::MouseButtonRelease) {
            if (widget != m_eaten)
                return false;
            deleteLater();
            return true;
        }
        if (m_clock.elapsed() > m_deadline) {
            deleteLater();
            return false;
        }
        const QPointF d = static_cast<QMouseEvent *>(event)->globalPosition() - m_at;
        const int near = std::max(QGuiApplication::styleHints()->mouseDoubleClickDistance(), 4);
        if (std::abs(d.x()) > near || std::abs(d.y()) > near)
            return false;
        m_eaten = widget;
        return true;
    }

private:
    QWidget *m_menu;
    QPointF m_at;
    qint64 m_deadline;
    QElapsedTimer m_clock;
    QWidget *m_eaten = nullptr;
};

// The style's open and closed folders differ by a shade only; the menu's headings need a
// difference one sees at a glance, so the two are drawn here: a shut folder, and one whose
// front leans open.
QIcon folderIcon(bool open)
{
    QIcon icon;
    for (int size : {16, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(size / 16.0, size / 16.0);
        const QColor edge(0x8a, 0x6a, 0x10);
        p.setPen(QPen(edge, 0.8));
        // The back with its tab.
        QPainterPath back;
        back.moveTo(1.5, 13.5);
        back.lineTo(1.5, 3.0);
        back.lineTo(6.0, 3.0);
        back.lineTo(7.5, 4.5);
        back.lineTo(14.5, 4.5);
        back.lineTo(14.5, 13.5);
        back.closeSubpath();
        p.setBrush(QColor(0xe0, 0xb0, 0x30));
        p.drawPath(back);
        if (open) {
            p.setBrush(QColor(0xff, 0xf0, 0xb0));
            p.drawPolygon(QPolygonF(
                {QPointF(4.0, 7.5), QPointF(15.5, 7.5), QPointF(13.0, 13.5), QPointF(1.5, 13.5)}));
        } else {
            p.setBrush(QColor(0xf5, 0xcc, 0x50));
            p.drawRect(QRectF(1.5, 6.0, 13.0, 7.5));
        }
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace

std::optional<ScreenId> menuScreen(int menuIndex)
{
    const QList<MenuEntry> &entries = menuEntries();
    if (menuIndex < 0 || menuIndex >= entries.size())
        return std::nullopt;
    return entries.at(menuIndex).screen;
}

Dorvane::Dorvane(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_tree(new QTreeWidget(this)),
      m_exit(new QPushButton(caption(u"離開"_s, 'X'), this))
{
    setWindowTitle(u"在校生丙級檢定作業視窗(v6.126)"_s);
    setObjectName(u"dorvane"_s);

    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    m_tree->setAccessibleName(menuEntries().first().caption);
    m_tree->setUniformRowHeights(true);
    m_tree->setExpandsOnDoubleClick(true);

    // Each line hangs under the nearest line above it with a smaller level.
    QList<QTreeWidgetItem *> parents; // parents[level] = last item seen at that level
    const QList<MenuEntry> &entries = menuEntries();
    for (int i = 0; i < entries.size(); ++i) {
        const MenuEntry &e = entries.at(i);
        QTreeWidgetItem *parentItem = nullptr;
        for (int l = std::min<int>(e.level, int(parents.size())) - 1; l >= 0 && !parentItem; --l)
            parentItem = parents.at(l);
        auto *item = parentItem ? new QTreeWidgetItem(parentItem) : new QTreeWidgetItem(m_tree);
        item->setText(0, e.caption);
        item->setData(0, IndexRole, i);
        setPicture(item, e.picture);
        parents.resize(e.level + 1);
        parents[e.level] = item;
        m_items.append(item);
    }
    m_tree->expandAll();

    connect(m_tree, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem *item) {
        if (item->childCount() > 0)
            setPicture(item, MenuEntry::Closed);
    });
    connect(m_tree, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem *item) {
        if (item->childCount() > 0)
            setPicture(item, MenuEntry::Open);
    });
    connect(m_tree, &QTreeWidget::itemClicked, this,
            [this](QTreeWidgetItem *item, int) { open(item->data(0, IndexRole).toInt()); });
    m_tree->installEventFilter(this);
    m_tree->viewport()->installEventFilter(this);

    connect(m_exit, &QPushButton::clicked, this, &Dorvane::exitRequested);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_tree);
    layout->addLayout(buttons);
}

QSize Dorvane::sizeHint() const
{
    // Room for every line of the menu with its headings expanded, where the screen allows.
    const int rows = int(m_items.size());
    const int rowHeight =
        m_tree->sizeHintForRow(0) > 0 ? m_tree->sizeHintForRow(0) : fontMetrics().height() + 4;
    int width = 0;
    for (QTreeWidgetItem *item : m_items) {
        int depth = 0;
        for (QTreeWidgetItem *p = item->parent(); p; p = p->parent())
            ++depth;
        width = std::max(width, (depth + 1) * m_tree->indentation() + 24 +
                                    fontMetrics().horizontalAdvance(item->text(0)));
    }
    return QSize(width + 60, rows * rowHeight + m_exit->sizeHint().height() + 50);
}

QTreeWidgetItem *Dorvane::item(int menuIndex) const
{
    return menuIndex >= 0 && menuIndex < m_items.size() ? m_items.at(menuIndex) : nullptr;
}

void Dorvane::open(int menuIndex)
{
    // Headings and lines whose screen is not in this build open nothing; a click while a line
    // is opening its screen opens nothing more.
    const std::optional<ScreenId> screen = menuScreen(menuIndex);
    if (!screen || m_opening || !m_ctx.openScreen)
        return;
    const QScopedValueRollback opening(m_opening, true);
    // Armed before the screen opens: a modal one runs its own event loop inside openScreen.
    if (m_pressTime.isValid()) {
        const qint64 left =
            QGuiApplication::styleHints()->mouseDoubleClickInterval() - m_pressTime.elapsed();
        if (left > 0)
            new SecondClickGuard(this, m_pressAt, left);
        m_pressTime.invalidate();
    }
    m_ctx.openScreen(*screen);
}

void Dorvane::setPicture(QTreeWidgetItem *item, MenuEntry::Picture picture)
{
    item->setData(0, PictureRole, int(picture));
    QStyle *s = style();
    switch (picture) {
    case MenuEntry::Open:
        item->setIcon(0, folderIcon(true));
        break;
    case MenuEntry::Closed:
        item->setIcon(0, folderIcon(false));
        break;
    case MenuEntry::Leaf:
        item->setIcon(0, s->standardIcon(QStyle::SP_FileIcon));
        break;
    case MenuEntry::NoPicture:
        item->setIcon(0, QIcon());
        break;
    }
}

bool Dorvane::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_tree->viewport() && event->type() == QEvent::MouseButtonPress) {
        m_pressAt = static_cast<QMouseEvent *>(event)->globalPosition();
        m_pressTime.start();
    }
    // Enter on the highlighted line does what a click does, for those who use the keyboard.
    if (watched == m_tree && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && m_tree->currentItem()) {
            open(m_tree->currentItem()->data(0, IndexRole).toInt());
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void Dorvane::closeEvent(QCloseEvent *event)
{
    // The menu has no close box; it goes only with the program, by the exit button.
    if (m_closing)
        event->accept();
    else
        event->ignore();
}

} // namespace dorvane
