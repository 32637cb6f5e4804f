/*
 * Drives the screen on which written-test rooms are set up and candidates are seated. The grid
 * shows the room table, and the table's current record is the hub: a move in the grid moves the
 * record, and refresh() brings the count, candidate list, host box and grid cursor in line with
 * it. Sltbtn1's mode decides through applyMode() what can be edited. The buttons mostly hand the
 * table to a job function and refresh afterwards. The screen opens the table exclusively, so the
 * jobs are passed this one and closing() releases it early.
 */
#include "rooms/claord.h"

#include "common/context.h"
#include "common/controls/marklist.h"
#include "common/controls/schph.h"
#include "common/controls/widgets.h"
#include "common/forms/qryfunc.h"
#include "common/forms/tablemodel.h"
#include "common/seam/desktop.h"
#include "common/settings.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/table.h"
#include "rooms/claord_jobs.h"
#include "rooms/clastu.h"
#include "rooms/roomform.h"
#include "rooms/roomlist.h"
#include "rooms/sitcheck.h"
#include "rooms/txtin2.h"
#include "rooms/txtin3.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::rooms {

namespace {

// The order is that of the model's columns; the delegate, syncGrid() and eventFilter() refer to
// them by number, 0 for the mark up to 4 for the end of the range.
const QStringList gridHeadings = {u"記號"_s, u"考區學校代碼"_s, u"考場代碼"_s, u"考號起始碼"_s,
                                  u"考號終止碼"_s};

// Typing into the grid's cells: codes are letters and digits in capitals, admission numbers
// seven digits. The mark column takes no editor: a key sets the room's mark at once.
class RoomCellDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override
    {
        // Returning no editor leaves column 0 to eventFilter().
        if (index.column() == 0)
            return nullptr;
        auto *edit =
            qobject_cast<QLineEdit *>(QStyledItemDelegate::createEditor(parent, option, index));
        if (!edit)
            return nullptr;
        QString pattern;
        // The lower bound 0 lets a cell be emptied. The upper bound is the code's length: column 1
        // takes "A1" but refuses a third character, and column 2 takes up to four.
        switch (index.column()) {
        case 1:
            pattern = u"[A-Za-z0-9]{0,2}"_s;
            break;
        case 2:
            pattern = u"[A-Za-z0-9]{0,4}"_s;
            break;
        default:
            pattern = u"[0-9]{0,7}"_s;
            break;
        }
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(pattern), edit));
        // Only the host and room codes can hold letters; columns 3 and 4 accept digits alone.
        if (index.column() <= 2)
            upperCaseInput(edit);
        setInputMethod(edit, false);
        return edit;
    }
};

} // namespace

