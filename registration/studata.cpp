/*
 * Runs the candidate entry screen on the shared table studata1: boxes bound to the current row,
 * displays worked out from it, and buttons that start other screens or jobs on the whole table.
 * The constructor builds the parts, connects to the table's signals and shows the last row in
 * regno order. Writes come back through rowChanged to onRefresh(), and moves through rowsChanged
 * to a delayed check of the shown row. Handlers that let other code reorder the table set regno
 * order again before they refresh. On leaving, the table goes back to its first row, unfiltered.
 */
#include "registration/studata.h"

#include "common/context.h"
#include "common/controls/deptph.h"
#include "common/controls/inputrules.h"
#include "common/controls/schph.h"
#include "common/controls/widgets.h"
#include "common/seam/desktop.h"
#include "common/utility.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"
#include "registration/deptno.h"
#include "registration/filter.h"
#include "registration/kind.h"
#include "registration/output.h"
#include "registration/prn1.h"
#include "registration/research.h"
#include "registration/schno.h"
#include "registration/studata_jobs.h"
#include "registration/txtin1.h"
#include "registration/utl.h"
#include "registration/zip.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QSpinBox>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace dorvane::registration {

namespace {

// The label panel of a senior candidate.
const QColor seniorColour(255, 221, 140);

// A sunken, read-only label whose text can still be selected and copied with the mouse. Its
// minimum width is that of minChars zeros plus 8 pixels; a longer text may make it wider.
QLabel *display(QWidget *parent, int minChars = 6)
{
    auto *l = new QLabel(parent);
    l->setFrameShape(QFrame::Panel);
    l->setFrameShadow(QFrame::Sunken);
    l->setMinimumWidth(l->fontMetrics().horizontalAdvance(QString(minChars, u'0')) + 8);
    l->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return l;
}

// Short fields as wide as what they hold.
void fitField(QLineEdit *edit, int bytes)
{
    // A Chinese character is about two digits wide, as it is two bytes.
    const QFontMetrics fm(edit->font());
    // One digit of slack is added to the width, and 14 pixels for the frame and margins. A field
    // of 8 bytes gets the width of 9 zeros plus 14 pixels; anything of 2 bytes or fewer gets 3
    // zeros.
    edit->setFixedWidth(fm.horizontalAdvance(QString(std::max(bytes, 2) + 1, u'0')) + 14);
}

} // namespace

studata::studata(AppContext &ctx) : basform(ctx, u"studata1"_s, u"regno"_s)
{
    setWindowTitle(u"考生基本資料處理視窗"_s);
    Label1->setText(u"考生基本資料處理"_s);
    table().setOrder(u"regno"_s);
    // The code tables the lookups use, opened with the screen in their code orders.
    for (const auto &[name, tag] :
         {std::pair{u"kind"_s, u"no"_s}, std::pair{u"schno"_s, u"no"_s},
          std::pair{u"deptno"_s, u"deptno"_s}, std::pair{u"zip"_s, u"zip_no"_s}})
        ctx.db.open(name)->setOrder(tag);

    auto *page = new QVBoxLayout(body());
    page->setContentsMargins(0, 0, 0, 0);
    auto *top = new QHBoxLayout;
    page->addLayout(top, 1);
    m_grid = new QGridLayout;
    m_grid->setHorizontalSpacing(6);
    m_grid->setVerticalSpacing(3);
    top->addLayout(m_grid, 1);
    // The label column sits on a panel whose colour tells a senior candidate.
    labelPanel = new QFrame(body());
    labelPanel->setObjectName(u"labelPanel"_s);
    labelPanel->setFrameShape(QFrame::StyledPanel);
    labelPanel->setAutoFillBackground(true);
    buildIdentityFields();
    buildSchoolFields();
    // Comes after both field builders, because only then is m_row the number of rows the panel has
    // to span. lower() keeps the panel behind the labels that share its cells.
    m_grid->addWidget(labelPanel, 0, 0, m_row, 1);
    m_grid->setRowStretch(m_row, 1);
    m_grid->setColumnStretch(3, 1);
    labelPanel->lower();

    auto *right = new QVBoxLayout;
    top->addLayout(right);
    buildResults(right);
    auto *buttons = new QGridLayout;
    page->addLayout(buttons);
    buildButtons(buttons);
    buildStatusRow(page);
    followTheTable();

    // The candidate with the highest admission number is shown first.
    table().bottom();
    // The table was moved directly and not through Recordbtn1, so its two end flags are set by
    // hand to match before rrefresh().
    Recordbtn1->isbottom = true;
    Recordbtn1->istop = false;
    Recordbtn1->rrefresh();
    setupDone();
    // Enabled by the first switch to edit mode; browse mode leaves plain buttons as they are.
    spcButton->setEnabled(false);
}

