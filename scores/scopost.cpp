/*
 * Runs the dialog that takes written scores from a card reader's table into the candidates. The
 * path box is the one state its buttons share: viewing, checking and transferring each work out
 * the path from it again and open the file anew, so nothing stays open between clicks. Checking
 * and transferring first read the whole file through loadCard, then pass the result to the job
 * functions, which report back through showProgress. Work that can fail runs inside guarded, and
 * endProgress follows whether it succeeded or not.
 */
#include "scores/scopost.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"
#include "scores/scopost_job.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

namespace {

// Shown by the view, check and start buttons when the path box is blank.
const QString openFirst = u"請先開啟檔案"_s;

// The card file read whole and closed again before anything else is done with it. A file that
// cannot be read as a table is refused like one the check refuses, saying what did not happen.
CardFile loadCard(Desktop &desktop, const QString &path, const QString &outcome)
{
    std::unique_ptr<Table> file;
    try {
        file = openOutsideTable(desktop, path);
    } catch (const Error &e) {
        // The file's own sentence goes on with what did not happen: one full stop, at the end.
        QString why = e.message();
        // Example: "無法開啟。" with the outcome "沒有核對" becomes "無法開啟，沒有核對。"
        if (why.endsWith(u'。'))
            why.chop(1);
        // Thrown again with the same code, so callers can still tell the errors apart by it.
        throw Error(e.code(), why + u"，"_s + outcome + u"。"_s);
    }
    // Stays outside the try block: readCardFile is given the outcome itself, and an error caught
    // above would have it added a second time.
    return readCardFile(*file, outcome);
}

} // namespace

// The widgets get the dialog as parent, which deletes them with it. ctx is kept by reference and
// must outlive the dialog.
scopost::scopost(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_source(new QLineEdit(this)), m_open(new QToolButton(this)),
      m_status(new QLabel(this)), m_progress(new QProgressBar(this)),
      m_start(new QPushButton(caption(u"開始轉入"_s, 'T'), this)),
      m_view(new QPushButton(caption(u"檢視內容"_s, 'L'), this)),
      m_master(new QPushButton(caption(u"流覽主檔"_s, 'V'), this)),
      m_check(new QPushButton(caption(u"核對讀卡檔"_s, 'C'), this)),
      m_exit(new QPushButton(caption(u"結束作業"_s, 'X'), this))
{
    setObjectName(u"scopost"_s);
    setWindowTitle(u"轉入讀卡成績檔視窗"_s);
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    for (const QString &text :
         {u"開啟「來源」檔案後，系統會自動開啟流覽畫面，請務必檢視「來源」資料是否正確，確認無誤"
          u"後，才能按下「開始轉入」的按鈕。"_s,
          u"按下「開始轉入」按鈕，系統會依次將<來源>的讀卡成績檔內容中的每個學生考號，然後在<考生"
          u"基本資料庫>中找出該考號的考生，將讀卡成績填入該生的學科成績。"_s}) {
        auto *explain = new QLabel(text, this);
        explain->setWordWrap(true);
        layout->addWidget(explain);
    }

    auto *sourceRow = new QHBoxLayout;
    auto *sourceLabel = new QLabel(u"[來源]"_s, this);
    m_source->setToolTip(u"來源檔案路徑名稱"_s);
    // Wide enough for 48 digits in the box's own font.
    m_source->setMinimumWidth(m_source->fontMetrics().horizontalAdvance(QString(48, u'0')));
    setInputMethod(m_source, false);
    bindLabel(sourceLabel, m_source);
    m_open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_open->setToolTip(u"開啟來源檔案"_s);
    m_open->setAccessibleName(u"開啟來源檔案"_s);
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_source, 1);
    sourceRow->addWidget(m_open);
    layout->addLayout(sourceRow);

    m_status->setAccessibleName(u"狀態"_s);
    layout->addWidget(m_status);
    // Its place is kept while hidden, so the buttons do not jump when a transfer starts.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);

    m_start->setToolTip(u"開始執行合併檔案"_s);
    m_view->setToolTip(u"流覽來源檔案內容"_s);
    m_master->setToolTip(u"流覽合併過後的主檔"_s);
    m_check->setToolTip(u"轉入前核對讀卡檔與考生資料"_s);
    m_exit->setToolTip(u"結束目前工作回到建檔工作"_s);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {m_start, m_view, m_master, m_check, m_exit}) {
        // A dialog's push buttons otherwise answer the Enter key, so Enter in the path box could
        // start a transfer.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    connect(m_open, &QToolButton::clicked, this, &scopost::chooseSource);
    connect(m_start, &QPushButton::clicked, this, &scopost::startTransfer);
    connect(m_view, &QPushButton::clicked, this, &scopost::viewSource);
    connect(m_master, &QPushButton::clicked, this, &scopost::browseMaster);
    connect(m_check, &QPushButton::clicked, this, &scopost::checkSource);
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
}