// Builds all the controls first and connects the table last. The grid's model has to be set before
// its selection model is connected, since setModel() gives the view a new one.
claord::claord(AppContext &ctx) : basform(ctx, u"claord"_s, u"clano"_s, TableAccess::Exclusive)
{
    setWindowTitle(u"學科試場座位安排視窗"_s);
    Label1->setText(u"學科考場安排視窗"_s);
    Recordbtn1->hide();
    Sltbtn1->newcmd->hide();
    Table &rooms = table();
    rooms.setOrder(u"schnoclano"_s);
    // The candidates the list beside the grid shows: held as long as the screen is open.
    m_students = ctx.db.open(u"studata1"_s);

    auto *page = new QVBoxLayout(body());
    page->setContentsMargins(0, 0, 0, 0);

    // The room rows on the left, the current range's count and candidates on the right.
    auto *top = new QHBoxLayout;
    page->addLayout(top, 1);
    grid = new QTableView(body());
    grid->setObjectName(u"grid"_s);
    grid->setAccessibleName(u"學科考場"_s);
    gridModel = new TableModel(rooms, gridHeadings, grid);
    // The grid starts locked; applyMode() opens it when edit mode is on.
    gridModel->setReadOnly(true);
    gridModel->setErrorHandler([this](const QString &why) { context().desktop.error(why); });
    grid->setModel(gridModel);
    grid->setItemDelegate(new RoomCellDelegate(grid));
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                          QAbstractItemView::AnyKeyPressed);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setHighlightSections(false);
    grid->resizeColumnsToContents();
    grid->horizontalHeader()->setStretchLastSection(true);
    // Rooms of a host fill a few dozen rows: enough of them in view to see a host's rooms.
    grid->setMinimumHeight(grid->verticalHeader()->defaultSectionSize() * 16 +
                           grid->horizontalHeader()->sizeHint().height() + 4);
    // Lets eventFilter() see a key before the grid does, which is how marks are typed in a column
    // without an editor.
    grid->installEventFilter(this);
    top->addWidget(grid, 3);

    auto *side = new QVBoxLayout;
    top->addLayout(side, 2);
    {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(u"人數"_s, body());
        countBox = readOnlyBox(body(), 3, u"人數"_s);
        countBox->setObjectName(u"countBox"_s);
        countBox->setAlignment(Qt::AlignRight);
        bindLabel(label, countBox);
        row->addWidget(label);
        row->addWidget(countBox);
        row->addStretch(1);
        side->addLayout(row);
    }
    clastuList = new QTableView(body());
    clastuList->setObjectName(u"clastu"_s);
    clastuList->setAccessibleName(u"考場考生"_s);
    clastuModel = new clastu(*m_students, clastuList);
    clastuList->setModel(clastuModel);
    clastuList->setSelectionBehavior(QAbstractItemView::SelectRows);
    clastuList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    clastuList->verticalHeader()->hide();
    clastuList->verticalHeader()->setDefaultSectionSize(clastuList->fontMetrics().height() + 6);
    clastuList->horizontalHeader()->setStretchLastSection(true);
    clastuList->setColumnWidth(0, clastuList->fontMetrics().horizontalAdvance(u"0000000000"_s));
    clastuList->setColumnWidth(1, clastuList->fontMetrics().horizontalAdvance(u"中中中中中中"_s));
    // A list among the screen's data controls: enabled in edit mode only, as the others.
    setControlKind(clastuList, ControlKind::ListBox);
    side->addWidget(clastuList, 1);

    // The area filter and the screen's own buttons.
    auto *buttons = new QGridLayout;
    page->addLayout(buttons);
    {
        auto *row = new QHBoxLayout;
        auto *label = new QLabel(u"考區"_s, body());
        areaPicker = pickerButton(body(), u"選擇考區學校"_s);
        areaBox = readOnlyBox(body(), 12, u"考區"_s);
        bindLabel(label, areaBox);
        whenClicked(areaPicker, [this] { pickArea(); });
        filterButton =
            button(u"篩選"_s, u"篩選出左方指定的考區內所有的考場"_s, [this] { filterArea(); });
        allButton = button(u"全部"_s, u"放棄所有的篩選"_s, [this] { showAll(); });
        row->addWidget(label);
        row->addWidget(areaPicker);
        row->addWidget(areaBox, 1);
        row->addWidget(filterButton);
        row->addWidget(allButton);
        buttons->addLayout(row, 0, 0, 1, 4);
    }
    addButton = button(caption(u"新增"_s, 'N'), QString(), [this] { addRoom(); });
    arrangeButton = button(u"排入"_s, u"在考生基本資料檔(STUDATA1)中排入指定的考場和座號"_s,
                           [this] { arrange(); });
    safetyBox = new QCheckBox(u"安全檢查"_s, body());
    safetyBox->setChecked(true);
    safetyBox->setToolTip(u"打勾表示會檢查是否重覆排座"_s);
    clearButton = button(u"清除"_s, u"清除已考生基本資料檔(STUDATA1)中已排入的考場和座號"_s,
                         [this] { clearAll(); });
    textButton = button(u"轉入文字檔"_s, u"轉入系統設定格式的考生考場分配表(文字檔格式)"_s,
                        [this] { importText(); });
    excelButton = button(u"轉入Excel檔"_s, u"轉入系統設定格式的考生考場分配表(EXCEL格式)"_s,
                         [this] { importSheet(); });
    allocationButton = button(u"試場配當表"_s, u"列印出學科考場配當表(以便安排監考人員)"_s,
                              [this] { allocation(); });
    checkButton = button(u"排座檢查"_s,
                         u"列印座位表之前，檢查沒有考場、考場不存在、座位重複和超過 45 人的考場"_s,
                         [this] { checkSeating(); });
    {
        auto *arrangeRow = new QHBoxLayout;
        arrangeRow->addWidget(arrangeButton);
        arrangeRow->addWidget(safetyBox);
        buttons->addWidget(addButton, 0, 4);
        buttons->addLayout(arrangeRow, 0, 5);
        buttons->addWidget(clearButton, 0, 6);
        buttons->addWidget(textButton, 1, 0);
        buttons->addWidget(excelButton, 1, 1);
        buttons->addWidget(allocationButton, 1, 2);
        buttons->addWidget(checkButton, 1, 3);
    }

    // The automatic arrangement and its settings.
    settingsBox = new QCheckBox(u"自動排考場設定"_s, body());
    settingsBox->setChecked(true);
    {
        auto *row = new QHBoxLayout;
        row->addWidget(settingsBox);
        row->addStretch(1);
        page->addLayout(row);
    }
    panel = new QGroupBox(body());
    panel->setObjectName(u"panel"_s);
    {
        auto *g = new QGridLayout(panel);
        auto *schoolLabel = new QLabel(u"[受測學校]"_s, panel);
        schoolPicker = pickerButton(panel, u"選擇受測學校"_s);
        schoolBox = readOnlyBox(panel, 12, u"[受測學校]"_s);
        bindLabel(schoolLabel, schoolBox);
        auto *hostLabel = new QLabel(u"[考區學校]"_s, panel);
        hostPicker = pickerButton(panel, u"選擇考區學校(考場所在的學校)"_s);
        hostBox = readOnlyBox(panel, 12, u"[考區學校]"_s);
        hostBox->setObjectName(u"hostBox"_s);
        bindLabel(hostLabel, hostBox);
        auto *startLabel = new QLabel(u"[起始考場編號]"_s, panel);
        startRoomEdit = new QLineEdit(panel);
        startRoomEdit->setObjectName(u"startRoom"_s);
        startRoomEdit->setMaxLength(3);
        // One letter or digit, then up to two digits: "A01" and "101" can be typed, "AB1" cannot.
        startRoomEdit->setValidator(new QRegularExpressionValidator(
            QRegularExpression(u"[A-Za-z0-9][0-9]{0,2}"_s), startRoomEdit));
        upperCaseInput(startRoomEdit);
        setInputMethod(startRoomEdit, false);
        fitToField(startRoomEdit, 4);
        startRoomEdit->setToolTip(u"考場編號長度為3碼，首碼可為字母數字皆可，後兩碼為流水碼"_s);
        bindLabel(startLabel, startRoomEdit);
        autoButton = new QPushButton(u"自動排考場"_s, panel);
        autoButton->setAutoDefault(false);
        autoButton->setToolTip(
            u"以目前指定的<受測學校>和<考區學校>和<考場編號>為起始號每場45人，將考生全部自動排入"_s);
        whenClicked(autoButton, [this] { autoArrange(); });
        whenClicked(schoolPicker, [this] { pickTestedSchool(); });
        whenClicked(hostPicker, [this] { pickHost(); });
        g->addWidget(schoolLabel, 0, 0);
        g->addWidget(schoolPicker, 0, 1);
        g->addWidget(schoolBox, 0, 2);
        g->addWidget(hostLabel, 1, 0);
        g->addWidget(hostPicker, 1, 1);
        g->addWidget(hostBox, 1, 2);
        g->addWidget(startLabel, 2, 0);
        g->addWidget(startRoomEdit, 2, 1, 1, 2, Qt::AlignLeft);
        g->addWidget(autoButton, 0, 3, 3, 1);
        g->setColumnStretch(2, 1);
    }
    page->addWidget(panel);
    // Connected after the box was checked, so that first change sends nothing here; the panel is
    // visible from the start anyway and follows later clicks.
    connect(settingsBox, &QCheckBox::toggled, panel, &QWidget::setVisible);

    helpText = new QLabel(u"「新增」考場教室時，請先選擇「考區學校」，如此一來「新增」時會以目前的"
                          u"學校代碼為「考區學校」"
                          u"的內容，並自動加入順號考場編號，待填入「起始碼」、「結束碼」後，確定無"
                          u"誤後再按下「排入」按鈕，"
                          u"系統會依指定內容排入考場，「安全檢查」會警告已排入的學生。"_s,
                          body());
    helpText->setObjectName(u"helpText"_s);
    helpText->setWordWrap(true);
    page->addWidget(helpText);

    query = new qryfunc(ctx.desktop, body());
    query->setCtrlalias(&rooms);
    // Rooms are found by their code, whatever host they belong to; among the rows shown, the
    // first in room-code order.
    query->setFinder([](Table &t, const QString &text) {
        return firstShownRoom(t, Big5::encode(text.trimmed()));
    });
    // The panel is used in browse mode, where text boxes are off: it switches itself.
    setControlKind(query->text, ControlKind::Other);
    connect(query, &qryfunc::found, this, [this] { refresh(); });
    // Its place is kept while it is hidden, so the grid keeps its rows when it comes up.
    QSizePolicy keep = query->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    query->setSizePolicy(keep);
    page->addWidget(query);

    connect(grid->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) {
                // syncGrid() moves the cursor to match the record, so its moves are ignored here;
                // only moves that come from the user or other code go on to the table.
                if (m_syncing || !current.isValid())
                    return;
                guarded(context().desktop, [this, current] {
                    const int recno = gridModel->recnoAt(current.row());
                    // The record is moved only when it differs, but refresh() runs in either case.
                    if (recno > 0 && recno != table().recno())
                        table().go(recno);
                    refresh();
                });
            });
    // A range typed into the grid shows its count and candidates as soon as it is written.
    connect(&rooms, &Table::rowChanged, this, [this](int recno) {
        // Changes to rooms other than the current one do not touch what is shown beside the grid.
        if (recno == table().recno())
            onRefresh();
    });

    rooms.top();
    setupDone();
    // Needs the model, the pickers and the automatic button, so it comes after all of them are
    // built.
    applyMode();
}

