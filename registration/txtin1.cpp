/*
 * Lets the user pick an outside data file, look through it and import its candidates into
 * studata1. The open table in m_source is the state everything turns on: choosing or typing a path
 * opens and shows it, editing the path drops it, and a successful import or closing the window
 * releases it. An import starts only from a source that is already open, so a typed path takes one
 * press to show and another to import. Work that can fail runs inside guarded(). On closing,
 * studata1 is put back in regno order, unfiltered, on its first row.
 */
#include "registration/txtin1.h"

#include "common/context.h"
#include "common/seam/desktop.h"
#include "data/database.h"
#include "data/table.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

namespace {

struct School
{
    QString code;
    QString name;
};

// Codes are compared as text, so "10" sorts before "9". The stable sort keeps schools with equal
// codes in the order the table gave them.
QList<School> schoolsInCodeOrder(Database &db)
{
    QList<School> list;
    std::shared_ptr<Table> schno = db.open(u"schno"_s);
    const FieldRef code = schno->ref(u"no");
    const FieldRef name = schno->ref(u"name");
    for (int recno : schno->select()) {
        const Row r = schno->rowAt(recno);
        list << School{r.str(code), r.str(name)};
    }
    // Sorted here rather than by changing the shared table's order under the candidate screen.
    std::stable_sort(list.begin(), list.end(),
                     [](const School &a, const School &b) { return a.code < b.code; });
    return list;
}

// A file whose header names the wrong code page shows garbage instead of Chinese; naming the
// code page it was read with tells the user why, and that a .cpg beside it sets it right.
QString sourceTitle(const QString &path, const Table &source)
{
    return path + u"  代碼頁: "_s + QString::fromLatin1(source.codePage());
}

} // namespace