// An absolute path stays as it is. With the application folder /app/run, "../card.dbf" becomes
// "/app/card.dbf".
QString scopost::sourcePath() const
{
    const QString text = m_source->text().trimmed();
    if (text.isEmpty())
        return {};
    return QDir::cleanPath(QDir(m_ctx.appDir).absoluteFilePath(QDir::fromNativeSeparators(text)));
}

void scopost::chooseSource()
{
    const QString path = m_ctx.desktop.openFile(u"讀卡成績檔"_s, u"報名資料檔(*.dbf)"_s,
                                                m_ctx.db.dataDir(), u"開啟"_s);
    // Set before the test, so an empty path from the file dialog also empties the box.
    m_source->setText(QDir::toNativeSeparators(path));
    if (path.isEmpty())
        return;
    // The table is opened only to be looked through and is released when the block ends; the later
    // steps go by the path in the box.
    guarded(m_ctx.desktop, [&] {
        std::unique_ptr<Table> card = openOutsideTable(m_ctx.desktop, path);
        m_ctx.desktop.browse(*card, m_source->text());
    });
}

// Goes by the box, not by the last file chosen, so a path typed by hand works too.
void scopost::viewSource()
{
    const QString path = sourcePath();
    if (path.isEmpty()) {
        m_ctx.desktop.error(openFirst);
        return;
    }
    guarded(m_ctx.desktop, [&] {
        std::unique_ptr<Table> card = openOutsideTable(m_ctx.desktop, path);
        m_ctx.desktop.browse(*card, QDir::toNativeSeparators(path));
    });
}

void scopost::browseMaster()
{
    guarded(m_ctx.desktop, [&] {
        std::shared_ptr<Table> studata1 = m_ctx.db.open(u"studata1"_s);
        studata1->setOrder(u"regno"_s);
        m_ctx.desktop.browse(*studata1, u"考生基本資料"_s);
    });
}

// Handed to the transfer and the check as their progress callback; it also makes the hidden bar
// visible at the first call.
void scopost::showProgress(int done, int total, const QString &status)
{
    m_progress->setVisible(true);
    // At least 1, because a bar whose range is 0 to 0 turns into a busy indicator.
    m_progress->setMaximum(std::max(total, 1));
    m_progress->setValue(done);
    m_status->setText(status);
    // The work runs on the interface's own thread, so the bar is repainted only if events are
    // handled here. User input is held back, or a click could start a second transfer inside the
    // first.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// May be called when no progress was shown, or twice in a row, as checkSource does.
void scopost::endProgress()
{
    m_status->clear();
    m_progress->setVisible(false);
}

void scopost::startTransfer()
{
    const QString path = sourcePath();
    if (path.isEmpty()) {
        m_ctx.desktop.error(openFirst);
        return;
    }
    // Declared outside the block because the closing message reads it after guarded has returned.
    TransferResult result;
    const bool ok = guarded(m_ctx.desktop, [&] {
        // The file is read completely before the transfer begins, so one that is refused here
        // leaves the candidates' scores as they were.
        const CardFile card = loadCard(m_ctx.desktop, path, u"未轉入任何成績"_s);
        result = transferCardScores(m_ctx.db, m_ctx.desktop, card,
                                    [this](int done, int total, const QString &status) {
                                        showProgress(done, total, status);
                                    });
    });
    // Comes after guarded so that it also runs when the transfer failed, and before the message so
    // that the bar is gone while it shows.
    endProgress();
    if (ok)
        m_ctx.desktop.message(transferDoneText(result), MsgIcon::Question);
}

void scopost::checkSource()
{
    const QString path = sourcePath();
    if (path.isEmpty()) {
        m_ctx.desktop.error(openFirst);
        return;
    }
    guarded(m_ctx.desktop, [&] {
        const CardFile card = loadCard(m_ctx.desktop, path, u"沒有核對"_s);
        const CardCheck check =
            checkCardFile(m_ctx.db, card, [this](int done, int total, const QString &status) {
                showProgress(done, total, status);
            });
        // Hides the bar before the workbook is shown. The call after the block covers an error
        // that skips this one.
        endProgress();
        m_ctx.desktop.showWorkbook(
            writeCardCheck(check, card, m_ctx.appDir, m_ctx.settings.gvaryear));
    });
    endProgress();
}

void openscopost(AppContext &ctx)
{
    scopost screen(ctx, ctx.parent);
    screen.exec();
    // Runs after the dialog has closed, however it was closed, so the main window finds the order
    // it expects.
    guarded(ctx.desktop, [&ctx] { ctx.db.open(u"studata1"_s)->setOrder(u"regno"_s); });
}

} // namespace dorvane::scores