claord::~claord() = default;

// Brings the controls in line with the mode. Whatever changes the mode has to call this
// afterwards, as editcmdClick() does.
void claord::applyMode()
{
    const bool edit = Sltbtn1->mode == 1;
    gridModel->setReadOnly(!edit);
    for (QToolButton *picker : {areaPicker, schoolPicker, hostPicker})
        picker->setEnabled(edit);
    // Set once and not taken back in this function: after the first time in edit mode the
    // automatic arrangement stays available in browse mode too.
    if (edit)
        m_autoEnabled = true;
    autoButton->setEnabled(m_autoEnabled);
}

void claord::editcmdClick()
{
    // The base class switches the mode first; applyMode() then reads the new value.
    basform::editcmdClick();
    applyMode();
}

void claord::toBrowseMode()
{
    // editcmdClick() is a toggle, so without this test a call in browse mode would switch edit
    // mode on.
    if (Sltbtn1->mode == 1)
        editcmdClick();
}

// Puts the grid's cursor on the table's current record, the reverse of the currentChanged handler.
void claord::syncGrid()
{
    const int row = gridModel->rowOf(table().recno());
    // A record the grid does not show, or no record at all, leaves the cursor alone.
    if (row < 0)
        return;
    const QModelIndex current = grid->currentIndex();
    if (current.isValid() && current.row() == row)
        return;
    // Raised only around the move. Without it the handler would answer with another refresh()
    // while the display is still being updated.
    m_syncing = true;
    // The column is kept, so moving through the records stays in the field being worked on; with
    // no cursor yet it starts at the room code, column 2.
    grid->setCurrentIndex(gridModel->index(row, current.isValid() ? current.column() : 2));
    m_syncing = false;
}

