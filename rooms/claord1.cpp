/*
 * Shows one room row at a time, lets its host, number range, room code and mark be edited in
 * place, and hands the larger jobs (seating a range, adding a room, writing the class files,
 * listing the rooms) to functions outside the form. Handlers that move the current row call locate
 * and then refresh, so that the form follows the table. The chosen school is kept in m_filter,
 * which both narrows the rows shown and supplies the host of a new room. Mode 1 of Sltbtn1 is
 * editing, and editcmdClick switches between browsing and editing.
 */
#include "rooms/claord1.h"

#include "common/context.h"
#include "common/controls/schph.h"
#include "common/controls/widgets.h"
#include "common/forms/qryfunc.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/claord1_jobs.h"
#include "rooms/claord_jobs.h"
#include "rooms/roomform.h"
#include "rooms/roomlist.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

// Joins code and name with a space, or gives the not-found name alone for a blank or unknown code.
// fdsch answers an unknown code with that same name, so its result is compared before the code is
// put in front.
QString schoolText(Database &db, const QString &code)
{
    if (code.trimmed().isEmpty())
        return notFoundName();
    const QString name = fdsch(db, code);
    return name == notFoundName() ? name : code.trimmed() + u" "_s + name;
}

} // namespace

claord1::claord1(AppContext &ctx) : basform(ctx, u"claord1"_s, u"clano"_s)
{
    setWindowTitle(u"術科考場座位安排視窗"_s);
    Label1->setText(u"術科考場座位安排視窗"_s);
    Table &rooms = table();
    // The screen starts unfiltered and in host-and-room order. addPracticalRoom relies on this
    // order, since it numbers a new room on from the last row.
    rooms.clearFilter();
    rooms.setOrder(u"schnoclano"_s);

    auto *page = new QVBoxLayout(body());
    auto *g = new QGridLayout;
    page->addLayout(g);
    auto label = [this](const QString &text, QWidget *field) {
        auto *l = new QLabel(text, body());
        bindLabel(l, field);
        return l;
    };

    hostPicker = pickerButton(body(), u"選擇考區學校"_s);
    hostBox = readOnlyBox(body(), 12, u"考區學校"_s);
    hostBox->setObjectName(u"hostBox"_s);
    whenClicked(hostPicker, [this] { pickHost(); });
    g->addWidget(label(u"考區學校"_s, hostBox), 0, 0);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(hostPicker);
        row->addWidget(hostBox, 1);
        g->addLayout(row, 0, 1, 1, 3);
    }

    // Builds both range boxes alike: at most eight digits, empty allowed, bound to the field whose
    // name the box also carries. The left hook refreshes the form, so the count follows a changed
    // range.
    auto numberBox = [this](const QString &field) {
        auto *edit = new QLineEdit(body());
        edit->setObjectName(field);
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(u"[0-9]{0,8}"_s), edit));
        setInputMethod(edit, false);
        fitToField(edit, 9);
        selectAllOnEntry(edit);
        Binding &b = bind(edit, field);
        b.left = [this] { refresh(); };
        return edit;
    };
    startEdit = numberBox(u"st_no"_s);
    endEdit = numberBox(u"ed_no"_s);
    g->addWidget(label(u"起始碼"_s, startEdit), 1, 0);
    g->addWidget(startEdit, 1, 1);
    g->addWidget(label(u"結束碼"_s, endEdit), 1, 2);
    g->addWidget(endEdit, 1, 3);

    roomEdit = new QLineEdit(body());
    roomEdit->setObjectName(u"clano"_s);
    // One letter or digit, then up to two digits, as in A01. addPracticalRoom splits a code the
    // same way, into its first character and a two-digit serial.
    roomEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"[A-Za-z0-9][0-9]{0,2}"_s), roomEdit));
    upperCaseInput(roomEdit);
    setInputMethod(roomEdit, false);
    fitToField(roomEdit, 4);
    selectAllOnEntry(roomEdit);
    bind(roomEdit, u"clano"_s);
    markEdit = new QLineEdit(body());
    markEdit->setObjectName(u"mark"_s);
    markEdit->setMaxLength(1);
    upperCaseInput(markEdit);
    setInputMethod(markEdit, false);
    fitToField(markEdit, 2);
    selectAllOnEntry(markEdit);
    bind(markEdit, u"mark"_s);
    g->addWidget(label(u"考場編號"_s, roomEdit), 2, 0);
    g->addWidget(roomEdit, 2, 1);
    g->addWidget(label(u"考場記號"_s, markEdit), 2, 2);
    g->addWidget(markEdit, 2, 3);

    countBox = readOnlyBox(body(), 3, u"人數"_s);
    countBox->setObjectName(u"countBox"_s);
    countBox->setAlignment(Qt::AlignRight);
    countBox->setMaximumWidth(startEdit->sizeHint().width());
    g->addWidget(label(u"人數"_s, countBox), 3, 0);
    g->addWidget(countBox, 3, 1);

    filterPicker = pickerButton(body(), u"選擇篩選的考區學校"_s);
    filterBox = readOnlyBox(body(), 12, u"[篩選條件]"_s);
    filterBox->setObjectName(u"filterBox"_s);
    // The filter is chosen in either mode: the form's switches leave it alone.
    setControlKind(filterBox, ControlKind::Other);
    setControlKind(filterPicker, ControlKind::Other);
    whenClicked(filterPicker, [this] { pickFilter(); });
    g->addWidget(label(u"[篩選條件]"_s, filterBox), 4, 0);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(filterPicker);
        row->addWidget(filterBox, 1);
        g->addLayout(row, 4, 1, 1, 3);
    }

    auto *buttons = new QHBoxLayout;
    page->addLayout(buttons);
    arrangeButton = new QPushButton(caption(u"排入"_s, 'R'), body());
    safetyBox = new QCheckBox(u"安全檢查"_s, body());
    safetyBox->setChecked(true);
    exportButton = new QPushButton(caption(u"分類匯出"_s, 'E'), body());
    exportButton->setToolTip(
        u"依學校及職種分類，每校每職種匯出一個 EXCEL 檔至系統資料夾下的 claord1 資料夾"_s);
    // The pairs hold member function pointers, and each lambda copies its own because the loop
    // variable is gone by the time of a click. Without autoDefault, Enter in a dialog does not
    // press these buttons.
    for (auto [b, action] : {std::pair{arrangeButton, &claord1::arrange},
                             std::pair{exportButton, &claord1::exportClasses}}) {
        b->setAutoDefault(false);
        whenClicked(b, [this, action] { (this->*action)(); });
    }
    buttons->addWidget(arrangeButton);
    buttons->addWidget(safetyBox);
    buttons->addStretch(1);
    buttons->addWidget(exportButton);

    helpText = new QLabel(u"「新增」考場教室時，請先選擇「篩選條件」，如此一來「新增」時會以目前的"
                          u"學校代碼為「考區學校」的內容，並自動加入順號考場編號，待填入「起始碼」"
                          u"、「結束碼」後，確定無誤後再按下「排入」按鈕，系統會依指定內容排入考場"
                          u"和座號，「安全檢查」會警告已排入的學生。"_s,
                          body());
    helpText->setObjectName(u"helpText"_s);
    helpText->setWordWrap(true);
    page->addWidget(helpText);

    status = new QLabel(body());
    status->setObjectName(u"status"_s);
    page->addWidget(status);

    query = new qryfunc(ctx.desktop, body());
    query->setCtrlalias(&rooms);
    // Room codes are capitals, however they are typed here.
    query->setFinder([](Table &t, const QString &text) {
        return firstShownRoom(t, Big5::encode(text.trimmed().toUpper()));
    });
    // The search box is also left out of the mode switches, so a room can be looked up while
    // browsing or editing.
    setControlKind(query->text, ControlKind::Other);
    connect(query, &qryfunc::found, this, [this] {
        Recordbtn1->locate();
        refresh();
    });
    page->addWidget(query);
    page->addStretch(1);

    // The first row is made current before setupDone, once the boxes, bindings and query exist.
    rooms.top();
    setupDone();
}

