/*
 * Lets the user pick a row by moving the table's own pointer. The constructor changes the table's
 * order, copies its rows into the list with their record numbers, and ties the current line to
 * Table::go(). accept() then passes the table, standing on the chosen row, to m_resultOf and keeps
 * the text that comes back.
 */
#include "common/controls/codepicker.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "data/database.h"
#include "data/table.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace dorvane {

using namespace Qt::StringLiterals;

CodePicker::CodePicker(AppContext &ctx, const QString &alias, const QString &tag,
                       const QString &codeField, const QString &nameField, const QString &caption,
                       std::function<QString(const Table &)> resultOf)
    : QDialog(ctx.parent), m_table(ctx.db.open(alias)), m_resultOf(std::move(resultOf))
{
    setWindowTitle(caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    // Read before setOrder() replaces it, since the destructor needs the old order.
    m_orderBefore = m_table->order();
    m_table->setOrder(tag);

    list = new QTreeWidget(this);
    list->setObjectName(u"list"_s);
    list->setAccessibleName(caption);
    list->setColumnCount(2);
    list->setHeaderHidden(true);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    const QList<int> recnos = m_table->select();
    QList<QTreeWidgetItem *> items;
    items.reserve(recnos.size());
    // The fields are looked up once here and not by name again for every row.
    const FieldRef code = m_table->ref(codeField);
    const FieldRef name = m_table->ref(nameField);
    for (int recno : recnos) {
        const Row row = m_table->rowAt(recno);
        auto *item = new QTreeWidgetItem({row.str(code), row.str(name)});
        // A line's position says nothing about its record number, so the number travels with the
        // item.
        item->setData(0, Qt::UserRole, recno);
        items.append(item);
    }
    list->addTopLevelItems(items);
    list->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    list->header()->setStretchLastSection(true);
    list->setMinimumSize(fontMetrics().horizontalAdvance(QString(32, u'M')),
                         fontMetrics().height() * 16);

    // The namespace is spelled out because the parameter caption hides the function of that name.
    okButton = new QPushButton(dorvane::caption(u"確定"_s, 'Y'), this);
    okButton->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(okButton);
    auto *outer = new QVBoxLayout(this);
    outer->addWidget(list, 1);
    outer->addLayout(buttons);

    connect(list, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *current) {
        // current is null when the list has no current line; the table pointer then stays where it
        // is.
        if (current)
            m_table->go(current->data(0, Qt::UserRole).toInt());
    });
    connect(list, &QTreeWidget::itemActivated, this, [this] { accept(); });
    connect(okButton, &QPushButton::clicked, this, [this] { accept(); });

    // Comes after the connections, so that making the first line current also moves the table to
    // that row. An empty list leaves the pointer alone.
    if (list->topLevelItemCount() > 0)
        list->setCurrentItem(list->topLevelItem(0));
    list->setFocus();
}

CodePicker::~CodePicker()
{
    // The order goes back; the pointer stays on the chosen row.
    if (m_table->order() != m_orderBefore)
        m_table->setOrder(m_orderBefore);
}

void CodePicker::accept()
{
    // The dialog closes as accepted even with no line to take, so an empty m_result is what tells
    // that nothing was picked.
    m_result.clear();
    if (list->currentItem() && m_table->recno() != 0)
        m_result = m_resultOf(*m_table);
    QDialog::accept();
}

} // namespace dorvane