// Makes an edit box named after its table field. The box is not tied to the table yet: the caller
// still has to bind it and place it in a layout.
QLineEdit *studata::fieldEdit(const QString &field, bool inputMethod, const QString &tip)
{
    auto *e = new QLineEdit(body());
    e->setObjectName(field);
    setInputMethod(e, inputMethod);
    if (!tip.isEmpty())
        e->setToolTip(tip);
    selectAllOnEntry(e);
    return e;
}

// Places a label and its field in the next free grid row. m_row is shared by the builders, so the
// order of the calls is the order on the screen. With a second widget beside it, that widget takes
// the spare width; alone, the field keeps its own width at the left.
QLabel *studata::addRow(const QString &text, QWidget *field, QWidget *beside, int span)
{
    auto *label = new QLabel(text, body());
    label->setContentsMargins(6, 2, 6, 2);
    bindLabel(label, field);
    m_grid->addWidget(label, m_row, 0);
    if (beside) {
        auto *pair = new QHBoxLayout;
        pair->addWidget(field);
        pair->addWidget(beside, 1);
        m_grid->addLayout(pair, m_row, 1, 1, span);
    } else {
        m_grid->addWidget(field, m_row, 1, 1, span, Qt::AlignLeft);
    }
    ++m_row;
    return label;
}

// Who the candidate is and where to reach them.
void studata::buildIdentityFields()
{
    regnoEdit = fieldEdit(u"regno"_s, true, u"准考證號碼會自動增加"_s);
    fitField(regnoEdit, 8);
    bind(regnoEdit, u"regno"_s).left = [this] {
        regnoLeft(table());
        refresh();
    };
    kindName = display(body(), 14);
    typeName = display(body(), 6);
    auto *regnoSide = new QWidget(body());
    {
        auto *h = new QHBoxLayout(regnoSide);
        h->setContentsMargins(0, 0, 0, 0);
        auto *kl = new QLabel(u"職種"_s, regnoSide);
        auto *tl = new QLabel(u"類別"_s, regnoSide);
        kindName->setAccessibleName(u"職種"_s);
        typeName->setAccessibleName(u"類別"_s);
        h->addWidget(kl);
        h->addWidget(kindName, 1);
        h->addWidget(tl);
        h->addWidget(typeName);
    }
    addRow(u"[准考證號碼]"_s, regnoEdit, regnoSide, 3);

    nameEdit = fieldEdit(u"p_name"_s, true);
    fitField(nameEdit, 10);
    bind(nameEdit, u"p_name"_s);
    addRow(u"[姓名]"_s, nameEdit);

    idEdit = fieldEdit(u"p_id"_s, false);
    idEdit->setMaxLength(10);
    fitField(idEdit, 10);
    idEdit->setValidator(
        new UpperCaseValidator(QRegularExpression(u"[A-Za-z0-9]{0,10}"_s), idEdit));
    {
        // The original reader is copied before it is replaced, since a reader that called b.read
        // would call itself without end. The value is read in capitals, so "a123456789" becomes
        // "A123456789".
        Binding &b = bind(idEdit, u"p_id"_s);
        auto read = b.read;
        b.read = [read] { return QVariant(read().toString().toUpper()); };
        b.check = [this](const QVariant &v) { return checkId(context().desktop, v.toString()); };
    }
    addRow(u"[身份證字號]"_s, idEdit);

    bdateEdit = fieldEdit(u"p_bdate"_s, false);
    fitField(bdateEdit, 9);
    // Years since 2011 have three digits, so the typed date is yy/mm/dd or yyy/mm/dd; typed
    // as digits alone (980301, 1000414), as into a box with the slashes printed in, it is
    // read the same.
    bdateEdit->setValidator(new QRegularExpressionValidator(
        QRegularExpression(u"\\d{0,3}(/\\d{0,2}(/\\d{0,2})?)?|\\d{4,7}"_s), bdateEdit));
    bdateEdit->setPlaceholderText(u"yy/mm/dd"_s);
    {
        Binding &b = bind(bdateEdit, u"p_bdate"_s);
        auto read = b.read;
        // Only six or more characters without a slash go to parseSeven(), so 980301 and 1000414
        // do. Text with slashes, such as 98/03/01, and the shorter digit strings the validator
        // lets through go to the normal reader.
        b.read = [read, edit = bdateEdit] {
            const QString text = edit->text().trimmed();
            const bool digitsOnly = text.size() >= 6 && !text.contains(u'/');
            return digitsOnly ? QVariant(RocDate::parseSeven(text)) : read();
        };
    }
    addRow(u"[出生日期]"_s, bdateEdit);

    addEdit = fieldEdit(u"p_add"_s, true);
    addEdit->setMinimumWidth(addEdit->fontMetrics().horizontalAdvance(QString(30, u'中')));
    // The postal code is filled in only while it is blank, so a code that was typed is kept when
    // the address is changed later.
    bind(addEdit, u"p_add"_s).left = [this] {
        Table &t = table();
        if (t.isBlank(u"p_zip")) {
            const QString code = zipFromAddress(context().db, t.str(u"p_add"));
            if (!code.isEmpty())
                t.setStr(u"p_zip", code);
            refresh();
        }
    };

    zipEdit = fieldEdit(u"p_zip"_s, false, u"郵遞區號自動縣市"_s);
    zipEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,5}"_s), zipEdit));
    fitField(zipEdit, 5);
    // The counterpart of the address handler: it fills in the address only while that is blank. As
    // each of the two writes only into an empty field, they cannot overwrite each other's result.
    bind(zipEdit, u"p_zip"_s).left = [this] {
        Table &t = table();
        if (t.isBlank(u"p_add")) {
            const QString name = addressFromZip(context().db, t.str(u"p_zip"));
            if (!name.isEmpty()) {
                t.setStr(u"p_add", name);
                refresh();
            }
        }
    };
    // In the order the fields are typed (and Tab goes): the address first, whose district
    // gives the postal code.
    addRow(u"[通訊地址]"_s, addEdit, nullptr, 3);
    addRow(u"[郵遞區號]"_s, zipEdit);

    telEdit = fieldEdit(u"p_tel"_s, false, u"輸入大哥大嘛可以哦!但是不要有()-"_s);
    telEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(u"\\d{0,12}"_s), telEdit));
    fitField(telEdit, 12);
    bind(telEdit, u"p_tel"_s);
    addRow(u"[電話]"_s, telEdit);
}

