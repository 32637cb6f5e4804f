#pragma once

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/forms/recordform.h"
#include "common/seam/desktop.h"
#include "data/table.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace dorvane::registration {

// What the three code-table screens (schools, trades, departments) share: a record form over
// the code table with its fields in a column of labelled boxes and a "流覽" button that shows
// the whole table in a browse window.
class CodeForm : public basform
{
    Q_OBJECT
public:
    CodeForm(AppContext &ctx, const QString &alias, const QString &keyField,
             const QString &windowCaption, const QString &heading)
        : basform(ctx, alias, keyField)
    {
        using namespace Qt::StringLiterals;
        setWindowTitle(windowCaption);
        Label1->setText(heading);
        grid = new QGridLayout(body());
        grid->setColumnStretch(1, 1);
        browseButton = new QPushButton(caption(u"流覽"_s, 'B'), body());
        browseButton->setObjectName(u"browseButton"_s);
        browseButton->setAutoDefault(false);
        connect(browseButton, &QPushButton::clicked, this, [this] {
            guarded(context().desktop, [this] {
                if (!commitFocused())
                    return;
                context().desktop.browse(table(), windowTitle());
                refresh();
            });
        });
    }

    // A labelled text box bound to the field, in the next row; `beside` goes to its right.
    QLineEdit *addField(const QString &label, const QString &field, QWidget *beside = nullptr)
    {
        const int row = grid->rowCount();
        auto *caption = new QLabel(label, body());
        auto *edit = new QLineEdit(body());
        edit->setObjectName(field);
        bindLabel(caption, edit);
        fitToField(edit, table().field(field).width);
        selectAllOnEntry(edit);
        bind(edit, field);
        grid->addWidget(caption, row, 0);
        if (beside) {
            auto *pair = new QHBoxLayout;
            pair->addWidget(edit, 0);
            pair->addWidget(beside, 1);
            grid->addLayout(pair, row, 1);
        } else {
            grid->addWidget(edit, row, 1, Qt::AlignLeft);
        }
        return edit;
    }

    // The browse button under the fields; call after the last field.
    void finishFields()
    {
        const int row = grid->rowCount();
        grid->setRowStretch(row, 1);
        grid->addWidget(browseButton, row + 1, 0, 1, 2, Qt::AlignLeft);
        setupDone();
    }

    QGridLayout *grid;
    QPushButton *browseButton;
};

} // namespace dorvane::registration
