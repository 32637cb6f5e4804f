#include "registration/minus.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/table.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

QString lowerDivision(const QString &code)
{
    if (code.size() != 1)
        return code;
    const QChar c = code.at(0);
    // The stored codes are letters; the digits are what older files carried. Both count from
    // their first code, so "above 2" is above B for the letters.
    if ((c >= u'C' && c <= u'Z') || (c >= u'3' && c <= u'9'))
        return QString(QChar(char16_t(c.unicode() - 1)));
    return code;
}

int lowerDivisionCodes(Database &db)
{
    std::shared_ptr<Table> studata1 = db.open(u"studata1"_s);
    Table &t = *studata1;
    int changed = 0;
    // Every candidate, as the data checks see them, whatever the candidate screen filtered; the
    // screens hear of it once, afterwards.
    const EveryRow all(t);
    BulkChange bulk(u"部別代碼轉碼"_s, {&t});
    const FieldRef field = t.ref(u"p_cor");
    for (int recno : t.select()) {
        const QString code = t.rowAt(recno).str(field);
        const QString lowered = lowerDivision(code);
        if (lowered == code)
            continue;
        t.setValueAt(recno, field, lowered);
        ++changed;
    }
    bulk.finish(changed);
    return changed;
}

minus::minus(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(u"修正部別特別處理視窗"_s);
    setObjectName(u"minus"_s);
    setModal(true);
    auto *layout = new QVBoxLayout(this);
    auto *text =
        new QLabel(u"按下「開始修正」按鈕前，請先確定該檔是否確有需要修正部別代碼，如果確定"
                   u"系統會將原<3456>改為<2345>"_s);
    text->setTextFormat(Qt::PlainText);
    text->setWordWrap(true);
    text->setMinimumWidth(440);
    layout->addWidget(text);
    layout->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    m_start = new QPushButton(u"開始修正(&F)"_s);
    m_exit = new QPushButton(u"結束作業(&X)"_s);
    for (QPushButton *b : {m_start, m_exit}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);
    connect(m_start, &QPushButton::clicked, this, &minus::start);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    m_exit->setFocus(); // a stray key must not start the rewrite of every division code
}

void minus::start()
{
    guarded(m_ctx.desktop, [this] {
        lowerDivisionCodes(m_ctx.db);
        m_ctx.desktop.info(u"修正完畢"_s);
    });
}

void openminus(AppContext &ctx)
{
    minus screen(ctx, ctx.parent);
    screen.exec();
}

} // namespace dorvane::registration
