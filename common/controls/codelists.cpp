#include "common/controls/codelists.h"

#include "common/controls/widgets.h"
#include "data/big5.h"
#include "data/database.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace dorvane {

QList<CodeName> codeNames(Database &db, const QString &table, const QString &codeField,
                          const QString &nameField)
{
    auto t = db.open(table);
    QList<CodeName> out;
    const QList<int> rows = t->select();
    out.reserve(rows.size());
    for (int recno : rows) {
        const Row r = t->rowAt(recno);
        out.append({r.str(codeField), r.str(nameField)});
    }
    std::stable_sort(out.begin(), out.end(), [](const CodeName &a, const CodeName &b) {
        return Big5::encode(a.code) < Big5::encode(b.code);
    });
    return out;
}

QListWidget *codeList(const QList<CodeName> &items)
{
    auto *list = new QListWidget;
    list->setSelectionMode(QAbstractItemView::MultiSelection);
    for (const auto &it : items) {
        auto *item = new QListWidgetItem(it.code + u' ' + it.name);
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