// Shows what belongs to the current room: the size of its number range, the candidates in it and
// its host. With no current record the count and list are emptied, and the host box falls back to
// the host picked last.
void claord::onRefresh()
{
    Table &t = table();
    const int recno = t.recno();
    if (recno > 0) {
        const Row row = t.rowAt(recno);
        countBox->setText(QString::number(rangeCount(row.str(u"st_no"), row.str(u"ed_no"))));
        clastuModel->query(t.rawField(recno, t.fieldIndex(u"st_no")),
                           t.rawField(recno, t.fieldIndex(u"ed_no")));
        hostBox->setText(hostText(context().db, row.str(u"schno")));
    } else {
        countBox->clear();
        clastuModel->clear();
        hostBox->setText(m_lastHost.isEmpty() ? QString() : hostText(context().db, m_lastHost));
    }
    // Shows the beginning of a text longer than the box, not its end.
    hostBox->setCursorPosition(0);
    syncGrid();
}

void claord::closing()
{
    // The filter belongs to the table, so it has to be cleared before releaseTable() gives the
    // table up.
    table().clearFilter();
    // Other screens may hold the rooms as soon as this one is closed, not only when the main
    // window gets round to deleting it.
    releaseTable();
}

// Handles typing in the mark column in edit mode; returning true means the grid does not get the
// key. Other columns and browse mode pass straight on to the base class.
bool claord::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == grid && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (grid->currentIndex().column() == 0 && Sltbtn1->mode == 1) {
            if (const std::optional<QString> mark = markOfKey(*key)) {
                guarded(context().desktop, [this, &mark] {
                    const int recno = gridModel->recnoAt(grid->currentIndex().row());
                    if (recno > 0)
                        setMark(table(), recno, u"mark"_s, *mark, u"clano"_s, u"clano"_s);
                });
                return true;
            }
            // Other printable keys are swallowed too, because the view would otherwise take them
            // as a search text and move the cursor. Arrow keys carry no text and Enter no
            // printable one, so they still work, as do combinations with Ctrl or Alt.
            if (!key->text().isEmpty() && key->text().at(0).isPrint() &&
                !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
                return true;
        }
    }
    return basform::eventFilter(watched, event);
}

