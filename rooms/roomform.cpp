/*
 * Small helpers for room forms: two build preset widgets, and one looks up a room's row while
 * respecting the table's filter.
 */
#include "rooms/roomform.h"

#include "data/table.h"

#include <QLineEdit>
#include <QToolButton>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

QLineEdit *readOnlyBox(QWidget *parent, int chars, const QString &name)
{
    auto *box = new QLineEdit(parent);
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::ClickFocus);
    box->setAccessibleName(name);
    box->setMinimumWidth(box->fontMetrics().horizontalAdvance(QString(chars, u'中')) + 12);
    return box;
}

QToolButton *pickerButton(QWidget *parent, const QString &tip)
{
    auto *b = new QToolButton(parent);
    b->setText(u"…"_s);
    b->setToolTip(tip);
    b->setAccessibleName(tip);
    return b;
}

int firstShownRoom(Table &rooms, const QByteArray &code)
{
    // Empty bounds would make keyRange cover the whole tag, and the first shown room would pass
    // for a match.
    if (code.isEmpty())
        return 0;
    for (int r : rooms.keyRange(u"clano"_s, code, code)) {
        // A table without a filter gives an empty function here, which counts as showing the row.
        const RowFilter shown = rooms.filter();
        if (!shown || shown(rooms.rowAt(r)))
            return r;
    }
    return 0;
}

} // namespace dorvane::rooms