txtin1::txtin1(AppContext &ctx, QWidget *parent) : QDialog(parent), m_ctx(ctx)
{
    setWindowTitle(u"匯入資料作業視窗"_s);
    setObjectName(u"txtin1"_s);
    setModal(true);

    auto *layout = new QVBoxLayout(this);

    auto *explain = new QLabel(u"「轉入」作業會將指定的資料檔內的內容，先行開啟並流覽，確認後再"
                               u"正式轉入STUDATA1，但不重排准考證號碼。"_s);
    explain->setWordWrap(true);
    layout->addWidget(explain);

    auto *sourceRow = new QHBoxLayout;
    auto *sourceLabel = new QLabel(u"[來源]"_s);
    m_path = new QLineEdit;
    m_path->setMinimumWidth(360);
    sourceLabel->setBuddy(m_path);
    m_path->setAccessibleName(u"[來源]"_s);
    m_open = new QToolButton;
    m_open->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    m_open->setToolTip(u"開啟來源檔案"_s);
    m_open->setAccessibleName(u"開啟來源檔案"_s);
    sourceRow->addWidget(sourceLabel);
    sourceRow->addWidget(m_path, 1);
    sourceRow->addWidget(m_open);
    layout->addLayout(sourceRow);

    auto *optionsBox = new QGroupBox;
    auto *opts = new QGridLayout(optionsBox);
    m_deptName = new QCheckBox(u"同時轉入科別中文名稱欄位(p_deptname)"_s);
    // Department names and marks are imported unless the user unticks them; scores and licences
    // only when ticked.
    m_deptName->setChecked(true);
    m_deptName->setToolTip(u"准證自動給號者請打勾(台北市)"_s);
    m_scores = new QCheckBox(u"轉入包含成績、證照等欄位"_s);
    m_mark = new QCheckBox(u"轉入包含記號"_s);
    m_mark->setChecked(true);
    m_chosenSchool = new QCheckBox(u"指定學校轉入"_s);
    m_chosenSchool->setToolTip(u"勾選表示指定轉入的檔案需先指定"_s);
    m_schools = new QComboBox;
    m_schools->setAccessibleName(u"指定學校"_s);
    m_schools->setMinimumContentsLength(16);
    m_school = new QLineEdit;
    // Shows the choice made in the combo box and cannot be typed into, so the code always comes
    // from the schno list.
    m_school->setReadOnly(true);
    m_school->setAccessibleName(u"指定學校代碼"_s);
    opts->addWidget(m_deptName, 0, 0, 1, 2);
    opts->addWidget(m_scores, 1, 0, 1, 2);
    opts->addWidget(m_mark, 2, 0, 1, 2);
    opts->addWidget(m_chosenSchool, 3, 0);
    opts->addWidget(m_schools, 3, 1);
    opts->addWidget(m_school, 4, 1);
    opts->setColumnStretch(1, 1);
    layout->addWidget(optionsBox);

    m_status = new QLabel;
    m_status->setAccessibleName(u"狀態"_s);
    layout->addWidget(m_status);
    m_progress = new QProgressBar;
    // Its place is kept while hidden, so the buttons do not jump when an import starts.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->setVisible(false);
    layout->addWidget(m_progress);

    auto *buttons = new QHBoxLayout;
    m_browse = new QPushButton(u"流覽來源檔(&W)"_s);
    m_start = new QPushButton(u"開始轉入(&T)"_s);
    m_exit = new QPushButton(u"結束作業(&X)"_s);
    for (QPushButton *b : {m_browse, m_start, m_exit}) {
        // Push buttons in a QDialog are auto-default, so Enter in the path field would also press
        // one of them. Enter there is meant only to open the typed file.
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    layout->addLayout(buttons);

    // The empty first entry stands for no school chosen. Its code is empty, which startImport()
    // refuses while the school option is ticked.
    m_schools->addItem(QString(), QString());
    for (const School &s : schoolsInCodeOrder(m_ctx.db))
        m_schools->addItem(s.code + u" "_s + s.name, s.code);
    // The list is filled before the signals are connected, so schoolChosen() does not run for each
    // entry added. For the same reason the initial disabled state is set by a direct call.
    m_schools->setCurrentIndex(0);
    schoolToggled(false);

    connect(m_open, &QToolButton::clicked, this, &txtin1::chooseSource);
    // A path typed over the chosen one is the source from now on.
    connect(m_path, &QLineEdit::textEdited, this, [this] { m_source.reset(); });
    // Enter opens the typed file only when no source is open; with one open it does nothing.
    connect(m_path, &QLineEdit::returnPressed, this, [this] {
        if (!m_source)
            openTypedSource();
    });
    connect(m_browse, &QPushButton::clicked, this, &txtin1::browseSource);
    connect(m_start, &QPushButton::clicked, this, &txtin1::startImport);
    // accept() ends in done(), where the source is released and studata1 is reset.
    connect(m_exit, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_chosenSchool, &QCheckBox::toggled, this, &txtin1::schoolToggled);
    connect(m_schools, &QComboBox::currentIndexChanged, this, &txtin1::schoolChosen);
}

txtin1::~txtin1() = default;

ImportOptions txtin1::options() const
{
    ImportOptions o;
    o.deptName = m_deptName->isChecked();
    o.scores = m_scores->isChecked();
    o.mark = m_mark->isChecked();
    o.chosenSchool = m_chosenSchool->isChecked();
    // Passed on even when the option is off; chosenSchool tells whether it counts.
    o.schoolCode = m_schoolCode;
    return o;
}

void txtin1::schoolToggled(bool on)
{
    // Only the enabled state changes. The chosen code is kept, so unticking and ticking again
    // brings back the same school.
    m_schools->setEnabled(on);
    m_school->setEnabled(on);
}

void txtin1::schoolChosen(int index)
{
    // With no current entry (index -1) itemData() is invalid and converts to an empty code.
    m_schoolCode = m_schools->itemData(index).toString();
    m_school->setText(m_schoolCode.isEmpty() ? QString() : m_schools->itemText(index));
}

void txtin1::chooseSource()
{
    guarded(m_ctx.desktop, [this] {
        const QString path =
            m_ctx.desktop.openFile(u"資料檔"_s, u"資料檔 (*.dbf)"_s, m_ctx.appDir, u"開啟"_s);
        // Cancelling the file dialog keeps the source and path that were there.
        if (path.isEmpty())
            return;
        // The old source and path go before the new file is opened, so if opening fails the window
        // does not show one file while holding another.
        m_source.reset();
        m_path->clear();
        m_source = openOutsideTable(m_ctx.desktop, path);
        // setText() does not emit textEdited, so showing the path does not drop the source just
        // opened.
        m_path->setText(QFileInfo(path).absoluteFilePath());
        m_ctx.desktop.browse(*m_source, sourceTitle(m_path->text(), *m_source));
    });
}

bool txtin1::openTypedSource()
{
    const QString typed = m_path->text().trimmed();
    if (typed.isEmpty())
        return false;
    return guarded(m_ctx.desktop,
                   [this, &typed] {
                       // A relative name is taken from the program's folder, not from the working
                       // directory: with appDir D:/exam, "new.dbf" becomes D:/exam/new.dbf. An
                       // absolute path is used as it is.
                       const QString path =
                           QDir(m_ctx.appDir).absoluteFilePath(QDir::fromNativeSeparators(typed));
                       m_source = openOutsideTable(m_ctx.desktop, path);
                       m_path->setText(QFileInfo(path).absoluteFilePath());
                       m_ctx.desktop.browse(*m_source, sourceTitle(m_path->text(), *m_source));
                   }) &&
           m_source;
}

void txtin1::browseSource()
{
    if (!m_source && !m_path->text().trimmed().isEmpty()) {
        // Opening a typed file already shows it, so the function returns here; going on would show
        // it a second time.
        openTypedSource();
        return;
    }
    guarded(m_ctx.desktop, [this] {
        if (!m_source) {
            m_ctx.desktop.error(u"請先選擇檔案開啟"_s);
            return;
        }
        m_ctx.desktop.browse(*m_source, sourceTitle(m_path->text(), *m_source));
    });
}

void txtin1::startImport()
{
    // A typed file is shown first, as a chosen one is; the next press takes it in.
    if (!m_source && !m_path->text().trimmed().isEmpty()) {
        openTypedSource();
        return;
    }
    // Reached only with an empty path field, since a typed path was dealt with above.
    if (!m_source) {
        m_ctx.desktop.error(u"請先選擇檔案開啟"_s);
        return;
    }
    const ImportOptions opts = options();
    // Checked before anything is written, so the user can pick the school and press again with the
    // source still open.
    if (opts.chosenSchool && opts.schoolCode.trimmed().isEmpty()) {
        m_ctx.desktop.info(u"別忘了指定學校代碼"_s);
        return;
    }
    ImportResult result;
    // Reset before the bar appears, so it does not start with the figure of the previous import.
    m_progress->setValue(0);
    m_progress->setVisible(true);
    const bool ok = guarded(m_ctx.desktop, [&] {
        result = importCandidates(m_ctx.db, *m_source, opts,
                                  [this](int done, int total, const QString &status) {
                                      m_status->setText(status);
                                      // A maximum of 0 would turn the bar into a busy indicator,
                                      // so an empty file counts as 1.
                                      m_progress->setMaximum(std::max(total, 1));
                                      m_progress->setValue(done);
                                      // The import runs inside this call, before control returns
                                      // to the event loop. repaint() draws at once, where update()
                                      // would only queue the drawing.
                                      m_status->repaint();
                                      m_progress->repaint();
                                  });
    });
    // Done before the outcome is looked at, so a failed import does not leave the status text and
    // bar behind.
    m_status->clear();
    m_progress->setVisible(false);
    // A refused file wrote nothing; a write that failed said so. Either way the source stays
    // open to be looked at, or taken in, again.
    if (!ok)
        return;
    // A second import needs the file to be chosen again.
    m_source.reset();
    m_path->clear();
    m_ctx.desktop.info(importDoneMessage(result));
}

// Accepting, rejecting and closing the window by its title bar all arrive here, which makes it the
// one place for the clean-up.
void txtin1::done(int result)
{
    m_source.reset();
    // A failure while resetting studata1 is caught here, so QDialog::done() below still closes the
    // window.
    guarded(m_ctx.desktop, [this] {
        std::shared_ptr<Table> studata1 = m_ctx.db.open(u"studata1"_s);
        studata1->setOrder(u"regno"_s);
        studata1->clearFilter();
        // Comes after the order and the filter, so the first row is that of the full list in regno
        // order.
        studata1->top();
    });
    QDialog::done(result);
}

void opentxtin1(AppContext &ctx)
{
    txtin1 screen(ctx, ctx.parent);
    // Blocks until the dialog is closed, so the local object outlives its use.
    screen.exec();
}

} // namespace dorvane::registration
