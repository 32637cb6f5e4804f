/*
 * Puts data tables back to a snapshot taken before a job, either picked by the user in the dialog
 * or offered when an earlier job was cut off. Both ways ask first and then go through
 * restoreAndTell, called inside guarded. In the dialog, reload fills m_snapshots and the visible
 * rows in one order, restoreChosen turns the current row back into a snapshot by its index, and
 * reload runs again afterwards. The texts shown are built by small functions from the Snapshot or
 * log entry alone.
 */
#include "utilities/restore.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "data/database.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::utilities {

namespace {

QString tableList(const Snapshot &s)
{
    return s.tableNames().join(u"、"_s);
}

// "studata1 120、deptno 30": each table with its rows when the copy was taken.
QString tablesWithRows(const Snapshot &s)
{
    QStringList out;
    // A table marked absent has no row count to show, so it gets a dash: "studata1 120、deptno -".
    for (const SnapshotTable &t : s.tables)
        out << t.name + u' ' + (t.absent ? u"-"_s : QString::number(t.rows));
    return out.join(u"、"_s);
}

QString entryText(const LogEntry &e)
{
    return shownDateTime(e.start) + u" ～ "_s + shownDateTime(e.end) + u"  "_s + e.job + u"  "_s +
           e.tables.join(u"、"_s) + u"  "_s + e.result;
}

} // namespace

QString restoreQuestion(const Snapshot &s)
{
    return u"將以「"_s + s.job + u"」之前（"_s + s.shownTime() + u"）的資料取代目前的 "_s +
           tableList(s) + u"，確定嗎?"_s;
}

QString restoredMessage(const Snapshot &s)
{
    QStringList tables;
    for (const SnapshotTable &t : s.tables) {
        // For a table that had no file when the copy was taken, going back means removing today's
        // file, so the message says that instead of a row count.
        tables << t.name + (t.absent ? u"（當時沒有這個檔案，已移除）"_s
                                     : u"（"_s + QString::number(t.rows) + u" 筆）"_s);
    }
    return u"已將 "_s + tables.join(u"、"_s) + u"還原為「"_s + s.job + u"」之前（"_s +
           s.shownTime() + u"）的資料。"_s;
}

QString recoveryQuestion(const Snapshot &s)
{
    return u"上次的「"_s + s.job + u"」（"_s + s.shownTime() +
           u" 開始）沒有完成，資料可能只處理了一部分。要還原到「"_s + s.job + u"」之前的資料嗎?"_s;
}

void restoreAndTell(AppContext &ctx, const Snapshot &snapshot)
{
    // Each open screen writes the field being edited and lets go of its tables first.
    ctx.closeScreensAndTables();
    // If this throws, the caller's guarded gets the error and the success message below is
    // skipped.
    restoreSnapshot(ctx.db, snapshot);
    ctx.desktop.info(restoredMessage(snapshot));
}

void offerRecovery(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        const QString dataDir = ctx.db.dataDir();
        const QList<Snapshot> cut = interruptedSteps(dataDir);
        if (cut.isEmpty())
            return;
        // Relies on interruptedSteps giving the newest step first; the loop below starts at 1 for
        // the same reason.
        const Snapshot &newest = cut.first();
        if (ctx.desktop.ask(recoveryQuestion(newest))) {
            restoreAndTell(ctx, newest);
            // Settled only after the restore has returned: if it throws, control leaves the lambda
            // and neither this step nor the older ones are settled.
            settleInterrupted(dataDir, newest, true);
        } else {
            settleInterrupted(dataDir, newest, false);
        }
        for (qsizetype i = 1; i < cut.size(); ++i)
            settleInterrupted(dataDir, cut.at(i), false);
    });
}