// Shared by pickArea() and pickHost(). Rooms store the host's exam_no and not its school code, so
// a school without one is refused with an error. On false the caller must not use the results:
// code may already be filled while examNo is empty.
bool claord::pickExamSite(QString *code, QString *examNo)
{
    *code = pickSchool(context()).trimmed();
    if (code->isEmpty())
        return false;
    *examNo = examNoOf(context().db, *code);
    if (examNo->isEmpty()) {
        context().desktop.error(u"學校代碼 "_s + *code +
                                u" 沒有考場代碼(exam_no)，請先在「校名代碼設定」中填入"_s);
        return false;
    }
    return true;
}

// Only remembers the area and shows it. The grid changes when filterArea() is called, and
// addRoom() uses the same area for new rooms.
void claord::pickArea()
{
    QString code, examNo;
    if (!pickExamSite(&code, &examNo))
        return;
    m_area = examNo;
    areaBox->setText(hostText(context().db, examNo));
    areaBox->setCursorPosition(0);
}

void claord::pickHost()
{
    QString code, examNo;
    if (!pickExamSite(&code, &examNo))
        return;
    // Remembered even when a room is current, for use when there is no record; see onRefresh() and
    // autoArrange().
    m_lastHost = examNo;
    // With a current room the choice is also written into it at once, so picking a host changes
    // data and is not just a setting.
    if (table().recno() != 0)
        table().setStr(u"schno", examNo);
    refresh();
}

void claord::pickTestedSchool()
{
    const QString code = pickSchool(context()).trimmed();
    if (code.isEmpty())
        return;
    // The school's own code is kept here, not its exam_no as for hosts: it names whose candidates
    // are to be seated.
    m_school = code;
    schoolBox->setText(code + u" "_s + fdsch(context().db, code));
    schoolBox->setCursorPosition(0);
    // Lifting the filter first makes bottom() go to the last of all rooms, not the last of one
    // area.
    table().clearFilter();
    table().bottom();
    refresh();
}

void claord::filterArea()
{
    // The filter holds its own copy, so picking another area later leaves the rows shown as they
    // are until the filter button is pressed again.
    const QString code = m_area;
    table().setFilter([code](const Row &r) { return r.str(u"schno") == code; },
                      u"考區學校代碼 = "_s + code);
    table().top();
    refresh();
}

