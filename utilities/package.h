#pragma once

#include "common/progress.h"

#include <QDialog>
#include <QString>
#include <QStringList>

#include <functional>

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

namespace dorvane {
struct AppContext;
}

namespace dorvane::utilities {

struct BackupPlan
{
    QString program; // the archiver found on the search path
    QStringList arguments;
    QString workingDir; // the folder above the source folder, so entries are data/<file>
    QString output;     // the archive asked for
    QString temporary;  // where the archiver writes it, beside the output
};

// What "開始打包" runs, from the two boxes (each trimmed; a relative name is one of the
// application folder): `arj a -je <temporary> <folder>/<pattern> -x<output> -x<temporary>
// -x<folder>/snapshots/` in the folder above the source folder. Throws Error for an empty box,
// a source folder that is not there, or a missing archiver ("找不到壓縮程式 arj，請先安裝。").
BackupPlan planBackup(const QString &appDir, const QString &outputBox, const QString &sourcesBox);

struct BackupResult
{
    QString output;
    int files = 0;
};

// Runs the plan without a shell, standard input closed, and waits for the archiver to end;
// the new archive replaces the output only when the archiver succeeded, so a failed run leaves
// the earlier backup as it was. A failure throws Error with the archiver's exit code and the
// last lines it printed. progress receives the archiver's latest line now and then.
BackupResult runBackup(const BackupPlan &plan, const Progress &progress = {});

// "已完成備份：<output>（n 個檔案）"
QString backupDoneMessage(const BackupResult &result);

// "資料打包視窗"
class package : public QDialog
{
    Q_OBJECT
public:
    explicit package(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *outputEdit() const { return m_output; }
    QLineEdit *sourcesEdit() const { return m_sources; }
    QPushButton *startButton() const { return m_start; }
    QLabel *statusText() const { return m_status; }

private:
    void start();

    AppContext &m_ctx;
    QLineEdit *m_output;
    QLineEdit *m_sources;
    QPushButton *m_start;
    QLabel *m_status;
    QProgressBar *m_busy;
};

void openpackage(AppContext &ctx);

} // namespace dorvane::utilities