restore::restore(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_list(new QTreeWidget(this)), m_log(new QPlainTextEdit(this)),
      m_restore(new QPushButton(caption(u"還原"_s, 'R'), this)),
      m_exit(new QPushButton(caption(u"離開"_s, 'X'), this))
{
    setObjectName(u"restore"_s);
    setWindowTitle(u"資料還原"_s);
    setModal(true);

    auto *listLabel = new QLabel(u"[備份資料]"_s, this);
    m_list->setColumnCount(4);
    m_list->setHeaderLabels({u"時間"_s, u"作業"_s, u"資料表與筆數"_s, u"作業紀錄"_s});
    m_list->setRootIsDecorated(false);
    m_list->setUniformRowHeights(true);
    m_list->setAlternatingRowColors(true);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setAllColumnsShowFocus(true);
    bindLabel(listLabel, m_list);

    auto *logLabel = new QLabel(u"[作業紀錄]"_s, this);
    m_log->setReadOnly(true);
    m_log->setLineWrapMode(QPlainTextEdit::NoWrap);
    bindLabel(logLabel, m_log);

    // Without this, Enter in the dialog could press one of these buttons, and one of them replaces
    // data.
    for (QPushButton *b : {m_restore, m_exit})
        b->setAutoDefault(false);
    connect(m_restore, &QPushButton::clicked, this, &restore::restoreChosen);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_list, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *item) { m_restore->setEnabled(item != nullptr); });

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_restore);
    buttons->addWidget(m_exit);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(listLabel);
    layout->addWidget(m_list, 3);
    layout->addWidget(logLabel);
    layout->addWidget(m_log, 2);
    layout->addLayout(buttons);
    // Roomy, but never beyond the screen: the buttons at the bottom right must stay in sight.
    QSize size(920, 560);
    // With 800x600 available the limit is 760x540, so the dialog shrinks to that; with 1920x1040
    // it stays 920x560. If there is no screen, the size is left alone.
    if (const QScreen *screen = parent ? parent->screen() : QGuiApplication::primaryScreen())
        size = size.boundedTo(screen->availableGeometry().size() - QSize(40, 60));
    resize(size);
    reload();
}

void restore::reload()
{
    guarded(m_ctx.desktop, [this] {
        const QString dataDir = m_ctx.db.dataDir();
        m_snapshots = Snapshots(dataDir).list();
        const QList<LogEntry> entries = JobLog(dataDir).entries();
        QHash<QString, QString> outcome;
        // A later entry for the same snapshot overwrites an earlier one, so the list shows the
        // last result logged.
        for (const LogEntry &e : entries)
            outcome.insert(e.snapshot, e.result);

        m_list->clear();
        // Rows are added in list order, so row n stands for m_snapshots.at(n). Sorting the widget
        // would make restoreChosen pick the wrong snapshot.
        for (const Snapshot &s : std::as_const(m_snapshots)) {
            auto *item = new QTreeWidgetItem(m_list);
            item->setText(0, s.shownTime());
            item->setText(1, s.job);
            item->setText(2, tablesWithRows(s));
            item->setText(3, outcome.value(s.name, u"沒有紀錄：作業沒有完成"_s));
            item->setToolTip(2, item->text(2));
            item->setToolTip(3, item->text(3));
        }
        // A reorganisation copies every table: its list is cut here and told in full by the
        // tooltip, so the log's words keep their room.
        for (int c = 0; c < m_list->columnCount() - 1; ++c) {
            m_list->resizeColumnToContents(c);
            // A column needing 700 pixels gets 260, one needing 130 keeps 130. The last column is
            // left out of the loop.
            m_list->setColumnWidth(c, std::min(m_list->columnWidth(c), 260));
        }
        if (m_list->topLevelItemCount() > 0)
            m_list->setCurrentItem(m_list->topLevelItem(0));
        // Set outright, because a list that was empty and stays empty changes no current item, and
        // the button starts out enabled.
        m_restore->setEnabled(m_list->currentItem() != nullptr);

        QStringList lines;
        // Walks backwards to put the last entry on top. The signed index starts at -1 for an empty
        // log, so the loop is skipped.
        for (qsizetype i = entries.size() - 1; i >= 0; --i)
            lines << entryText(entries.at(i));
        m_log->setPlainText(lines.join(u'\n'));
    });
}

void restore::restoreChosen()
{
    // With no current item the index is -1, which the check below turns into doing nothing.
    const int row = m_list->indexOfTopLevelItem(m_list->currentItem());
    if (row < 0 || row >= m_snapshots.size())
        return;
    // A copy, not a reference, so it stays valid even if m_snapshots is refilled while the restore
    // runs.
    const Snapshot chosen = m_snapshots.at(row);
    guarded(m_ctx.desktop, [&] {
        if (m_ctx.desktop.ask(restoreQuestion(chosen)))
            restoreAndTell(m_ctx, chosen);
    });
    // Runs after a refusal or an error too, so the rows match what is on disk now.
    reload();
}

void openrestore(AppContext &ctx)
{
    restore screen(ctx, ctx.parent);
    screen.exec();
}

} // namespace dorvane::utilities