// Works out what the bound fields do not show by themselves: the count from the row's stored range
// and the host's name from its code. With no current row (record number 0) both boxes are emptied,
// so nothing of an earlier row stays on screen.
void claord1::onRefresh()
{
    Table &t = table();
    const bool edit = Sltbtn1->mode == 1;
    hostPicker->setEnabled(edit);
    if (t.recno() > 0) {
        const Row row = t.rowAt(t.recno());
        countBox->setText(QString::number(rangeCount(row.str(u"st_no"), row.str(u"ed_no"))));
        hostBox->setText(schoolText(context().db, row.str(u"schno")));
    } else {
        countBox->clear();
        hostBox->clear();
    }
    hostBox->setCursorPosition(0);
}

// editcmdClick is a toggle, so the mode is tested first; calling it while browsing would start an
// edit instead.
void claord1::toBrowseMode()
{
    if (Sltbtn1->mode == 1)
        editcmdClick();
}

// Writes the picked code straight into the current row. A cancelled pick comes back empty and
// leaves the host as it was.
void claord1::pickHost()
{
    const QString code = pickSchool(context()).trimmed();
    if (code.isEmpty() || table().recno() == 0)
        return;
    table().setStr(u"schno", code);
    refresh();
}

void claord1::applyFilter()
{
    Table &t = table();
    if (m_filter.isEmpty()) {
        t.clearFilter();
        return;
    }
    // The predicate stays with the table after this returns, so it holds its own copy of the code.
    // A later change to m_filter takes effect only when applyFilter runs again.
    const QString code = m_filter;
    t.setFilter([code](const Row &r) { return r.str(u"schno") == code; }, u"考區學校 = "_s + code);
}

