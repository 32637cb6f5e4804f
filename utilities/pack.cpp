/*
 * Drops the deleted rows for good from the table files of one folder, and holds the dialog that
 * starts this. packFolder checks the folder, lists its files, has BulkChange copy them and then
 * opens, checks and packs them one by one; the first trouble ends the run with an Error, while
 * files already packed stay packed. The dialog supplies the folder and shows the name of the file
 * at hand. openpack closes the screens and tables beforehand, because tables of the data folder
 * are opened exclusively.
 */
#include "utilities/pack.h"

#include "common/bulkchange.h"
#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/snapshots.h"
#include "data/database.h"
#include "data/error.h"
#include "data/table.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::utilities {

namespace {

// The slash keeps a neighbour with a longer name out: "/d/snap/x" is inside "/d/snap", "/d/snap2"
// is not. Cleaning first removes ".." and trailing slashes, which would spoil a comparison of
// plain text.
bool inside(const QString &path, const QString &folder)
{
    const QString p = QDir::cleanPath(path);
    const QString f = QDir::cleanPath(folder);
    return p == f || p.startsWith(f + u'/');
}

} // namespace

PackResult packFolder(Database &db, const QString &folderText, const Progress &progress)
{
    const QString given = folderText.trimmed();
    const QString folder = QDir::cleanPath(QDir(given).absolutePath());
    // The typed text is tested as well as the path, because empty text resolves to the current
    // directory, which does exist.
    if (given.isEmpty() || !QFileInfo(folder).isDir())
        throw Error(Error::Missing, u"找不到資料夾 "_s + QDir::toNativeSeparators(given));
    // The copies kept for going back are the one thing that must stay exactly as made.
    const QString snapshots = Snapshots(db.dataDir()).folder();
    if (inside(folder, snapshots))
        throw Error(Error::BadValue, u"資料夾 "_s + QDir::toNativeSeparators(folder) +
                                         u" 是資料還原用的備份，不能重整。"_s);

    const QDir dir(folder);
    // "*.dbf" in any case, listed by name in any case: files copied in from Windows arrive as
    // PAID.DBF.
    const QStringList files =
        dir.entryList({u"*.dbf"_s}, QDir::Files, QDir::Name | QDir::IgnoreCase);
    PackResult result;
    // A folder without tables ends here with zero counts, before a copy is made.
    if (files.isEmpty())
        return result;

    // Decides how tables are opened below: through the database for its own folder, straight from
    // the file for another.
    const bool ofDatabase = folder == QDir::cleanPath(db.dataDir());
    QStringList names;
    for (const QString &f : files)
        names << QFileInfo(f).completeBaseName();
    // Built from the whole list before the first pack, since rows dropped by packing can be had
    // again from a copy alone.
    BulkChange bulk(u"資料重整"_s, db.dataDir(), names, ofDatabase ? QString() : folder, progress);

    for (const QString &file : files) {
        bulk.progress(result.files, int(files.size()), file);
        // Logs the failure and returns the Error for the caller to throw. It reads result.files by
        // reference, so a failure at the third file speaks of 2 finished ones.
        auto stop = [&](const QString &why) {
            const QString message = why + u"\n重整到此停止：之前的 "_s +
                                    QString::number(result.files) + u" 個檔案已重整完畢，"_s +
                                    file + u" 與其後的檔案沒有重整。"_s;
            bulk.fail(message);
            return Error(Error::Other, message);
        };
        const QString name = QFileInfo(file).completeBaseName();
        std::shared_ptr<Table> table;
        try {
            if (ofDatabase)
                table = db.openExclusive(name);
            else
                table = std::shared_ptr<Table>(Table::open(dir.filePath(file)));
        } catch (const Error &e) {
            throw stop(e.message());
        }
        // Has to be asked before pack, which would write the shortened file back as if it were
        // complete.
        if (const QString note = table->truncationNote(); !note.isEmpty()) {
            // Nothing of the cut file stays open: what is read next is the file as it is.
            table.reset();
            if (ofDatabase)
                db.close(name);
            throw stop(note + u"；重整會把缺少的部分永遠刪除，這個檔案沒有重整，請先確認。"_s);
        }
        const int before = table->recordCount();
        try {
            table->pack();
        } catch (const Error &e) {
            throw stop(e.message());
        }
        // recordCount includes rows marked deleted until the pack: 120 before and 113 after add 7.
        result.removed += before - table->recordCount();
        ++result.files;
    }
    bulk.finish(result.removed);
    return result;
}

pack::pack(AppContext &ctx, QWidget *parent)
    : QDialog(parent), m_ctx(ctx), m_folder(new QLineEdit(this)), m_file(new QLabel(this)),
      m_start(new QPushButton(caption(u"開始重整"_s, 'G'), this))
{
    setObjectName(u"pack"_s);
    setWindowTitle(u"資料重整視窗"_s);
    setModal(true);

    auto *folderLabel = new QLabel(u"檔案路徑"_s, this);
    m_folder->setText(QDir::toNativeSeparators(ctx.db.dataDir()));
    m_folder->setMinimumWidth(m_folder->fontMetrics().horizontalAdvance(QString(44, u'0')));
    bindLabel(folderLabel, m_folder);

    auto *fileLabel = new QLabel(u"[處理中的檔案]"_s, this);
    m_file->setFrameShape(QFrame::Panel);
    m_file->setFrameShadow(QFrame::Sunken);
    // Takes the edit field's height, so the label keeps its size while it is empty.
    m_file->setMinimumHeight(m_folder->sizeHint().height());
    bindLabel(fileLabel, m_file);

    // Keeps Enter in the folder field from starting the run.
    m_start->setAutoDefault(false);
    connect(m_start, &QPushButton::clicked, this, &pack::start);

    auto *grid = new QGridLayout;
    grid->addWidget(folderLabel, 0, 0);
    grid->addWidget(m_folder, 0, 1);
    grid->addWidget(fileLabel, 1, 0);
    grid->addWidget(m_file, 1, 1);
    grid->setColumnStretch(1, 1);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_start);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
}

void pack::start()
{
    m_start->setEnabled(false);
    // False means the run stopped with an error: the dialog stays open, the file it stopped at
    // still shown, and the run can be started again.
    const bool done = guarded(m_ctx.desktop, [this] {
        packFolder(m_ctx.db, m_folder->text(), [this](int, int, const QString &file) {
            m_file->setText(file);
            // Lets the label be redrawn during the run but holds back keys and clicks, so the
            // dialog cannot be closed or used while files are being packed.
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    });
    m_start->setEnabled(true);
    if (!done)
        return;
    m_file->clear();
    m_ctx.desktop.info(u"檔案重整完畢"_s);
    accept();
}

void openpack(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        ctx.closeScreensAndTables();
        // Lives on the stack, which works because exec returns only after the dialog has closed.
        pack screen(ctx, ctx.parent);
        screen.exec();
    });
}

} // namespace dorvane::utilities
