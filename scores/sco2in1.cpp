/*
 * Runs the page on which practical results are keyed for up to forty candidates at a time, and
 * starts the bulk transfer. rebuildList turns the start number into a list of record numbers,
 * fillPage shows one stretch of it in m_rows, and savePage writes the codes back to the records
 * those rows hold. A page therefore has to be saved before its rows are cleared or refilled.
 * eventFilter has a code checked when its box is left by key or mouse, while the paging buttons
 * and page keys check the focused box through leaveFocusedCode.
 */
#include "scores/sco2in1.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/database.h"
#include "data/table.h"
#include "scores/regnoindex.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane::scores {

namespace {

constexpr int columnRows = 20; // two columns of twenty rows

const QString notFound = u"查不到您輸入的准考證號碼"_s;

// A box is left when the user goes elsewhere on the screen: with the keyboard or the mouse,
// not when a message box or another window takes the focus for a while, nor when the screen
// puts the focus back into a box whose code was refused.
bool leaves(const QEvent *event)
{
    // OtherFocusReason falls to the default, and checkCode relies on that when it puts the focus
    // back into a refused box. If it counted as leaving, the box the user had just clicked on
    // would be checked in turn.
    switch (static_cast<const QFocusEvent *>(event)->reason()) {
    case Qt::TabFocusReason:
    case Qt::BacktabFocusReason:
    case Qt::MouseFocusReason:
    case Qt::ShortcutFocusReason:
        return true;
    default:
        return false;
    }
}

// Qt gives the main Return key and the keypad Enter key different codes; both count here.
bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

QColor statusColour(const QString &status)
{
    // setAll words a pass as 合格 and a fail as 不合格. Matching those as well as 及格 and 不及格 keeps a
    // row's colour independent of how its status was set. Other texts, 未測驗 and the empty one
    // included, come out black.
    if (status == u"及格"_s || status == u"合格"_s)
        return Qt::blue;
    if (status == u"不及格"_s || status == u"不合格"_s)
        return Qt::red;
    if (status == u"缺考"_s)
        return QColor(0, 128, 0);
    return Qt::black;
}

} // namespace

