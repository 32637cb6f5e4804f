/*
 * Shows the table of postal areas as an editable grid with a row for new entries at its end, and
 * removes rows without a code on closing. The constructor stacks an AppendRowModel on a TableModel
 * over the form's table. Closing goes through done(), where pending input is written first and
 * blank codes are deleted after it.
 */
#include "registration/zip.h"

#include "common/context.h"
#include "common/forms/appendrowmodel.h"
#include "common/forms/tablemodel.h"
#include "common/seam/desktop.h"
#include "data/table.h"

#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

namespace dorvane::registration {

using namespace Qt::StringLiterals;

int dropZipWithoutCode(Table &zipTable)
{
    const FieldRef code = zipTable.ref(u"zip_no");
    return zipTable.deleteWhere([&code](const Row &row) { return row.isBlank(code); });
}

zip::zip(AppContext &ctx) : basform1(ctx, u"zip"_s)
{
    setWindowTitle(u"郵遞區號作業"_s);
    Label1->setText(u"郵遞區號作業"_s);
    // The form's own button bar is not used here; rows are edited and added in the grid itself.
    Sltbtn1->hide();
    table().setOrder(u"zip_no"_s);

    auto *tableModel = new TableModel(table(), {u"代碼"_s, u"縣市名稱"_s}, this);
    tableModel->setErrorHandler([&ctx](const QString &why) { ctx.desktop.error(why); });
    model = new AppendRowModel(tableModel, this);

    grid = new QTableView(body());
    grid->setObjectName(u"grid"_s);
    grid->setAccessibleName(u"郵遞區號作業"_s);
    grid->setModel(model);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed | QAbstractItemView::SelectedClicked);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setColumnWidth(0, fontMetrics().horizontalAdvance(u"代碼代碼代碼"_s));
    grid->setMinimumSize(fontMetrics().horizontalAdvance(QString(44, u'M')),
                         fontMetrics().height() * 20);
    // The new row takes its place in code order; the cursor follows it (to the name after a
    // code was typed).
    connect(model, &AppendRowModel::appended, this, [this](int row, int column) {
        // A row outside the model would give an invalid index and take the cursor away, so the
        // cursor then stays where it is.
        if (row < 0 || row >= model->rowCount())
            return;
        // Column 0 is the code: after it the cursor goes on to column 1, otherwise it stays in the
        // column typed in.
        const QModelIndex at = model->index(row, column == 0 ? 1 : column);
        grid->setCurrentIndex(at);
        grid->scrollTo(at);
    });

    auto *column = new QVBoxLayout(body());
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(grid);
    setupDone();
}

void zip::done(int result)
{
    // A cell still being typed into is written before the blank codes go.
    grid->setFocus();
    // flush() has to come before the deletion, so that a row still pending is judged by what was
    // typed into it.
    guarded(context().desktop, [this] {
        model->flush();
        dropZipWithoutCode(table());
    });
    // Runs whatever happened inside guarded(), so an error there is reported but does not keep the
    // screen open.
    basform1::done(result);
}

void openZip(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        zip form(ctx);
        form.exec();
    });
}

} // namespace dorvane::registration