// School, department, class, division and the remarks.
void studata::buildSchoolFields()
{
    schoolEdit = fieldEdit(u"p_schno"_s, false, u"按<向下鍵>可選擇校名片語"_s);
    schoolEdit->setReadOnly(true);
    schoolEdit->setMinimumWidth(schoolEdit->fontMetrics().horizontalAdvance(QString(16, u'中')));
    // The box shows the school's name while the field holds its code, so the code is kept in
    // m_schoolCode and the reader returns that instead of the text. A null value empties both. The
    // cursor goes to the start so that a long name shows its beginning.
    bindCustom(
        schoolEdit, u"p_schno"_s,
        [this](const QVariant &v) {
            m_schoolCode = v.toString();
            schoolEdit->setText(v.isNull() ? QString() : fdsch(context().db, m_schoolCode));
            schoolEdit->setCursorPosition(0);
        },
        [this] { return QVariant(m_schoolCode); });
    addRow(u"校名"_s, schoolEdit, nullptr, 3);

    deptNameEdit = fieldEdit(u"p_deptname"_s, true, u"按<向下鍵>可選擇科別片語"_s);
    fitField(deptNameEdit, 16);
    bind(deptNameEdit, u"p_deptname"_s);
    addRow(u"科名"_s, deptNameEdit);

    gradeSpin = new QSpinBox(body());
    gradeSpin->setObjectName(u"p_grade"_s);
    gradeSpin->setRange(0, 5);
    setInputMethod(gradeSpin, false);
    bind(gradeSpin, u"p_grade"_s);
    classEdit = fieldEdit(u"p_class"_s, true);
    classEdit->setMaxLength(2);
    fitField(classEdit, 3);
    upperCaseInput(classEdit);
    // The enter hook clicks editcmd only while Sltbtn1 is in mode 1, and its return value tells
    // whether it did. The remarks box, the last one to be typed in, has the same hook.
    bind(classEdit, u"p_class"_s).enter = [this] {
        if (Sltbtn1->mode != 1)
            return false;
        Sltbtn1->editcmd->click();
        return true;
    };
    {
        auto *side = new QWidget(body());
        auto *h = new QHBoxLayout(side);
        h->setContentsMargins(0, 0, 0, 0);
        auto *cl = new QLabel(u"班別"_s, side);
        bindLabel(cl, classEdit);
        h->addWidget(cl);
        h->addWidget(classEdit);
        h->addStretch(1);
        addRow(u"年級"_s, gradeSpin, side);
    }

    corEdit = fieldEdit(u"p_cor"_s, false, u"請鍵入部別代碼"_s);
    corEdit->setMaxLength(1);
    fitField(corEdit, 2);
    upperCaseInput(corEdit);
    // The division is checked trimmed and in capitals, so "a" and "A" are judged alike.
    bind(corEdit, u"p_cor"_s).check = [this](const QVariant &v) {
        return checkDivision(context().desktop, v.toString().trimmed().toUpper());
    };
    corName = display(body(), 10);
    corName->setAccessibleName(u"部別名稱"_s);
    markEdit = fieldEdit(u"mark"_s, false, u"准考證號碼會自動增加"_s);
    markEdit->setMaxLength(1);
    markEdit->setAccessibleName(u"記號"_s);
    fitField(markEdit, 2);
    upperCaseInput(markEdit);
    bind(markEdit, u"mark"_s);
    {
        auto *side = new QWidget(body());
        auto *h = new QHBoxLayout(side);
        h->setContentsMargins(0, 0, 0, 0);
        h->addWidget(corName);
        h->addWidget(markEdit);
        h->addStretch(1);
        addRow(u"部別"_s, corEdit, side);
    }

    memoEdit = fieldEdit(u"memo"_s, true, u"用來加註職種說明"_s);
    memoEdit->setMaxLength(2);
    fitField(memoEdit, 3);
    upperCaseInput(memoEdit);
    bind(memoEdit, u"memo"_s).enter = [this] {
        if (Sltbtn1->mode != 1)
            return false;
        Sltbtn1->editcmd->click();
        return true;
    };
    addRow(u"備註"_s, memoEdit);

    // Never shown to the user: the box only gives the field "senior" a binding. What the user sees
    // of it is the colour of the label panel, set in onRefresh().
    seniorBox = new QCheckBox(body());
    seniorBox->setObjectName(u"senior"_s);
    seniorBox->hide();
    bind(seniorBox, u"senior"_s);
}

