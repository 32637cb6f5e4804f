#include "upload/upload.h"

#include "common/context.h"
#include "common/controls/inputrules.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "data/rocdate.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane::upload {

namespace {

QLineEdit *dateEdit(QWidget *parent)
{
    auto *edit = new QLineEdit(parent);
    // yy/mm/dd or, from year 100 on, yyy/mm/dd.
    edit->setMaxLength(9);
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9/ ]{0,9}"_s), edit));
    edit->setFixedWidth(edit->fontMetrics().horizontalAdvance(u"888/88/88"_s) + 24);
    setInputMethod(edit, false);
    return edit;
}

} // namespace

upload::upload(AppContext &ctx, QWidget *parent) : QWidget(parent), m_ctx(ctx)
{
    setObjectName(u"upload"_s);
    setWindowTitle(u"上傳資料"_s);

    m_opcd = new QLineEdit(this);
    m_opcd->setMaxLength(4);
    // Letters become capitals as they are typed.
    m_opcd->setValidator(new UpperCaseValidator(QRegularExpression(u".{0,4}"_s), m_opcd));
    m_opcd->setFixedWidth(m_opcd->fontMetrics().horizontalAdvance(u"WWWW"_s) + 24);
    setInputMethod(m_opcd, false);
    m_batch = new QLineEdit(u"1"_s, this);
    m_batch->setMaxLength(1);
    m_batch->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[0-9]?"_s), m_batch));
    m_batch->setFixedWidth(m_batch->fontMetrics().horizontalAdvance(u"88"_s) + 24);
    setInputMethod(m_batch, false);
    for (int i = 0; i < 4; ++i)
        m_dates << dateEdit(this);

    auto *grid = new QGridLayout;
    auto addBox = [&](int row, int col, const QString &text, QLineEdit *edit,
                      const QString &tip = {}) {
        auto *label = new QLabel(text, this);
        bindLabel(label, edit);
        if (!tip.isEmpty()) {
            label->setToolTip(tip);
            edit->setToolTip(tip);
        }
        grid->addWidget(label, row, col);
        grid->addWidget(edit, row, col + 1, Qt::AlignLeft);
    };
    addBox(0, 0, u"檢定單位代碼"_s, m_opcd);
    addBox(0, 2, u"梯次"_s, m_batch);
    addBox(1, 0, u"學科測驗日期"_s, m_dates[0]);
    addBox(1, 2, u"術科測驗日期"_s, m_dates[1]);
    addBox(2, 0, u"發證生效日期"_s, m_dates[2], u"有參加術科考試者"_s);
    addBox(2, 2, u"發證生效日期(免術)"_s, m_dates[3], u"免術或僅辦照者"_s);
    grid->setColumnStretch(4, 1);
    grid->setHorizontalSpacing(10);

    m_registration = new QCheckBox(u"報名基本資料檔"_s, this);
    m_registration->setToolTip(u"會在\\dorvane\\data\\中產生UP01.TXT"_s);
    m_results = new QCheckBox(u"成績及合格資料檔"_s, this);
    m_results->setToolTip(u"會在\\dorvane\\data\\中產生UP02.TXT"_s);
    auto *files = new QHBoxLayout;
    files->addWidget(m_registration);
    files->addSpacing(20);
    files->addWidget(m_results);
    files->addStretch();

    m_dbase = new QRadioButton(u"DBASE"_s, this);
    m_dbase->setToolTip(u"Dbase檔格式輸出"_s);
    m_text = new QRadioButton(u"TEXT"_s, this);
    m_text->setToolTip(u"文字檔格式輸出"_s);
    auto *format = new QButtonGroup(this);
    format->addButton(m_dbase);
    format->addButton(m_text);
    m_dbase->setChecked(true);
    auto *formats = new QHBoxLayout;
    formats->addWidget(m_dbase);
    formats->addSpacing(20);
    formats->addWidget(m_text);
    formats->addStretch();

    m_progress = new QProgressBar(this);
    m_progress->setAccessibleName(u"進度"_s);
    m_progress->setAlignment(Qt::AlignCenter);
    // The bar keeps its place while hidden, so the window does not jump when a run starts.
    QSizePolicy keep = m_progress->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->setVisible(false);

    m_start = new QPushButton(u"開始產生"_s, this);
    m_exit = new QPushButton(caption(u"離開"_s, 'X'), this);
    // The progress of a run beside the buttons, where nothing else needs the room.
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_progress, 1);
    buttons->addSpacing(10);
    buttons->addWidget(m_start);
    buttons->addWidget(m_exit);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addSpacing(8);
    layout->addLayout(files);
    layout->addLayout(formats);
    layout->addSpacing(8);
    layout->addLayout(buttons);

    m_stored = {
        {m_opcd, u"S_OPCD"_s, u"9999"_s, false, {}},
        {m_dates[0], u"S_date1"_s, u"92/01/01"_s, true, {}},
        {m_dates[1], u"S_date2"_s, u"92/01/01"_s, true, {}},
        {m_dates[2], u"S_date3"_s, u"92/01/01"_s, true, {}},
        {m_dates[3], u"S_date4"_s, u"92/01/01"_s, true, {}},
    };
    for (const Stored &box : std::as_const(m_stored))
        box.edit->installEventFilter(this);
    guarded(m_ctx.desktop, [this] { readSettings(); });

    connect(m_start, &QPushButton::clicked, this, &upload::start);
    connect(m_exit, &QPushButton::clicked, this, [this] { closeScreen(this); });
}

