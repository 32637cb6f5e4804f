#pragma once

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;
class QRadioButton;
class QToolButton;

namespace dorvane {

struct AppContext;
class Database;
class Table;

// The export dialog of the record forms' print button (the record forms' `output` dialog; the
// candidate export screen registration::output is another screen).
enum class TableExportFormat { Dbf, Excel, Text };

struct TableExportOptions
{
    QString outputName; // without extension; a relative name is taken in the application folder
    QString sourcePath; // a DBF to export instead of the form's table; empty: the form's table
    TableExportFormat format = TableExportFormat::Dbf;
};

// The export: the source file (or, without one, the form's table after the user has seen it
// in a browse window) is copied with its filter and without deleted rows to the output name
// with ".dbf", ".xlsx" (then opened in the spreadsheet program) or ".txt" (fixed width), and
// "匯出完畢" is shown. With no output name nothing is written and nothing is shown. Returns
// the path written, or empty. Throws Error for a source or target that cannot be used.
QString exportTable(AppContext &ctx, Table *formTable, const TableExportOptions &options);

// "檔案輸出格式視窗", modal.
class ExportDialog : public QDialog
{
    Q_OBJECT
public:
    ExportDialog(AppContext &ctx, Table *formTable, QWidget *parent = nullptr);

    QLineEdit *outputName;
    QLineEdit *source;
    QToolButton *openSource;
    QRadioButton *formatDbf;
    QRadioButton *formatExcel;
    QRadioButton *formatText;
    QPushButton *startButton; // "開始轉出(&T)"
    QPushButton *endButton;   // "結束作業(&X)"

    TableExportOptions options() const;

    // Lookups with the code as argument, as the dialog's callers use them.
    QString fdsch(const QString &code) const;
    QString fddept(const QString &code) const;
    QString fdkind(const QString &code) const;

private:
    void chooseSource();
    void start();

    AppContext &m_ctx;
    Table *m_table;
};

} // namespace dorvane