// Right of the fields: results, rooms, special status, and the screen's own switches.
void studata::buildResults(QVBoxLayout *right)
{
    {
        auto *results = new QGroupBox(u"檢定資料"_s, body());
        auto *g = new QGridLayout(results);
        sco1Text = display(results);
        sco2Text = display(results);
        scoText = display(results);
        clanoText = display(results);
        setnoText = display(results);
        clano1Text = display(results);
        setno1Text = display(results);
        // These displays have no binding. onRefresh() fills them from the current row, so an item
        // added here needs its own line there.
        const QList<std::pair<QString, QLabel *>> items = {
            {u"學科："_s, sco1Text},      {u"術科："_s, sco2Text},
            {u"[檢定結果]"_s, scoText},   {u"學科考場："_s, clanoText},
            {u"學科座位："_s, setnoText}, {u"術科考場："_s, clano1Text},
            {u"術科座位："_s, setno1Text}};
        for (int i = 0; i < items.size(); ++i) {
            auto *l = new QLabel(items.at(i).first, results);
            l->setBuddy(items.at(i).second);
            items.at(i).second->setAccessibleName(withoutAmpersand(items.at(i).first));
            g->addWidget(l, i, 0);
            g->addWidget(items.at(i).second, i, 1);
        }
        right->addWidget(results);
    }
    {
        auto *box = new QGroupBox(u"身份別"_s, body());
        auto *g = new QGridLayout(box);
        spcGroup = new QButtonGroup(this);
        // The ids 1 to 5 are the values stored in "spc". Two buttons go in a row: 3 lands in row
        // 1, column 0, and 5 in row 2, column 0, which leaves the cell beside it for spcButton.
        for (int i = 1; i <= 5; ++i) {
            auto *b = new QRadioButton(spcCaption(i), box);
            spcGroup->addButton(b, i);
            g->addWidget(b, (i - 1) / 2, (i - 1) % 2);
        }
        bind(spcGroup, u"spc"_s);
        spcButton = new QPushButton(u"身份別"_s, box);
        spcButton->setToolTip(u"按我表示取消!"_s);
        spcButton->setAutoDefault(false);
        connect(spcButton, &QPushButton::clicked, this, [this] {
            guarded(context().desktop, [this] {
                // The box being edited is committed before the row is written to, and nothing is
                // changed if that fails or there is no current row. The 0 written next matches
                // none of the button ids 1 to 5.
                if (!commitFocused() || table().recno() == 0)
                    return;
                table().setNum(u"spc", 0);
                refresh();
            });
        });
        g->addWidget(spcButton, 2, 1);
        right->addWidget(box);
    }
    addressBox = new QCheckBox(u"包含地址"_s, body());
    right->addWidget(addressBox);
    right->addStretch(1);
}

