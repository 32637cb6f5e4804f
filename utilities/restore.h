#pragma once

#include "common/snapshots.h"

#include <QDialog>
#include <QList>

class QPlainTextEdit;
class QPushButton;
class QTreeWidget;

namespace dorvane {
struct AppContext;
}

namespace dorvane::utilities {

// "將以「<job>」之前（<time>）的資料取代目前的 <tables>，確定嗎?"
QString restoreQuestion(const Snapshot &snapshot);
// "已將 studata1（120 筆）還原為「匯入資料」之前（115/06/01 09:30:15）的資料。"
QString restoredMessage(const Snapshot &snapshot);
// "上次的「<job>」（<time> 開始）沒有完成，資料可能只處理了一部分。要還原到「<job>」之前的資料嗎?"
QString recoveryQuestion(const Snapshot &snapshot);

// Closes every screen and table, puts the snapshot back and says what was restored. Throws
// Error (a damaged snapshot, a table still held, a file that cannot be written).
void restoreAndTell(AppContext &ctx, const Snapshot &snapshot);

// At start-up: a bulk step that was cut off is told, and the user may go back to just before
// it (Yes) or keep the data as it is (No, recorded in the log). Only the newest such step is
// asked about; older ones (left by a log that was lost) are recorded as kept.
void offerRecovery(AppContext &ctx);

// "資料還原": the snapshots, newest first, with the log's line of each, and "還原".
class restore : public QDialog
{
    Q_OBJECT
public:
    explicit restore(AppContext &ctx, QWidget *parent = nullptr);

    QTreeWidget *list() const { return m_list; }
    QPlainTextEdit *logView() const { return m_log; }
    QPushButton *restoreButton() const { return m_restore; }
    QPushButton *exitButton() const { return m_exit; }

    // Reads the snapshots and the log again.
    void reload();

private:
    void restoreChosen();

    AppContext &m_ctx;
    QList<Snapshot> m_snapshots;
    QTreeWidget *m_list;
    QPlainTextEdit *m_log;
    QPushButton *m_restore;
    QPushButton *m_exit;
};

void openrestore(AppContext &ctx);

} // namespace dorvane::utilities