sco2in1::sco2in1(AppContext &ctx, QWidget *parent)
    : QWidget(parent), m_ctx(ctx), m_studata1(ctx.db.open(u"studata1"_s)),
      m_start(new QLineEdit(this)), m_filter(new QToolButton(this)), m_trade(new QLineEdit(this)),
      m_prev(new QToolButton(this)), m_page(new QLineEdit(this)), m_next(new QToolButton(this)),
      m_autoSave(new QCheckBox(u"自動存檔"_s, this)),
      m_allPass(new QPushButton(u"全部合格"_s, this)),
      m_allFail(new QPushButton(u"不及格"_s, this)), m_allAbsent(new QPushButton(u"缺考"_s, this)),
      m_clear(new QPushButton(u"清除"_s, this)), m_transfer(new QPushButton(u"自動轉入"_s, this)),
      m_exit(new QToolButton(this)), m_progressText(new QLabel(this)),
      m_progress(new QProgressBar(this))
{
    setObjectName(u"sco2in1"_s);
    setWindowTitle(u"術科成績輸入作業視窗"_s);
    m_studata1->setOrder(u"regno"_s);

    // Only the code boxes and the next-page button are on the Tab round; the other controls
    // are reached with the mouse.
    auto *startLabel = new QLabel(u"起始准考證號碼"_s, this);
    m_start->setToolTip(u"請輸入<起始>准考證號碼"_s);
    m_start->setMaxLength(8);
    // With digits only, typed text has no leading blank that would shift the characters
    // rebuildList cuts out with mid(1, 2).
    m_start->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,8}"_s), this));
    m_start->setFocusPolicy(Qt::ClickFocus);
    m_start->setFixedWidth(m_start->fontMetrics().horizontalAdvance(QString(11, u'0')));
    setInputMethod(m_start, false);
    bindLabel(startLabel, m_start);

    // NoFocus leaves the focus in the code box while one of these buttons is clicked. That is how
    // leaveFocusedCode can still find the box and check it before the button's action goes ahead.
    auto picture = [this](QToolButton *b, QStyle::StandardPixmap icon, const QString &tip) {
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoRaise(false);
    };
    picture(m_filter, QStyle::SP_FileDialogContentsView, u"篩選出同職類40筆資料"_s);
    picture(m_prev, QStyle::SP_ArrowBack, u"上一頁"_s);
    picture(m_next, QStyle::SP_ArrowForward, u"下一頁"_s);
    picture(m_exit, QStyle::SP_DialogCloseButton, u"離開"_s);
    // Has to come after picture, which sets NoFocus. TabFocus lets Tab reach the button from the
    // last row, while a click still leaves the focus in the code box.
    m_next->setFocusPolicy(Qt::TabFocus);

    auto *tradeLabel = new QLabel(u"職類"_s, this);
    m_trade->setReadOnly(true);
    m_trade->setToolTip(u"職類顯示"_s);
    m_trade->setFocusPolicy(Qt::NoFocus);
    m_trade->setMinimumWidth(m_trade->fontMetrics().horizontalAdvance(QString(14, u'中')));
    bindLabel(tradeLabel, m_trade);

    auto *pageLabel = new QLabel(u"頁次"_s, this);
    m_page->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d{0,4}"_s), this));
    m_page->setFocusPolicy(Qt::ClickFocus);
    m_page->setAlignment(Qt::AlignRight);
    m_page->setFixedWidth(m_page->fontMetrics().horizontalAdvance(QString(6, u'0')));
    setInputMethod(m_page, false);
    bindLabel(pageLabel, m_page);

    m_autoSave->setChecked(true);
    m_autoSave->setToolTip(u"翻頁自動回存"_s);
    m_autoSave->setFocusPolicy(Qt::NoFocus);
    m_transfer->setToolTip(u"這個功能會將外部的sco2.dbf術科成績轉入(最好詢問設計人)"_s);
    for (QPushButton *b : {m_allPass, m_allFail, m_allAbsent, m_clear, m_transfer}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }

    auto *top = new QHBoxLayout;
    top->addWidget(startLabel);
    top->addWidget(m_start);
    top->addWidget(m_filter);
    top->addSpacing(12);
    top->addWidget(tradeLabel);
    top->addWidget(m_trade, 1);
    top->addSpacing(12);
    top->addWidget(m_prev);
    top->addWidget(pageLabel);
    top->addWidget(m_page);
    top->addWidget(m_next);
    top->addSpacing(12);
    top->addWidget(m_autoSave);

    auto *bulk = new QHBoxLayout;
    for (QPushButton *b : {m_allPass, m_allFail, m_allAbsent, m_clear})
        bulk->addWidget(b);
    bulk->addSpacing(24);
    bulk->addWidget(m_transfer);
    bulk->addStretch();
    bulk->addWidget(m_exit);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(2);
    // The minimum widths come from sample texts, so the columns do not collapse when a page is
    // blank.
    const int labelWidth = fontMetrics().horizontalAdvance(u"(40)0010001 歐陽美玲玲"_s);
    const int statusWidth = fontMetrics().horizontalAdvance(u"不及格中"_s);
    for (int i = 0; i < pageRows; ++i) {
        EntryRow &r = m_rows[size_t(i)];
        const QString number = QString::number(i + 1);
        r.label = new QLabel(this);
        r.label->setMinimumWidth(labelWidth);
        r.label->setAccessibleName(u"第 "_s + number + u" 列"_s);
        r.code = new QLineEdit(this);
        r.code->setMaxLength(1);
        r.code->setValidator(new QRegularExpressionValidator(QRegularExpression(u"\\d?"_s), this));
        r.code->setAlignment(Qt::AlignCenter);
        r.code->setFixedWidth(r.code->fontMetrics().horizontalAdvance(u"000"_s) + 8);
        r.code->setAccessibleName(u"第 "_s + number + u" 列成績代碼"_s);
        r.code->setFocusPolicy(Qt::StrongFocus);
        // Where the typing goes is seen at a glance.
        r.code->setStyleSheet(u"QLineEdit:focus { background-color: #ffff80; }"_s);
        setInputMethod(r.code, false);
        r.code->installEventFilter(this);
        r.status = new QLabel(this);
        r.status->setMinimumWidth(statusWidth);
        r.status->setAccessibleName(u"第 "_s + number + u" 列狀態"_s);
        const int column = (i / columnRows) * 4;
        const int line = i % columnRows;
        grid->addWidget(r.label, line, column);
        grid->addWidget(r.code, line, column + 1);
        grid->addWidget(r.status, line, column + 2);
    }
    grid->setColumnMinimumWidth(3, 24);
    // Linking the boxes in index order takes Tab down the left column, then down the right one.
    for (int i = 1; i < pageRows; ++i)
        setTabOrder(m_rows[size_t(i - 1)].code, m_rows[size_t(i)].code);
    setTabOrder(m_rows[size_t(pageRows - 1)].code, m_next);

    m_progressText->setAccessibleName(u"狀態"_s);
    QSizePolicy keep = m_progress->sizePolicy();
    // Without this the layout would shift whenever the progress bar is shown or hidden.
    keep.setRetainSizeWhenHidden(true);
    m_progress->setSizePolicy(keep);
    m_progress->setVisible(false);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_progressText, 1);
    bottom->addWidget(m_progress, 1);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(bulk);
    layout->addLayout(grid);
    layout->addLayout(bottom);

    m_start->installEventFilter(this);
    m_page->installEventFilter(this);
    m_next->installEventFilter(this);
    // textEdited comes from typing but not from setText, so the numbers showPage and rebuildList
    // write into the box are not taken for a request to change page.
    connect(m_page, &QLineEdit::textEdited, this, [this] { m_pageTyped = true; });

    connect(m_filter, &QToolButton::clicked, this, &sco2in1::filterList);
    connect(m_prev, &QToolButton::clicked, this, &sco2in1::previousPage);
    connect(m_next, &QToolButton::clicked, this, &sco2in1::nextPage);
    connect(m_exit, &QToolButton::clicked, this, &sco2in1::exitScreen);
    connect(m_transfer, &QPushButton::clicked, this, &sco2in1::autoTransfer);
    connect(m_allPass, &QPushButton::clicked, this, [this] { setAll(u"1"_s, u"合格"_s); });
    connect(m_allFail, &QPushButton::clicked, this, [this] { setAll(u"2"_s, u"不合格"_s); });
    connect(m_allAbsent, &QPushButton::clicked, this, [this] { setAll(u"3"_s, u"缺考"_s); });
    connect(m_clear, &QPushButton::clicked, this, [this] { setAll(QString(), u"未測驗"_s); });

    // The page keys work anywhere on the screen; the typing goes on in the first row.
    auto *pageUp = new QShortcut(QKeySequence(Qt::Key_PageUp), this, this, [this] {
        // The focus moves only when the page has turned. After a refused code it is already back
        // in that box, and at either end of the list it stays where it was.
        if (leaveFocusedCode() && turnPage(-1))
            m_rows[0].code->setFocus(Qt::OtherFocusReason);
    });
    // Restricts the key to times when the focus is inside this screen; the default context would
    // react anywhere in the window that holds it.
    pageUp->setContext(Qt::WidgetWithChildrenShortcut);
    auto *pageDown = new QShortcut(QKeySequence(Qt::Key_PageDown), this, this, [this] {
        if (leaveFocusedCode() && turnPage(1))
            m_rows[0].code->setFocus(Qt::OtherFocusReason);
    });
    pageDown->setContext(Qt::WidgetWithChildrenShortcut);

    // Needs the rows built above, because it writes to their widgets. It leaves each recno at 0,
    // so savePage has nothing to write until a list has been made.
    clearPage();
    m_page->setText(QString::number(m_pageNo));
    setFocusProxy(m_start);
    m_start->setFocus();
}