// The other buttons, two rows under the fields.
void studata::buildButtons(QGridLayout *buttons)
{
    continueButton =
        button(u"繼續新增"_s, u"新增一筆後複製上筆資料至框內欄位"_s, [this] { continueAdd(); });
    clearButton = button(u"清除內容"_s, u"清除資料"_s, [this] { clearFields(); });
    schoolButton = button(u"學校"_s, u"按我可以建立學校代碼"_s, [this] {
        openSchno(context());
        // The code screen may leave the shared table in another order, while this screen moves
        // through it by admission number. The other buttons that open code screens restore the
        // order in the same way.
        table().setOrder(u"regno"_s);
        refresh();
    });
    deptButton = button(u"科別"_s, u"設定科別代碼(右鍵:清除代碼)"_s, [this] {
        openDeptno(context());
        table().setOrder(u"regno"_s);
        refresh();
    });
    deptButton->setContextMenuPolicy(Qt::CustomContextMenu);
    // A right click does something quite different from the button's normal click, so the enabled
    // state is tested here explicitly.
    connect(deptButton, &QWidget::customContextMenuRequested, this, [this] {
        if (deptButton->isEnabled())
            guarded(context().desktop, [this] { clearDeptCodes(); });
    });
    kindButton = button(u"職類"_s, u"設定職類代碼"_s, [this] {
        openKind(context());
        table().setOrder(u"regno"_s);
        refresh();
    });
    zipButton = button(u"區號"_s, u"設定郵遞區號"_s, [this] {
        openZip(context());
        table().setOrder(u"regno"_s);
        refresh();
    });
    viewButton = button(u"看看"_s, u"流覽報名資料檔"_s, [this] {
        context().desktop.browse(table(), windowTitle());
        refresh();
    });
    importButton = button(u"匯入"_s, u"轉入報名建檔資料(不排准考證號碼)"_s, [this] {
        registration::opentxtin1(context());
        table().setOrder(u"regno"_s);
        // The import leaves the candidates on their first row, not where the navigation
        // buttons last stood: they follow the row shown.
        Recordbtn1->locate();
        refresh();
    });
    exportButton = button(u"匯出"_s, u"將目前的報名建檔資料轉出，可以併入其他檔中"_s, [this] {
        // The export holds the candidates exclusively.
        releaseTable();
        registration::openoutput(context());
        reopenTable();
        Recordbtn1->setCtrlalias(&table());
        table().setOrder(u"regno"_s);
        table().top();
        Recordbtn1->locate();
        refresh();
    });
    filterButton = button(u"篩選"_s, u"使用篩選器查詢設定條件的資料"_s, [this] { applyFilter(); });
    markButton = button(u"記號"_s, u"篩選出所有有記號的資料"_s, [this] { filterMarked(); });
    unmarkButton = button(u"消記"_s, QString(), [this] { clearMarks(); });
    utlButton = button(u"維護"_s, u"特殊維護資料功能"_s, [this] {
        // The row is remembered because the maintenance screen works on the same table. A record
        // number of 0 means there was no current row, so there is nothing to go back to.
        const int row = table().recno();
        registration::openutl(context());
        table().setOrder(u"regno"_s);
        if (row > 0)
            table().go(row);
        Recordbtn1->locate();
        refresh();
    });
    commandButton = button(u"命令"_s, u"使用命令視窗"_s, [this] {
        // Statements written for the candidates in admission-number order find them so.
        table().setOrder(u"regno"_s);
        context().openScreen(ScreenId::command);
    });
    backupButton = button(u"備份"_s, u"將資料檔壓縮備份(放在\\mirva\\data)"_s, [this] {
        context().openScreen(ScreenId::package);
        exitcmdClick();
    });
    packButton = button(u"重整"_s, u"重整報名資料檔(pack)"_s, [this] {
        // The reorganisation closes every screen, this one too (as "離開" would), and works on
        // the table files once nobody holds them: it opens when this click is over.
        AppContext *ctx = &context();
        // The call captures the context and not this, and the timer is tied to the main window or
        // the application. Tied to this screen, it would be dropped as soon as the screen is
        // destroyed, and the reorganisation would not open.
        QTimer::singleShot(0, ctx->parent ? static_cast<QObject *>(ctx->parent) : qApp,
                           [ctx] { ctx->openScreen(ScreenId::pack); });
    });
    // Makes a small button with an icon only. Having no text, it uses its tool tip as the
    // accessible name too.
    auto tool = [this](const QString &tip, QStyle::StandardPixmap icon, auto action) {
        auto *b = new QToolButton(body());
        b->setIcon(style()->standardIcon(icon));
        b->setToolTip(tip);
        b->setAccessibleName(tip);
        b->setAutoRaise(false);
        whenClicked(b, action);
        return b;
    };
    telButton = tool(u"電話整理(只留數字)"_s, QStyle::SP_DialogResetButton, [this] { tidyTel(); });
    nameButton =
        tool(u"消除姓名中的空白鍵"_s, QStyle::SP_DialogDiscardButton, [this] { removeBlanks(); });
    const QList<QWidget *> first = {continueButton, clearButton, schoolButton, deptButton,
                                    kindButton,     zipButton,   viewButton,   importButton,
                                    exportButton,   telButton};
    const QList<QWidget *> second = {filterButton,  markButton,   unmarkButton, utlButton,
                                     commandButton, backupButton, packButton,   nameButton};
    for (int i = 0; i < first.size(); ++i)
        buttons->addWidget(first.at(i), 0, i);
    for (int i = 0; i < second.size(); ++i)
        buttons->addWidget(second.at(i), 1, i);

    // The screens of other subsystems are opened by their ids: a button stays disabled while
    // this build has no such screen (or the screen runs on its own, with nothing to open).
    keepDisabled(commandButton, !context().hasScreen(ScreenId::command));
    keepDisabled(backupButton, !context().hasScreen(ScreenId::package));
    keepDisabled(packButton, !context().hasScreen(ScreenId::pack));
}

