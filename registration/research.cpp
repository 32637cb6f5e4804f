/*
 * Finds one candidate by admission number, ID number or name and hands back the record number.
 * runResearch() shows the dialog; its button runs start(), which passes the box texts to
 * researchSeek(), keeps the answer in m_result and closes the dialog. A result of 0 also covers a
 * dialog closed without a search.
 */
#include "registration/research.h"

#include "common/context.h"
#include "common/controls/inputrules.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/table.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

int researchSeek(Table &studata1, Desktop &desktop, const ResearchInput &input)
{
    QString tag;
    QString value;
    if (!input.regno.trimmed().isEmpty()) {
        tag = u"regno"_s;
        value = input.regno.trimmed();
    } else if (!input.id.trimmed().isEmpty()) {
        tag = u"p_id"_s;
        value = input.id.trimmed();
    } else if (!input.name.trimmed().isEmpty()) {
        tag = u"p_name"_s;
        value = input.name.trimmed();
    } else {
        return 0;
    }
    // The order is changed only when there is something to look for; with all boxes empty the
    // table keeps the order it had. A failed search does not go on to the next box.
    studata1.setOrder(tag);
    if (studata1.seek(value))
        return studata1.recno();
    desktop.error(u"找不到<"_s + value + u'>');
    return 0;
}

research::research(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(u"查詢視窗"_s);
    auto *outer = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    outer->addLayout(form);

    regnoBox = new QLineEdit;
    regnoBox->setMaxLength(8);
    regnoBox->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,8}"_s), regnoBox));
    idBox = new QLineEdit;
    idBox->setMaxLength(10);
    // The letter is optional and the digits may be few, so the start of an ID such as "A12" can be
    // searched for.
    idBox->setValidator(new UpperCaseValidator(QRegularExpression(u"[A-Z]?\\d{0,9}"_s), idBox));
    nameBox = new QLineEdit;
    nameBox->setMaxLength(10);
    setInputMethod(regnoBox, false);
    setInputMethod(idBox, false);
    setInputMethod(nameBox, true);
    const QList<std::pair<QString, QLineEdit *>> rows = {{u"[請輸入准考證號碼]"_s, regnoBox},
                                                         {u"[請輸入身份證字號]"_s, idBox},
                                                         {u"[請輸入姓名]"_s, nameBox}};
    for (const auto &[text, box] : rows) {
        auto *label = new QLabel(text);
        bindLabel(label, box);
        form->addRow(label, box);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    startButton = new QPushButton(caption(u"開始查詢"_s, 'R'));
    startButton->setDefault(true);
    buttons->addWidget(startButton);
    outer->addLayout(buttons);
    connect(startButton, &QPushButton::clicked, this, &research::start);
}

void research::start()
{
    guarded(m_ctx.desktop, [this] {
        auto stu = m_ctx.db.open(u"studata1"_s);
        m_result =
            researchSeek(*stu, m_ctx.desktop, {regnoBox->text(), idBox->text(), nameBox->text()});
    });
    // The dialog closes after one attempt, found or not. m_result stays 0 unless the search
    // assigned it.
    accept();
}

int runResearch(AppContext &ctx, QWidget *parent)
{
    // The dialog lives on the stack, so its result is read before the function returns.
    research screen(ctx, parent ? parent : ctx.parent);
    screen.exec();
    return screen.foundRecno();
}

} // namespace dorvane::registration