sco2in1::~sco2in1() = default;

void sco2in1::setStatus(EntryRow &row, const QString &text)
{
    row.status->setText(text);
    QPalette p = row.status->palette();
    p.setColor(QPalette::WindowText, statusColour(text));
    row.status->setPalette(p);
}

void sco2in1::clearPage()
{
    for (EntryRow &r : m_rows) {
        // Must be reset together with the texts. A number left over on a short page would make
        // savePage write the emptied code to a candidate no longer shown.
        r.recno = 0;
        r.label->clear();
        r.code->clear();
        setStatus(r, QString());
    }
}

// Expects clearPage to have run, because it stops at the end of m_list and leaves the remaining
// rows untouched. With 85 candidates, page 3 starts at position 80 and fills five rows.
void sco2in1::fillPage(int first)
{
    const Table &t = *m_studata1;
    for (int i = 0; i < pageRows; ++i) {
        EntryRow &r = m_rows[size_t(i)];
        const int at = first + i;
        if (at < 0 || at >= m_list.size())
            break;
        r.recno = m_list.at(at);
        const Row c = t.rowAt(r.recno);
        // The number in the label is the row on the page, not the position in the list, so it
        // starts at 1 again on each page.
        r.label->setText(scores::rowLabel(i + 1, c.str(u"regno"), c.str(u"p_name")));
        const PracticalCode code = codeOfStored(c.num(u"p_sco2"));
        r.code->setText(code.code);
        setStatus(r, code.status);
    }
}

void sco2in1::savePage()
{
    QList<int> recnos;
    QStringList codes;
    for (const EntryRow &r : m_rows) {
        // fillPage fills from the top without gaps, so the first blank row ends the page. Codes
        // that setAll put into blank rows are never stored.
        if (r.recno == 0)
            break;
        recnos << r.recno;
        codes << r.code->text();
    }
    if (recnos.isEmpty())
        return;
    guarded(m_ctx.desktop, [&] { savePracticalPage(*m_studata1, recnos, codes); });
}