void studata::buildStatusRow(QVBoxLayout *page)
{
    auto *statusRow = new QHBoxLayout;
    filterText = new QLabel(body());
    filterText->setObjectName(u"filterText"_s);
    filterText->setWordWrap(true);
    statusText = new QLabel(body());
    statusText->setObjectName(u"statusText"_s);
    statusRow->addWidget(filterText, 1);
    statusRow->addWidget(statusText);
    page->addLayout(statusRow);
}

void studata::followTheTable()
{
    Table &stu = table();
    // Other screens move the shared table too (the print options list the candidates and leave
    // studata1 on its first row): the screen then shows the row the table is on, so what is
    // typed next goes into the candidate on the screen.
    connect(&stu, &Table::rowsChanged, this, [this] {
        showFilter();
        if (m_checkPending)
            return;
        // A burst of signals leads to a single check, which runs once control is back in the event
        // loop. A handler that moves the table and returns to the same row has finished by then,
        // so its moves in between are not shown. With this as the timer's context, the check is
        // dropped if the screen is destroyed first.
        m_checkPending = true;
        QTimer::singleShot(0, this, [this] {
            m_checkPending = false;
            // Work of another screen (a statement of the command window) may have changed the
            // shown candidate itself; with the focus elsewhere nothing is being typed here. (Not
            // while the candidates are let go of for a screen that holds them exclusively.)
            const bool elsewhere = tablePtr() && !isAncestorOf(QApplication::focusWidget());
            if (table().recno() != m_shownRecno || elsewhere)
                refresh();
        });
    });
    // The displays follow every write into the shown candidate (the division name after the
    // division is left, the senior colour, the trade after the admission number).
    connect(&stu, &Table::rowChanged, this, [this](int recno) {
        // Writes to other rows are ignored. onRefresh() is called and not refresh(), because it
        // sets only the displays and leaves alone the boxes someone may be typing in.
        if (recno == table().recno())
            onRefresh();
    });
}

// Covers a screen that is destroyed without closing() having run. m_left keeps the table from
// being reset a second time, when another screen may already be using it.
studata::~studata()
{
    if (!m_left)
        leaveToFirstRow();
}

// Keeps the button in m_disabled, so that afterEditEnabled() can switch it off again after each
// mode change. Removing it first avoids double entries and lets a call with false release the
// button.
void studata::keepDisabled(QPushButton *button, bool disabled)
{
    m_disabled.removeAll(button);
    if (disabled)
        m_disabled.append(button);
    button->setEnabled(!disabled);
}