void upload::readSettings()
{
    Settings &settings = m_ctx.settings;
    // Every value the file holds, so that writing the defaults keeps the others' values.
    settings.load();
    bool missing = false;
    for (Stored &box : m_stored) {
        if (!settings.contains(box.key)) {
            settings.setValue(box.key, box.fallback);
            missing = true;
        }
        box.saved = settings.text(box.key);
        box.edit->setText(box.saved);
    }
    if (missing)
        settings.save();
}

UploadOptions upload::options() const
{
    UploadOptions o;
    o.opcd = m_opcd->text();
    o.batch = m_batch->text();
    o.writtenDate = m_dates[0]->text();
    o.practicalDate = m_dates[1]->text();
    o.effectiveDate = m_dates[2]->text();
    o.exemptEffectiveDate = m_dates[3]->text();
    o.year = m_ctx.settings.gvaryear;
    o.registration = m_registration->isChecked();
    o.results = m_results->isChecked();
    o.format = m_text->isChecked() ? UploadFormat::Text : UploadFormat::Dbase;
    return o;
}

bool upload::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::FocusOut) {
        for (Stored &box : m_stored) {
            if (box.edit == watched) {
                leave(box);
                break;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

bool upload::leave(Stored &box)
{
    // The message about a wrong date takes the focus itself: that is no second leaving.
    if (m_leaving)
        return true;
    QString text = box.edit->text();
    // Left as it was shown: nothing to check or save (a stored value that is no date is told
    // when the run needs it).
    if (text == box.saved)
        return true;
    if (box.date) {
        if (blankDate(text)) {
            text.clear();
        } else {
            const QDate date = RocDate::parse(text);
            if (!date.isValid()) {
                m_leaving = true;
                m_ctx.desktop.error(u"日期格式錯誤"_s);
                m_leaving = false;
                box.edit->setText(box.saved);
                return false;
            }
            text = RocDate::format(date);
        }
        if (box.edit->text() != text)
            box.edit->setText(text);
    }
    if (text == box.saved)
        return true;
    if (guarded(m_ctx.desktop, [&] { m_ctx.settings.store(box.key, text); }))
        box.saved = text;
    return true;
}

void upload::leaveAll()
{
    for (Stored &box : m_stored)
        leave(box);
}

void upload::closeEvent(QCloseEvent *event)
{
    // What was typed into a box last is kept even when the screen closes before it is left.
    leaveAll();
    QWidget::closeEvent(event);
}

void upload::start()
{
    // A box being typed into is saved first: an access key presses the button without moving
    // the focus out of it. A date the box refused stops the run, so it never goes out with the
    // old value unnoticed.
    bool refused = false;
    for (Stored &box : m_stored)
        refused = !leave(box) || refused;
    if (refused)
        return;

    const UploadOptions o = options();
    m_progress->setValue(0);
    m_progress->setVisible(true);
    guarded(m_ctx.desktop, [&] {
        runUpload(m_ctx.db, m_ctx.desktop, m_ctx.appDir, o,
                  [this](int done, int total, const QString &status) {
                      m_progress->setFormat(status + u"  %v/%m"_s);
                      m_progress->setMaximum(std::max(total, 1));
                      m_progress->setValue(done);
                      m_progress->repaint();
                  });
    });
    m_progress->setVisible(false);
}

void openupload(AppContext &ctx)
{
    ctx.showModeless(new upload(ctx));
}

} // namespace dorvane::upload
