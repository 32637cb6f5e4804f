/*
 * Copies a table to a DBF, text or Excel file and shows the dialog that collects the output name,
 * the source and the format. The start button packs the controls into a TableExportOptions and
 * passes it to exportTable(), which picks the source table, adds the extension and writes.
 * Choosing a source browses the file once and keeps just its path, so the file is opened again
 * when the export runs. The dialog stays open after an export, and several can be made in a row.
 */
#include "common/forms/exportdialog.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/output/exporttarget.h"
#include "common/output/workbook.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"

#include <QButtonGroup>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace dorvane {

using namespace Qt::StringLiterals;

// formTable is borrowed and may be null; without a source path there is then nothing to export.
QString exportTable(AppContext &ctx, Table *formTable, const TableExportOptions &options)
{
    // Declared at function level so that an opened source table lives until the copy is done;
    // table merely points at it or at the form's table.
    std::unique_ptr<Table> sourceTable;
    Table *table = formTable;
    const QString sourcePath = options.sourcePath.trimmed();
    if (!sourcePath.isEmpty()) {
        // absoluteFilePath() leaves an absolute path as it is and puts a relative one under the
        // application folder.
        sourceTable = openOutsideTable(ctx.desktop, QDir(ctx.appDir).absoluteFilePath(sourcePath));
        table = sourceTable.get();
    } else if (table) {
        // Without a source the user sees what is about to be written.
        ctx.desktop.browse(*table, table->name());
    }
    const QString name = QDir::fromNativeSeparators(options.outputName.trimmed());
    if (!table || name.isEmpty())
        return {};

    // The extension is added and not exchanged: "DATA1" becomes "DATA1.dbf", while "a.txt"
    // exported to Excel becomes "a.txt.xlsx".
    const QString base = QDir(ctx.appDir).absoluteFilePath(name);
    QString written;
    switch (options.format) {
    case TableExportFormat::Dbf: {
        written = base + u".dbf"_s;
        // Runs before the copy, so that an Error thrown here leaves the target file as it was.
        refuseDatabaseTable(ctx.db, written);
        table->copyToDbf(written);
        break;
    }
    case TableExportFormat::Text:
        written = base + u".txt"_s;
        table->copyToText(written);
        break;
    case TableExportFormat::Excel:
        written = base + u".xlsx"_s;
        saveTableWorkbook(*table, written);
        ctx.desktop.showWorkbook(written);
        break;
    }
    // Reached after the file is written; an exception from a step above skips the message.
    ctx.desktop.info(u"匯出完畢"_s);
    return written;
}