// The base class goes first, as it sets the buttons for the new mode; the list of buttons to be
// kept disabled then has the last word.
void studata::afterEditEnabled()
{
    basform::afterEditEnabled();
    for (QPushButton *b : std::as_const(m_disabled))
        b->setEnabled(false);
}

void studata::leaveToFirstRow()
{
    m_left = true;
    Table &t = table();
    // The filter and the order are reset before the move, so that top() finds the first row of the
    // whole table by admission number and not the first of a selection.
    t.clearFilter();
    t.setOrder(u"regno"_s);
    t.top();
}

void studata::closing()
{
    leaveToFirstRow();
}

void studata::exitcmdClick()
{
    // If the box with the focus cannot be committed, the screen stays open and the entry is not
    // lost.
    if (!commitFocused())
        return;
    closeScreen(this);
}

void studata::showFilter()
{
    const Table &t = table();
    if (t.hasFilter())
        filterText->setText(u"篩選條件："_s + t.filterDescription());
    else
        filterText->clear();
}

// Fills everything that is worked out from the current row, and records which row that is in
// m_shownRecno, which the delayed check in followTheTable() compares with the table.
void studata::onRefresh()
{
    Table &t = table();
    m_shownRecno = t.recno();
    const bool row = t.recno() != 0;
    // Without a current row the fields must not be read: num() then gives 0, and the texts are
    // left empty.
    auto num = [&t, row](const QString &f) { return row ? t.integer(f) : 0; };
    const QString cor = row ? t.str(u"p_cor") : QString();
    corName->setText(corLongName(cor));
    kindName->setText(row ? fdkind(context().db) : QString());
    typeName->setText(row ? testTypeName(num(u"p_012"_s)) : QString());
    // One decimal, padded on the left to five characters: 72 becomes " 72.0" and 100 becomes
    // "100.0".
    sco1Text->setText(row ? QString::number(t.num(u"p_sco1"), 'f', 1).rightJustified(5)
                          : QString());
    sco2Text->setText(practicalResultName(num(u"p_sco2"_s)));
    scoText->setText(judgementName(num(u"p_sco"_s)));
    clanoText->setText(row ? t.str(u"clano") : QString());
    setnoText->setText(row ? QString::number(num(u"setno"_s)) : QString());
    clano1Text->setText(row ? t.str(u"clano1") : QString());
    setno1Text->setText(row ? QString::number(num(u"setno1"_s)) : QString());

    QPalette pal = labelPanel->palette();
    // The colour is set on every refresh, not just for seniors; otherwise the panel would stay
    // coloured when the next candidate is not one. The normal colour is taken from the screen's
    // own palette.
    pal.setColor(QPalette::Window,
                 num(u"senior"_s) == 1 ? seniorColour : palette().color(QPalette::Window));
    labelPanel->setPalette(pal);
    showFilter();
}

bool studata::eventFilter(QObject *watched, QEvent *event)
{
    // In both boxes a plain Down key opens the choice list and goes no further. The department may
    // also be typed, so its other keys pass on to the base class; the school box lets only Enter
    // and Tab through, in both directions, so that the user can still leave it.
    if (event->type() == QEvent::KeyPress && (watched == schoolEdit || watched == deptNameEdit)) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Down && key->modifiers() == Qt::NoModifier) {
            guarded(context().desktop, [this, watched] {
                if (watched == schoolEdit)
                    pickSchoolForRow();
                else
                    pickDeptForRow();
            });
            return true;
        }
        if (watched == schoolEdit && key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter &&
            key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
            return true; // the school is chosen, not typed
    }
    return basform::eventFilter(watched, event);
}

void studata::pickSchoolForRow()
{
    // The school box is read-only, so unlike in pickDeptForRow() there is no typed text to commit
    // first. An empty choice leaves the field as it was, but the focus moves on either way.
    const QString code = pickSchool(context());
    if (!code.trimmed().isEmpty() && table().recno() != 0)
        table().setStr(u"p_schno", code);
    refresh();
    focusNextChild();
}

void studata::pickDeptForRow()
{
    // A department name typed so far is committed before the list opens, so that it cannot
    // overwrite the chosen one afterwards.
    if (!commitFocused())
        return;
    const QString picked = pickDepartment(context());
    // Only a part of the picked text is stored. It is counted in Big5 bytes, so the 16 bytes hold
    // at most eight Chinese characters.
    if (!picked.trimmed().isEmpty() && table().recno() != 0)
        table().setStr(u"p_deptname", Big5::mid(picked, 4, 16).trimmed());
    refresh();
    focusNextChild();
}