int sco2in1::lastPage() const
{
    // Rounds up to whole pages: 80 candidates give 119 / 40 = 2 and 81 give 120 / 40 = 3. An empty
    // list gives 0, raised to 1 so that the clamp in pageTyped has a valid range.
    return std::max(1, int((m_list.size() + pageRows - 1) / pageRows));
}

void sco2in1::showPage(int page)
{
    // Saving comes first because the rows still hold the old page's records and codes, which
    // clearPage wipes. With automatic saving off, codes keyed since the last save are dropped
    // here.
    if (m_autoSave->isChecked())
        savePage();
    m_pageNo = page;
    m_page->setText(QString::number(m_pageNo));
    m_pageTyped = false;
    clearPage();
    fillPage(pageRows * (m_pageNo - 1));
}

void sco2in1::rebuildList()
{
    const QString start = m_start->text();
    guarded(m_ctx.desktop, [&] {
        // An unknown number returns before anything is changed, so the rows, m_list and m_pageNo
        // still belong together.
        if (findRegno(*m_studata1, start) == 0) {
            m_ctx.desktop.error(notFound);
            return;
        }
        m_pageNo = 1;
        m_page->setText(QString::number(m_pageNo));
        m_pageTyped = false;
        clearPage();
        // The second and third characters are the trade, as in practicalList: a start number of
        // 02500123 gives 25.
        m_trade->setText(fdkind(m_ctx.db, start.mid(1, 2)));
        m_list = practicalList(*m_studata1, start);
        fillPage(0);
    });
}

void sco2in1::filterList()
{
    if (leaveFocusedCode())
        runFilter();
}

void sco2in1::runFilter()
{
    // Saves even when automatic saving is off. The start box may already hold a new number, but
    // savePage goes by the recno in each row, so the codes still reach the candidates they were
    // keyed for.
    savePage();
    rebuildList();
}

void sco2in1::previousPage()
{
    if (leaveFocusedCode())
        turnPage(-1);
}

void sco2in1::nextPage()
{
    if (leaveFocusedCode())
        turnPage(1);
}

// Leaves the checking of the focused code to its callers.
bool sco2in1::turnPage(int step)
{
    if (step < 0 && m_pageNo <= 1) {
        m_ctx.desktop.message(u"已經是第一頁"_s, MsgIcon::Question);
        return false;
    }
    // With 80 candidates page 2 is the last, since 2 * 40 >= 80; with 81 there is a page 3. An
    // empty list gets the message at once.
    if (step > 0 && m_pageNo * pageRows >= m_list.size()) {
        m_ctx.desktop.message(u"已經最後一頁"_s, MsgIcon::Question);
        return false;
    }
    showPage(m_pageNo + step);
    return true;
}

void sco2in1::pageTyped()
{
    if (!m_pageTyped)
        return;
    // Cleared before anything below can open a message or move the focus, so a later FocusOut of
    // the page box does not turn the page a second time.
    m_pageTyped = false;
    bool ok = false;
    const int wanted = m_page->text().toInt(&ok);
    // An empty box fails toInt and gets the current page number back, as it does when a code box
    // refuses to be left.
    if (!ok || !leaveFocusedCode()) {
        m_page->setText(QString::number(m_pageNo));
        return;
    }
    // A page before the first or after the last shows the nearest one there is.
    showPage(std::clamp(wanted, 1, lastPage()));
}

// Changes only what the page shows; the records follow when savePage next runs.
void sco2in1::setAll(const QString &code, const QString &status)
{
    for (EntryRow &r : m_rows) {
        r.code->setText(code);
        setStatus(r, status);
    }
}

void sco2in1::exitScreen()
{
    // With automatic saving off the screen closes straight away, with no check of the focused code
    // and nothing written.
    if (m_autoSave->isChecked()) {
        if (!leaveFocusedCode())
            return;
        savePage();
    }
    closeScreen(this);
}