void claord1::pickFilter()
{
    const QString code = pickSchool(context()).trimmed();
    if (code.isEmpty())
        return;
    m_filter = code;
    filterBox->setText(schoolText(context().db, code));
    filterBox->setCursorPosition(0);
    applyFilter();
    // Goes to the last row of the chosen school, the one a new room would be numbered after.
    table().bottom();
    Recordbtn1->locate();
    refresh();
}

// The box being edited is committed first, because adding a row moves the table off the current
// one. A result of 0 means no row was added, and the mode is then left alone. Otherwise the form
// enters editing if it was not there already, with the cursor in the start number, the first thing
// a new room still lacks.
void claord1::newcmdClick()
{
    if (!commitFocused())
        return;
    if (addPracticalRoom(context().desktop, table(), m_filter) == 0)
        return;
    Recordbtn1->locate();
    refresh();
    if (Sltbtn1->mode == 0)
        editcmdClick();
    startEdit->setFocus(Qt::OtherFocusReason);
}

void claord1::arrange()
{
    Table &t = table();
    // The record number is kept so that the same row can be shown again after the job, once the
    // filter is back in place.
    const int recno = t.recno();
    if (recno == 0)
        return;
    PracticalArrangeOptions o;
    // The room code comes from the stored row, but the range comes from the boxes as they read
    // now.
    o.room = t.rowAt(recno).str(u"clano");
    o.first = startEdit->text();
    o.last = endEdit->text();
    o.safetyCheck = safetyBox->isChecked();
    arrangePracticalRoom(context().db, context().desktop, o);
    applyFilter();
    t.go(recno);
    Recordbtn1->locate();
    // After arranging from edit mode, the focus goes to the add button, ready for the next room.
    if (Sltbtn1->mode == 1) {
        toBrowseMode();
        Sltbtn1->newcmd->setFocus(Qt::OtherFocusReason);
    }
    refresh();
}

void claord1::exportClasses()
{
    const QString folder = QDir(context().appDir).filePath(u"claord1"_s);
    // A run that stops leaves no progress behind on the status line.
    struct Clear
    {
        QLabel *l;
        bool done = false;
        ~Clear()
        {
            if (!done)
                l->clear();
        }
    } clear{status};
    const ClassExportResult result =
        exportByClass(context().db, folder, [this](int, int, const QString &text) {
            // The export runs on this thread, so the label repaints only if events are handled
            // here. User input is held back, so no click can start another action in the middle of
            // the run.
            status->setText(text);
            QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    status->setText(u"已轉出 "_s + QString::number(result.files.size()) + u" 個檔案至 "_s +
                    QDir::toNativeSeparators(folder));
    // Set last: an exception skips it and the destructor wipes the label, while a finished run
    // keeps its summary.
    clear.done = true;
}

void claord1::qrycmdClick()
{
    if (!commitFocused())
        return;
    query->open();
}

void claord1::prncmdClick()
{
    if (!commitFocused())
        return;
    status->setText(u"開啟 EXCEL..."_s);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // Here the label is wiped on success as well as on an exception, since the message only covers
    // the wait.
    struct Clear
    {
        QLabel *l;
        ~Clear() { l->clear(); }
    } clear{status};
    RoomListOptions o;
    o.sheetName = u"術科考場配置表"_s;
    o.hostByExamNo = false;
    exportRoomList(context().db, context().desktop, context().appDir, table(), o);
}

void claord1::closing()
{
    // The filter was set on the table, not on the form, so it is taken off as the form closes.
    table().clearFilter();
}

void openclaord1(AppContext &ctx)
{
    // The screen is built inside guarded, so an exception from its constructor, such as a table
    // that cannot be opened, is raised within that call.
    guarded(ctx.desktop, [&ctx] {
        auto *screen = new claord1(ctx);
        if (ctx.showModeless)
            ctx.showModeless(screen);
        else
            screen->show();
    });
}

} // namespace dorvane::rooms
