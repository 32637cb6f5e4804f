/*
 * Builds code lists without a parent, so the caller must place them in a layout to give them an
 * owner.
 */
#include "common/controls/codelists.h"

#include "common/controls/widgets.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace dorvane {

QListWidget *codeList(const QList<CodeName> &items)
{
    auto *list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const auto &it : items) {
        auto *item = new QListWidgetItem(it.code + u' ' + it.name);
        // Lets the code be read back without cutting the shown text at its space.
        item->setData(Qt::UserRole, it.code);
        list->addItem(item);
    }
    return list;
}

QVBoxLayout *labelledList(const QString &title, QListWidget *list)
{
    auto *col = new QVBoxLayout;
    auto *label = new QLabel(title);
    bindLabel(label, list);
    col->addWidget(label);
    col->addWidget(list, 1);
    return col;
}

} // namespace dorvane
