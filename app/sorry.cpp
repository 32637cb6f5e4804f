/*
 * Builds a small fixed-text modal dialog and runs it on the stack, so the caller gets control back
 * only after the user has closed it.
 */
#include "app/sorry.h"

#include "common/context.h"

#include <QLabel>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane {

Sorry::Sorry(QWidget *parent) : QDialog(parent)
{
    setObjectName(u"sorry"_s);
    setWindowTitle(u"粉抱歉"_s);
    // CustomizeWindowHint turns off the default title-bar set, so the close box has to be named
    // among the flags to appear.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint);
    setModal(true);
    auto *text = new QLabel(u"粉抱歉!本版目前尚未提供這項功能"_s, this);
    text->setAlignment(Qt::AlignCenter);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(40, 30, 40, 30);
    layout->addWidget(text);
}

void Sorry::open(AppContext &ctx)
{
    Sorry dialog(ctx.parent);
    dialog.exec();
}

} // namespace dorvane
