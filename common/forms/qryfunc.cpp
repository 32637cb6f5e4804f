/*
 * Runs the seek panel: it takes the typed text, looks for a row with the finder or a seek, and
 * reports through found() and closed(). The table pointer is moved to the hit or put back where it
 * was.
 */
#include "common/forms/qryfunc.h"

#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "data/table.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

using namespace Qt::StringLiterals;

namespace dorvane {

qryfunc::qryfunc(Desktop &desktop, QWidget *parent) : QFrame(parent), m_desktop(desktop)
{
    setObjectName(u"qryfunc"_s);
    setFrameShape(QFrame::StyledPanel);
    auto *row = new QHBoxLayout(this);
    prompt = new QLabel(u"請輸入您要查詢的資料"_s, this);
    text = new QLineEdit(this);
    bindLabel(prompt, text);
    startcmd = new QPushButton(u"開始"_s, this);
    endcmd = new QPushButton(u"結束"_s, this);
    for (QPushButton *b : {startcmd, endcmd})
        b->setAutoDefault(false);
    row->addWidget(prompt);
    row->addWidget(text, 1);
    row->addWidget(startcmd);
    row->addWidget(endcmd);
    connect(startcmd, &QPushButton::clicked, this,
            [this] { guarded(m_desktop, [this] { start(); }); });
    connect(text, &QLineEdit::returnPressed, this,
            [this] { guarded(m_desktop, [this] { start(); }); });
    connect(endcmd, &QPushButton::clicked, this, [this] {
        hide();
        Q_EMIT closed();
    });
    hide();
}

void qryfunc::open()
{
    text->clear();
    show();
    text->setFocus(Qt::OtherFocusReason);
}

void qryfunc::start()
{
    if (!m_table)
        return;
    const QString wanted = text->text();
    // Both a seek and a finder may move the pointer, so the old record is noted first.
    const int before = m_table->recno();
    int recno = 0;
    if (m_finder)
        recno = m_finder(*m_table, wanted);
    else if (m_table->seek(wanted))
        recno = m_table->recno();
    hide();
    // A finder may return a number without moving there, so go() does it. If go() fails, the text
    // counts as not found.
    if (recno <= 0 || !m_table->go(recno)) {
        // A seek that failed left the pointer past the end: the row shown stays current.
        if (before > 0)
            m_table->go(before);
        m_desktop.info(u"查不到您所輸入的資料<"_s + wanted + u">"_s, u"訊息欄"_s);
    } else {
        Q_EMIT found(recno);
    }
    // Follows found() on a hit, so a receiver of closed() already sees the new row.
    Q_EMIT closed();
}

} // namespace dorvane
