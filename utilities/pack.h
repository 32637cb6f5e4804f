#pragma once

#include "common/progress.h"

#include <QDialog>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class Database;
} // namespace dorvane

namespace dorvane::utilities {

struct PackResult
{
    int files = 0;   // table files reorganised
    int removed = 0; // rows marked deleted that are gone for good
};

// Reorganises every *.dbf file of the folder (the data folder's free tables as well), in name
// order, after one snapshot of them all: the deleted rows are dropped and the tags rebuilt. A
// file that cannot be opened or written, or one cut short (whose missing tail packing would
// make final), stops the run at that file with Error naming it; the files before it are done.
// progress is told each file's name (and the files done of all) before the file is worked on.
// Every table must have been let go of (AppContext::closeScreensAndTables); the tables are
// shared again afterwards.
PackResult packFolder(Database &db, const QString &folder, const Progress &progress = {});

// "資料重整視窗"
class pack : public QDialog
{
    Q_OBJECT
public:
    explicit pack(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *folderEdit() const { return m_folder; }
    QLabel *fileText() const { return m_file; }
    QPushButton *startButton() const { return m_start; }

private:
    void start();

    AppContext &m_ctx;
    QLineEdit *m_folder;
    QLabel *m_file;
    QPushButton *m_start;
};

// Closes every open screen and table, as the menu's exit does, then runs the screen.
void openpack(AppContext &ctx);

} // namespace dorvane::utilities