void claord::showAll()
{
    table().clearFilter();
    table().top();
    refresh();
}

void claord::addRoom()
{
    // The namespace has to be written out: inside the class the plain name means this member
    // function. autoArrange() below does the same.
    const int recno = rooms::addRoom(context().desktop, table(), m_area);
    toBrowseMode();
    refresh();
    // The positive record number is the new room's; only then is there a row to bring the cursor
    // to.
    if (recno > 0)
        syncGrid();
    grid->setFocus(Qt::OtherFocusReason);
}

void claord::arrange()
{
    ArrangeOptions options;
    options.safetyCheck = safetyBox->isChecked();
    const bool done = guarded(context().desktop, [&] {
        arrangeRooms(context().db, context().desktop, table(), options);
    });
    // When guarded() reports failure the screen stays in edit mode, so the ranges can be corrected
    // and the button pressed again.
    if (done)
        toBrowseMode();
    refresh();
}

void claord::clearAll()
{
    // Neither the current room nor the area filter is handed over; the job is given the database
    // only.
    clearSeats(context().db);
    refresh();
}

void claord::autoArrange()
{
    // With the settings box unchecked the panel is hidden, and a call does nothing.
    if (!settingsBox->isChecked())
        return;
    Table &t = table();
    // Noted before the job runs, because the arrangement may move the current record or clear it.
    const int before = t.recno();
    AutoOptions options;
    options.school = m_school;
    // The current room's host wins over the one picked last. Pick B2 on one room, then move to a
    // room whose host is A1, and the arrangement uses A1.
    options.host = before > 0 ? t.rowAt(before).str(u"schno").trimmed() : m_lastHost;
    options.startRoom = startRoomEdit->text();
    const AutoResult result = rooms::autoArrange(context().db, context().desktop, t, options);
    // An arrangement that did not run leaves the current row and the mode as they were.
    if (!result.ran)
        return;
    // Back on the row that was current; when the arrangement cleared it, on the first new one.
    if (!(before > 0 && t.go(before)) && !(!result.rows.isEmpty() && t.go(result.rows.first())))
        t.top();
    toBrowseMode();
    refresh();
}

// The import dialog works on the table this screen holds. Afterwards the view starts again at the
// first room, so it does not depend on the earlier row still being there.
void claord::importText()
{
    opentxtin2(context(), table(), this);
    table().top();
    refresh();
}

void claord::importSheet()
{
    opentxtin3(context(), table(), this);
    table().top();
    refresh();
}

void claord::allocation()
{
    // The area saved in the settings file, whatever this run has changed since.
    Settings saved(context().settings.filePath());
    // Loaded into a separate object, so the settings of the running program stay untouched.
    saved.load();
    // The current area serves only when the file has no s_area. The year passed below is the
    // running program's, not the file's.
    const int area = saved.number(u"s_area"_s, context().settings.gvararea);
    allocationSheet(context().db, context().desktop, context().appDir, table(),
                    context().settings.gvaryear, area);
    refresh();
}

void claord::checkSeating()
{
    checkSeats(context().db, context().desktop, context().appDir, table());
}

void claord::delcmdClick()
{
    // Writes the field being typed in first and gives up when that fails, so the deletion never
    // runs on half-entered input. The search and the room list begin the same way.
    if (!commitFocused())
        return;
    deleteRoom(context().db, table());
    refresh();
}

void claord::qrycmdClick()
{
    if (!commitFocused())
        return;
    query->open();
}

void claord::prncmdClick()
{
    // The list is made from the table, so a value still in an editor would be missing from it
    // without this.
    if (!commitFocused())
        return;
    exportRoomList(context().db, context().desktop, context().appDir, table());
}

void openclaord(AppContext &ctx)
{
    // Building the screen happens inside guarded() too, so an error raised while it opens its
    // tables is reported there. The screen is created on the heap because it outlives this call:
    // both ways of showing it return at once.
    guarded(ctx.desktop, [&ctx] {
        auto *screen = new claord(ctx);
        if (ctx.showModeless)
            ctx.showModeless(screen);
        else
            screen->show();
    });
}

} // namespace dorvane::rooms