// The form's table is borrowed, so it has to outlive the dialog. Without a parent the desktop's
// dialog parent is used.
ExportDialog::ExportDialog(AppContext &ctx, Table *formTable, QWidget *parent)
    : QDialog(parent ? parent : ctx.desktop.dialogParent()), m_ctx(ctx), m_table(formTable)
{
    setWindowTitle(u"檔案輸出格式視窗"_s);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *nameLabel = new QLabel(u"[輸出檔名]"_s, this);
    outputName =
        new QLineEdit(QDir::toNativeSeparators(QDir(ctx.appDir).filePath(u"DATA1"_s)), this);
    bindLabel(nameLabel, outputName);

    auto *sourceLabel = new QLabel(u"[來源]"_s, this);
    source = new QLineEdit(this);
    bindLabel(sourceLabel, source);
    openSource = new QToolButton(this);
    openSource->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    openSource->setToolTip(u"開啟來源檔案"_s);
    openSource->setAccessibleName(u"開啟來源檔案"_s);

    auto *formats = new QGroupBox(this);
    formats->setAccessibleName(u"輸出格式"_s);
    formatDbf = new QRadioButton(u"資料庫格式"_s, formats);
    formatExcel = new QRadioButton(u"MS-EXCEL"_s, formats);
    formatText = new QRadioButton(u"純文字檔"_s, formats);
    // Ties the three formats together so that checking one unchecks the others. No ids are given,
    // as options() asks the buttons themselves.
    auto *group = new QButtonGroup(this);
    group->addButton(formatDbf);
    group->addButton(formatExcel);
    group->addButton(formatText);
    // The same default as TableExportOptions::format.
    formatDbf->setChecked(true);
    auto *formatColumn = new QVBoxLayout(formats);
    formatColumn->addWidget(formatDbf);
    formatColumn->addWidget(formatExcel);
    formatColumn->addWidget(formatText);

    auto *explanation = new QLabel(
        u"本功能會依<輸出檔名>設定的檔案名稱，將目前的考生基本資料(含成績)檔資料轉出至指定的檔中，"
        u"而這個輸出檔是可以指定輸出的格式(DBF 或 XLS)"_s,
        this);
    // The text contains "<輸出檔名>", which rich text would take for a tag and not show; plain text
    // keeps it readable.
    explanation->setTextFormat(Qt::PlainText);
    explanation->setWordWrap(true);

    startButton = new QPushButton(caption(u"開始轉出"_s, 'T'), this);
    endButton = new QPushButton(caption(u"結束作業"_s, 'X'), this);
    // With auto-default on, Enter in one of the text boxes would press a button and could start
    // the export.
    startButton->setAutoDefault(false);
    endButton->setAutoDefault(false);

    auto *grid = new QGridLayout;
    grid->addWidget(nameLabel, 0, 0);
    grid->addWidget(outputName, 0, 1, 1, 2);
    grid->addWidget(sourceLabel, 1, 0);
    grid->addWidget(source, 1, 1);
    grid->addWidget(openSource, 1, 2);
    grid->setColumnStretch(1, 1);
    // Room for 40 wide letters, so that a usual path can be read without scrolling.
    outputName->setMinimumWidth(fontMetrics().horizontalAdvance(QString(40, u'M')));

    auto *lower = new QHBoxLayout;
    lower->addWidget(formats);
    lower->addWidget(explanation, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(startButton);
    buttons->addWidget(endButton);

    auto *outer = new QVBoxLayout(this);
    outer->addLayout(grid);
    outer->addLayout(lower);
    outer->addLayout(buttons);

    connect(openSource, &QToolButton::clicked, this, [this] { chooseSource(); });
    connect(startButton, &QPushButton::clicked, this, [this] { start(); });
    connect(endButton, &QPushButton::clicked, this, &QDialog::accept);
}

TableExportOptions ExportDialog::options() const
{
    TableExportOptions o;
    o.outputName = outputName->text();
    o.sourcePath = source->text();
    // DBF is what remains when neither of the other two buttons is checked.
    o.format = formatExcel->isChecked()  ? TableExportFormat::Excel
               : formatText->isChecked() ? TableExportFormat::Text
                                         : TableExportFormat::Dbf;
    return o;
}

void ExportDialog::chooseSource()
{
    guarded(m_ctx.desktop, [this] {
        const QString path =
            m_ctx.desktop.openFile(u"開啟來源檔案"_s, u"資料檔(*.dbf)"_s, m_ctx.appDir, u"開啟"_s);
        if (path.isEmpty())
            return;
        {
            // The table lives in its own block and is closed before the path is stored, so it is
            // not left open when exportTable() opens the same file later.
            std::unique_ptr<Table> table = openOutsideTable(m_ctx.desktop, path);
            m_ctx.desktop.browse(*table, table->name());
        }
        // Reached once the file has been opened and browsed; if opening it throws, the earlier
        // source stays in the box.
        source->setText(QDir::toNativeSeparators(path));
    });
}

void ExportDialog::start()
{
    const TableExportOptions o = options();
    guarded(m_ctx.desktop, [this, &o] { exportTable(m_ctx, m_table, o); });
}

QString ExportDialog::fdsch(const QString &code) const
{
    // The member hides the free function of the same name, so the namespace has to be written out;
    // the two lookups below need it for the same reason.
    return dorvane::fdsch(m_ctx.db, code);
}

QString ExportDialog::fddept(const QString &code) const
{
    return dorvane::fddept(m_ctx.db, code);
}

QString ExportDialog::fdkind(const QString &code) const
{
    return dorvane::fdkind(m_ctx.db, code);
}

} // namespace dorvane