void sco2in1::showProgress(int done, int total, const QString &status)
{
    m_progress->setVisible(true);
    // A maximum of 0 would turn the bar into Qt's endless busy indicator, so an empty transfer
    // gets 1.
    m_progress->setMaximum(std::max(total, 1));
    m_progress->setValue(done);
    m_progressText->setText(status);
    // Lets the bar repaint during the transfer while holding back clicks and keys, which could
    // otherwise start another action in the middle of it.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void sco2in1::autoTransfer()
{
    if (!m_ctx.desktop.ask(u"您確定要轉入SCO2嗎?"_s, MsgIcon::Information))
        return;
    // The refresh afterwards calls rebuildList rather than runFilter, because saving the page
    // first would write its old codes over the results just brought in.
    const bool ok = guarded(m_ctx.desktop, [this] {
        transferSco2(m_ctx.db, m_ctx.desktop, [this](int done, int total, const QString &status) {
            showProgress(done, total, status);
        });
    });
    m_progressText->clear();
    m_progress->setVisible(false);
    // What is stored now replaces what the page showed, saved or not.
    if (ok && !m_start->text().trimmed().isEmpty())
        rebuildList();
}

bool sco2in1::checkCode(EntryRow &row)
{
    // An empty status means the code is refused. A blank box gets 未測驗 and passes, so a candidate
    // can be skipped.
    const QString status = statusOfCode(row.code->text());
    if (status.isEmpty()) {
        m_ctx.desktop.error(u"代碼錯誤"_s);
        row.code->setFocus(Qt::OtherFocusReason);
        row.code->selectAll();
        return false;
    }
    setStatus(row, status);
    return true;
}

bool sco2in1::leaveFocusedCode()
{
    const int i = rowOf(QApplication::focusWidget());
    // Focus outside the code boxes, or no focus widget at all, leaves nothing to check.
    if (i < 0)
        return true;
    return checkCode(m_rows[size_t(i)]);
}

int sco2in1::rowOf(QObject *watched) const
{
    for (int i = 0; i < pageRows; ++i)
        if (m_rows[size_t(i)].code == watched)
            return i;
    return -1;
}

bool sco2in1::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (const int i = rowOf(watched); i >= 0) {
        EntryRow &row = m_rows[size_t(i)];
        if (type == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            if (isEnter(key)) {
                // Enter goes down the rows, and from the last one to the next-page button.
                if (checkCode(row)) {
                    QWidget *next = m_next;
                    if (i + 1 < pageRows)
                        next = m_rows[size_t(i + 1)].code;
                    next->setFocus(Qt::TabFocusReason);
                }
                return true;
            }
            // Returning true swallows the key and holds the focus in a refused box. After a good
            // code, false lets Qt move the focus itself.
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return !checkCode(row);
        } else if (type == QEvent::FocusIn) {
            // A code typed replaces the one there.
            QTimer::singleShot(0, row.code, [code = row.code] {
                // Runs once the mouse press that brought the focus is over, since that press
                // places the cursor and would undo a selection made earlier. By then the focus may
                // have moved on again.
                if (code->hasFocus())
                    code->selectAll();
            });
        } else if (type == QEvent::FocusOut && leaves(event)) {
            const auto reason = static_cast<QFocusEvent *>(event)->reason();
            // Tab and Enter were checked before the focus moved. Left with the mouse, the box
            // is checked once the click is done, so that no message box comes up in the middle
            // of the focus change.
            if (reason != Qt::TabFocusReason && reason != Qt::BacktabFocusReason) {
                QPointer<QLineEdit> code = row.code;
                QTimer::singleShot(0, this, [this, code, i] {
                    if (code)
                        checkCode(m_rows[size_t(i)]);
                });
            }
        }
        return false;
    }
    if (watched == m_start) {
        if (type == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
            // TabFocusReason makes the start box's own FocusOut count as leaving, and that event
            // is what runs the filter. With OtherFocusReason, Enter would move the focus without
            // loading a list.
            m_rows[0].code->setFocus(Qt::TabFocusReason);
            return true;
        }
        if (type == QEvent::FocusOut && leaves(event) && !m_start->text().trimmed().isEmpty())
            QTimer::singleShot(0, this, [this] { runFilter(); });
        return false;
    }
    if (watched == m_page) {
        if (type == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
            pageTyped();
            return true;
        }
        if (type == QEvent::FocusOut && leaves(event))
            QTimer::singleShot(0, this, [this] { pageTyped(); });
        return false;
    }
    if (watched == m_next && type == QEvent::KeyPress && isEnter(static_cast<QKeyEvent *>(event))) {
        // No code box has the focus while the button has it, so turnPage is called without
        // leaveFocusedCode.
        if (turnPage(1))
            m_rows[0].code->setFocus(Qt::TabFocusReason);
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void opensco2in1(AppContext &ctx)
{
    // The constructor opens studata1, so it runs inside guarded along with the showing.
    guarded(ctx.desktop, [&ctx] {
        auto *screen = new sco2in1(ctx);
        if (ctx.showModeless)
            ctx.showModeless(screen);
        else
            screen->show();
    });
}

} // namespace dorvane::scores