void studata::qrycmdClick()
{
    if (!commitFocused())
        return;
    Table &t = table();
    // The search runs on the shared table and leaves it on another row and in another order, so
    // the row shown now is noted first.
    const int before = t.recno();
    const int found = runResearch(context(), this);
    t.setOrder(u"regno"_s);
    // Three steps: the row found, else the row shown before the search, else the first row. The
    // regno order is already back, so that moving on from there follows the admission numbers.
    if (found == 0 || !t.go(found)) {
        if (before == 0 || !t.go(before))
            t.top();
    }
    Recordbtn1->locate();
    refresh();
}

void studata::prncmdClick()
{
    if (!commitFocused())
        return;
    // A yes exports to the spreadsheet and ends here; a no leads to the print options screen.
    if (context().desktop.ask(u"轉出至 MS-EXCEL"_s, MsgIcon::Information)) {
        exportToSpreadsheet();
        return;
    }
    Table &t = table();
    const int before = t.recno();
    // That screen is modeless, so the lines below run while it is still open. Moves it makes
    // later, when it prints, are met by the delayed check in followTheTable().
    openprn1(context());
    t.setOrder(u"regno"_s);
    if (before == 0 || !t.go(before))
        t.top();
    Recordbtn1->locate();
    refresh();
}

void studata::exportToSpreadsheet()
{
    // A failed export (no template, a full disk) must not leave "開啟 EXCEL..." standing.
    struct ClearStatus
    {
        QLabel *label;
        ~ClearStatus() { label->clear(); }
    } clearStatus{statusText};
    CandidateSheetOptions options;
    // The export keeps the event loop waiting, so events are processed here to let the status text
    // be drawn. User input is left out: a click or key handled now could change the table in the
    // middle of the export.
    options.progress = [this](int, int, const QString &text) {
        statusText->setText(text);
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    exportCandidateSheet(context().db, context().desktop, context().appDir, options);
    refresh();
}

void studata::continueAdd()
{
    Table &t = table();
    // The candidate shown before the add is the one copied from.
    const int previous = t.recno();
    // In mode 0 the add goes through newcmdClick(); in other modes the row is appended here and
    // afterRowAdded() is called by hand. Both come before the copy, so that there is a new row to
    // receive it. The address box decides whether the address is included.
    if (Sltbtn1->mode == 0) {
        newcmdClick();
    } else {
        t.appendBlank();
        afterRowAdded();
        refresh();
    }
    copyFromPrevious(t, previous, addressBox->isChecked());
    refresh();
}

void studata::clearFields()
{
    if (table().recno() == 0)
        return;
    clearContent(table(), addressBox->isChecked());
    refresh();
}

void studata::applyFilter()
{
    const FilterCondition condition = runFilter(context(), this);
    Table &t = table();
    // The order is set once the filter dialog is done and before the condition is applied. first()
    // follows because the row shown until now may not meet the condition.
    t.setOrder(u"regno"_s);
    condition.applyTo(t);
    Recordbtn1->first();
}

void studata::filterMarked()
{
    FilterCondition marked;
    // Holds the mark test alone; conditions chosen earlier in applyFilter() are not part of it.
    // Whatever character the mark is, a row passes as long as the field is not blank.
    marked.add([](const Row &r) { return !r.isBlank(u"mark"); }, u"記號"_s);
    marked.applyTo(table());
    Recordbtn1->first();
}

void studata::clearMarks()
{
    clearAllMarks(context().desktop, table());
    refresh();
}

void studata::clearDeptCodes()
{
    if (!commitFocused())
        return;
    clearAllDeptCodes(context().desktop, table());
    refresh();
}

void studata::tidyTel()
{
    // The job is given the whole table and not just the shown candidate, so the screen starts
    // again from the first row afterwards. removeBlanks() does the same for the names.
    tidyTelephones(context().desktop, table());
    Recordbtn1->first();
}

void studata::removeBlanks()
{
    removeNameBlanks(context().desktop, table());
    Recordbtn1->first();
}

void openstudata(AppContext &ctx)
{
    // The screen is created inside the guarded block as well, because its constructor already
    // opens tables and moves in them.
    guarded(ctx.desktop, [&ctx] {
        auto *screen = new studata(ctx);
        if (ctx.showModeless)
            ctx.showModeless(screen);
        else
            screen->show();
    });
}

} // namespace dorvane::registration
