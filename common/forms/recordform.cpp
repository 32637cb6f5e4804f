/*
 * Keeps the controls of a record screen in step with the current row of a table and runs the
 * buttons for adding, editing, deleting, printing and moving. Each bind() stores a Binding with a
 * show and a read function. refresh() loads the bindings from the current record; commit() writes
 * a control back to the record it was loaded from when the focus leaves, Enter is pressed, an
 * option changes or a button is about to act. A refused value stops the button's action. In browse
 * mode the controls are disabled, and commit() writes nothing from them.
 */
#include "common/forms/recordform.h"

#include "common/context.h"
#include "common/controls/widgets.h"
#include "common/forms/exportdialog.h"
#include "common/forms/tablemodel.h"
#include "common/seam/desktop.h"
#include "data/big5.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <QSet>
#include <QShortcutEvent>
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace dorvane {

using namespace Qt::StringLiterals;

namespace {

// The dynamic property in which setControlKind() stores an explicit kind; controlKind() prefers it
// to the widget's class.
const char kindProperty[] = "dorvaneControlKind";

QPushButton *commandButton(const QString &text, char key, QWidget *parent)
{
    auto *b = new QPushButton(caption(text, key), parent);
    // Enter in a text box moves to the next field; it must never press a button by default.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QFrame *decorativeLine(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// Widgets that belong to another control (the text part of a spin box or combo box, the
// editors and scroll bars of a grid) are switched together with their owner.
bool isPartOfControl(const QWidget *w, const QWidget *form)
{
    // Starts at the parent, so a combo box does not count as part of a control, while the line
    // edit inside it does.
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QAbstractItemView *>(p))
            return true;
    }
    return false;
}

// The kinds locked in browse mode even without a binding. Others, such as a Spinner or a Grid, are
// locked when they are bound; see setControlsEditable().
bool browseDisables(ControlKind kind)
{
    switch (kind) {
    case ControlKind::TextBox:
    case ControlKind::ComboBox:
    case ControlKind::OptionGroup:
    case ControlKind::EditBox:
    case ControlKind::ListBox:
    case ControlKind::CheckBox:
        return true;
    default:
        return false;
    }
}

// Selects the contents of a control when it gets the focus. The selection waits for a zero timer,
// because with a mouse click the press is handled after FocusIn and would clear it again. The
// target is held in a QPointer, as it may be deleted before the timer fires.
class SelectAllFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            QPointer<QObject> target(watched);
            QTimer::singleShot(0, this, [target] {
                // Left again before this came (typed quickly with Tab): a box it no longer
                // has the focus of keeps no selection.
                if (!target || !static_cast<QWidget *>(target.data())->hasFocus())
                    return;
                if (auto *e = qobject_cast<QLineEdit *>(target.data()))
                    e->selectAll();
                else if (auto *s = qobject_cast<QAbstractSpinBox *>(target.data()))
                    s->selectAll();
                else if (auto *c = qobject_cast<QComboBox *>(target.data())) {
                    if (c->lineEdit())
                        c->lineEdit()->selectAll();
                }
            });
        }
        // The event is only watched; the control still has to handle it.
        return false;
    }
};

// Whether the record can still be shown and written: a pack or an empty table may have taken
// it away, and another screen may have deleted it.
bool recordExists(const Table &t, int recno)
{
    // Record numbers start at 1, so a recno of 0, meaning no current row, fails here as well.
    return recno >= 1 && recno <= t.recordCount() && !t.isDeleted(recno);
}

// The value of a record's field, as the controls show it; null without a record.
QVariant valueOf(const Table &t, int recno, const QString &field)
{
    if (!recordExists(t, recno))
        return {};
    // The row is read by its number, so it need not be the one the pointer is on.
    const Row row = t.rowAt(recno);
    switch (t.field(field).type) {
    case 'N':
        return row.num(field);
    case 'D':
        return row.date(field);
    case 'L':
        return row.logical(field);
    default:
        return row.str(field);
    }
}

// The value of the record the control shows.
QVariant storedValue(const Binding &b)
{
    return b.table ? valueOf(*b.table, b.shownRecno, b.field) : QVariant();
}

QString rightTrimmed(QString s)
{
    // Cuts blanks at the end and leaves those at the start, so "  A1  " becomes "  A1".
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

bool sameValue(const QVariant &a, const QVariant &b, char type)
{
    // Numbers within 1e-9 count as equal, so 0.1 + 0.2 matches 0.3. Text is compared without
    // trailing blanks, which makes "A1" and "A1  " the same, and two invalid dates are equal too.
    switch (type) {
    case 'N':
        return std::abs(a.toDouble() - b.toDouble()) < 1e-9;
    case 'D':
        return a.toDate() == b.toDate();
    case 'L':
        return a.toBool() == b.toBool();
    default:
        return rightTrimmed(a.toString()) == rightTrimmed(b.toString());
    }
}

void writeValue(const Binding &b, const QVariant &value)
{
    // The setters write to the current row, so the caller must have the pointer on the record the
    // control shows; commit() checks that first.
    const FieldDef &f = b.table->field(b.field);
    switch (f.type) {
    case 'N':
        b.table->setNum(b.field, value.toDouble());
        break;
    case 'D':
        // An empty or unreadable date clears the field.
        if (value.toDate().isValid())
            b.table->setDate(b.field, value.toDate());
        else
            b.table->setBlank(b.field);
        break;
    case 'L':
        b.table->setLogical(b.field, value.toBool());
        break;
    default:
        b.table->setStr(b.field, value.toString());
        break;
    }
}

// For a record the pointer cannot go to (another screen's filter hides it).
void writeValueAt(const Binding &b, int recno, const QVariant &value)
{
    const FieldDef &f = b.table->field(b.field);
    QVariant v = value;
    // A null value stands for the blank date here, to match what writeValue() does with
    // setBlank().
    if (f.type == 'D' && !value.toDate().isValid())
        v = QVariant();
    b.table->setValueAt(recno, b.table->fieldIndex(b.field), v);
}

// A button's access key, as Qt takes it from the caption.
QKeySequence accessKeyOf(const QAbstractButton *b)
{
    return QKeySequence::mnemonic(b->text());
}

// Widgets of the form itself, not of a window that merely has the form as its parent (a
// dialog the form opened). Inside the main window the form is no window of its own, so this
// cannot ask window().
bool ownedBy(const QWidget *w, const QWidget *form)
{
    for (const QWidget *p = w; p && p != form; p = p->parentWidget()) {
        if (p->isWindow())
            return false;
    }
    return form->isAncestorOf(w);
}

// Validates with the box's own validator after cutting what was just typed to the width.
class Big5WidthValidator : public QValidator
{
public:
    // The inner validator is borrowed. It sits in a QPointer, so if it is deleted elsewhere, this
    // one goes on with the width check alone.
    Big5WidthValidator(int bytes, const QValidator *inner, QObject *parent)
        : QValidator(parent), m_bytes(bytes), m_inner(inner)
    {
    }
    State validate(QString &input, int &pos) const override
    {
        // With a limit of 4 bytes and "國A" (3 bytes) in the box, typing "字" at the end makes 5
        // bytes; the loop takes it out again and "國A" stays.
        if (Big5::width(input) > m_bytes) {
            // What was typed or pasted last sits before the cursor: drop it from its end, as
            // much as does not fit, never half a character.
            while (Big5::width(input) > m_bytes && pos > 0) {
                int n = 1;
                // A character outside the basic plane is two QChars; both go together.
                if (pos >= 2 && input.at(pos - 1).isLowSurrogate() &&
                    input.at(pos - 2).isHighSurrogate())
                    n = 2;
                input.remove(pos - n, n);
                pos -= n;
            }
            // The cursor has reached the start and the text is still too wide, so the rest is cut
            // from the end.
            if (Big5::width(input) > m_bytes)
                input = Big5::cut(input, m_bytes);
            pos = std::min<int>(pos, int(input.size()));
        }
        // The inner validator sees the text after the cut. Without one, what fits the width is
        // acceptable.
        return m_inner ? m_inner->validate(input, pos) : Acceptable;
    }
    void fixup(QString &input) const override
    {
        if (m_inner)
            m_inner->fixup(input);
    }
    const QValidator *inner() const { return m_inner; }

private:
    int m_bytes;
    QPointer<const QValidator> m_inner;
};

// Turns typed text into a value of the field's type and does not fail: "abc" in a numeric field
// gives 0, and in a logical field "y" or "True" gives true and other text false.
QVariant valueOfText(const QString &text, const FieldDef &f)
{
    switch (f.type) {
    case 'N': {
        bool ok = false;
        const double d = text.trimmed().toDouble(&ok);
        return ok ? d : 0.0;
    }
    case 'D':
        return RocDate::parse(text);
    case 'L': {
        const QString t = text.trimmed().toUpper();
        return t.startsWith(u'T') || t.startsWith(u'Y');
    }
    default:
        return text;
    }
}

} // namespace

ControlKind controlKind(const QWidget *w)
{
    const QVariant set = w->property(kindProperty);
    if (set.isValid())
        return ControlKind(set.toInt());
    // The order of the tests matters. Check boxes and radio buttons are also QAbstractButtons, and
    // a QListView is also a QAbstractItemView, so the special classes are asked for before the
    // general ones.
    if (qobject_cast<const QCheckBox *>(w))
        return ControlKind::CheckBox;
    if (qobject_cast<const QRadioButton *>(w))
        return ControlKind::OptionGroup;
    if (qobject_cast<const QAbstractButton *>(w))
        return ControlKind::Button;
    if (qobject_cast<const QLineEdit *>(w))
        return ControlKind::TextBox;
    if (qobject_cast<const QComboBox *>(w))
        return ControlKind::ComboBox;
    if (qobject_cast<const QPlainTextEdit *>(w) || qobject_cast<const QTextEdit *>(w))
        return ControlKind::EditBox;
    if (qobject_cast<const QAbstractSpinBox *>(w))
        return ControlKind::Spinner;
    if (qobject_cast<const QListView *>(w))
        return ControlKind::ListBox;
    if (qobject_cast<const QAbstractItemView *>(w))
        return ControlKind::Grid;
    return ControlKind::Other;
}

void setControlKind(QWidget *widget, ControlKind kind)
{
    widget->setProperty(kindProperty, int(kind));
}

void selectAllOnEntry(QWidget *control)
{
    // Marks the control so that a second call does not install a second filter. The filter is the
    // control's child and is deleted with it.
    static const char flag[] = "dorvaneSelectAll";
    if (control->property(flag).toBool())
        return;
    control->setProperty(flag, true);
    control->installEventFilter(new SelectAllFilter(control));
}

void fitToField(QLineEdit *edit, int bytes)
{
    // A Chinese character takes two bytes and about the room of two digits on screen.
    const QFontMetrics fm(edit->font());
    // A field of 10 bytes gets the width of (10 + 1) / 2 = 5 Chinese characters. Very short fields
    // still get room for "MMM".
    const int text =
        qMax(fm.horizontalAdvance(QString((bytes + 1) / 2, u'國')), fm.horizontalAdvance(u"MMM"_s));
    edit->setFixedWidth(text + 16);
}

void limitToBig5Width(QLineEdit *edit, int bytes)
{
    // maxLength counts QChars and not bytes, so it is just a first bound; a smaller limit set
    // earlier is kept.
    if (edit->maxLength() > bytes)
        edit->setMaxLength(bytes);
    const QValidator *inner = edit->validator();
    // Limited before: the new width replaces the old one.
    auto *before = dynamic_cast<const Big5WidthValidator *>(inner);
    // Unwraps the earlier limit instead of nesting a second one: after limits of 10 and then 6
    // there is one width validator of 6 around the box's original validator.
    if (before)
        inner = before->inner();
    edit->setValidator(new Big5WidthValidator(bytes, inner, edit));
    // Deleted after setValidator(), so the box does not point at a deleted validator in between.
    // On a first call this is null and nothing happens.
    delete before;
}

void upperCaseInput(QLineEdit *edit)
{
    // textEdited comes from the user's typing and not from setText(), so the call below does not
    // start this again.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        // setText() puts the cursor at the end and clears the modified flag, so both are set again
        // afterwards; otherwise typing in the middle of a code would jump to its end.
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
        edit->setModified(true);
    });
}

// --- recordbtn ---------------------------------------------------------------------------

recordbtn::recordbtn(Desktop &desktop, QWidget *parent) : QWidget(parent), m_desktop(desktop)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    fstcmd = commandButton(u"第一筆>"_s, 'F', this);
    precmd = commandButton(u"前一筆>"_s, 'P', this);
    nxtcmd = commandButton(u"下一筆>"_s, 'N', this);
    lstcmd = commandButton(u"最後一筆>"_s, 'B', this);
    fstcmd->setObjectName(u"fstcmd"_s);
    precmd->setObjectName(u"precmd"_s);
    nxtcmd->setObjectName(u"nxtcmd"_s);
    lstcmd->setObjectName(u"lstcmd"_s);
    for (QPushButton *b : {fstcmd, precmd, nxtcmd, lstcmd})
        row->addWidget(b);
}

void recordbtn::first()
{
    if (!m_table)
        return;
    m_table->top();
    istop = true;
    isbottom = false;
    // The flags and buttons are brought up to date before moved(), so its receivers find the table
    // and the buttons already agreeing.
    rrefresh();
    Q_EMIT moved();
}

void recordbtn::previous()
{
    if (!m_table)
        return;
    // istop is set by the attempt to go before the first row and not by arriving there. From the
    // second row one click lands on the first with the button still enabled; the next click finds
    // no earlier row, puts the pointer back, shows the message and greys the button.
    if (!m_table->previous()) {
        m_table->top();
        m_desktop.info(u"已至檔首"_s, u"紀錄移動訊息"_s);
        istop = true;
    }
    isbottom = false;
    rrefresh();
    Q_EMIT moved();
}

void recordbtn::next()
{
    if (!m_table)
        return;
    // The mirror image of previous(): the end is noticed when no next row is found, and the
    // pointer is put back on the last one.
    if (!m_table->next()) {
        m_table->bottom();
        m_desktop.info(u"已至檔尾"_s, u"紀錄移動訊息"_s);
        isbottom = true;
    }
    istop = false;
    rrefresh();
    Q_EMIT moved();
}

void recordbtn::last()
{
    if (!m_table)
        return;
    m_table->bottom();
    isbottom = true;
    istop = false;
    rrefresh();
    Q_EMIT moved();
}

// Sets the flags by trying a step each way and returning to the same record after each. When both
// steps fail the row is the only one, and rrefresh() disables all four buttons. moved() is not
// sent, as the pointer ends where it began.
void recordbtn::locate()
{
    if (!m_table)
        return;
    const int here = m_table->recno();
    istop = isbottom = false;
    if (here != 0) {
        istop = !m_table->previous();
        m_table->go(here);
        isbottom = !m_table->next();
        m_table->go(here);
    }
    rrefresh();
}

void recordbtn::rrefresh()
{
    if (istop && isbottom) {
        for (QPushButton *b : {fstcmd, precmd, nxtcmd, lstcmd})
            b->setEnabled(false);
    } else if (istop) {
        fstcmd->setEnabled(false);
        precmd->setEnabled(false);
        nxtcmd->setEnabled(true);
        lstcmd->setEnabled(true);
    } else if (isbottom) {
        fstcmd->setEnabled(true);
        precmd->setEnabled(true);
        nxtcmd->setEnabled(false);
        lstcmd->setEnabled(false);
    } else {
        for (QPushButton *b : {fstcmd, precmd, nxtcmd, lstcmd})
            b->setEnabled(true);
    }
}

// --- sltbtn ------------------------------------------------------------------------------

sltbtn::sltbtn(QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    newcmd = commandButton(u"新增>"_s, 'A', this);
    editcmd = commandButton(u"修改>"_s, 'E', this);
    delcmd = commandButton(u"刪除>"_s, 'D', this);
    qrycmd = commandButton(u"查詢>"_s, 'Q', this);
    prncmd = commandButton(u"列印>"_s, 'P', this);
    exitcmd = commandButton(u"離開>"_s, 'X', this);
    newcmd->setObjectName(u"newcmd"_s);
    editcmd->setObjectName(u"editcmd"_s);
    delcmd->setObjectName(u"delcmd"_s);
    qrycmd->setObjectName(u"qrycmd"_s);
    prncmd->setObjectName(u"prncmd"_s);
    exitcmd->setObjectName(u"exitcmd"_s);
    for (QPushButton *b : {newcmd, editcmd, delcmd, qrycmd, prncmd, exitcmd})
        column->addWidget(b);
    column->addStretch(1);
}

// Mode 1 is editing and any other value is browsing. While editing, the one button left on is
// editcmd, now captioned "流覽", so adding, deleting and leaving through this group wait until
// browse mode is back.
void sltbtn::setMode(int newMode)
{
    mode = newMode;
    if (mode == 1) {
        editcmd->setText(caption(u"流覽"_s, 'B'));
        // All six are switched off first and editcmd is then switched on again.
        for (QPushButton *b : {newcmd, editcmd, delcmd, qrycmd, prncmd, exitcmd})
            b->setEnabled(false);
        editcmd->setEnabled(true);
    } else {
        editcmd->setText(caption(u"修改"_s, 'E'));
        for (QPushButton *b : {newcmd, editcmd, delcmd, qrycmd, prncmd, exitcmd})
            b->setEnabled(true);
    }
}

// --- basform1 ----------------------------------------------------------------------------

basform1::basform1(AppContext &ctx, const QString &alias, const QString &keyField, QWidget *parent)
    : basform1(ctx, alias, keyField, TableAccess::Shared, parent)
{
}

// The table is opened in the initialiser list, so a failure there ends construction before any
// control exists. The order of the layout is title, line, body beside the command group, line;
// basform adds its navigation row below that.
basform1::basform1(AppContext &ctx, const QString &alias, const QString &keyField,
                   TableAccess access, QWidget *parent)
    : QDialog(parent ? parent : ctx.parent), m_ctx(ctx), m_access(access),
      m_table(access == TableAccess::Exclusive ? ctx.db.openExclusive(alias) : ctx.db.open(alias)),
      m_alias(alias)
{
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    Label1 = new QLabel(u"標題名稱"_s, this);
    Label1->setObjectName(u"Label1"_s);
    Label1->setAlignment(Qt::AlignCenter);
    QFont heading = Label1->font();
    heading.setPointSizeF(heading.pointSizeF() * 1.6);
    heading.setBold(true);
    Label1->setFont(heading);

    Sltbtn1 = new sltbtn(this);
    Sltbtn1->setObjectName(u"Sltbtn1"_s);
    Sltbtn1->ctrlalias = alias;
    Sltbtn1->fieldname = keyField;

    m_body = new QWidget(this);
    m_body->setObjectName(u"body"_s);

    m_outer = new QVBoxLayout(this);
    m_outer->addWidget(Label1);
    m_outer->addWidget(decorativeLine(this));
    m_middle = new QHBoxLayout;
    m_middle->addWidget(m_body, 1);
    m_middle->addWidget(Sltbtn1, 0);
    m_outer->addLayout(m_middle, 1);
    m_outer->addWidget(decorativeLine(this));

    // Makes a click handler out of a member function, so that each command runs inside guarded()
    // with this form's desktop.
    auto run = [this](void (basform1::*hook)()) {
        return [this, hook] { guarded(m_ctx.desktop, [this, hook] { (this->*hook)(); }); };
    };
    connect(Sltbtn1->newcmd, &QPushButton::clicked, this, run(&basform1::newcmdClick));
    connect(Sltbtn1->editcmd, &QPushButton::clicked, this, run(&basform1::editcmdClick));
    connect(Sltbtn1->delcmd, &QPushButton::clicked, this, run(&basform1::delcmdClick));
    connect(Sltbtn1->qrycmd, &QPushButton::clicked, this, run(&basform1::qrycmdClick));
    connect(Sltbtn1->prncmd, &QPushButton::clicked, this, run(&basform1::prncmdClick));
    connect(Sltbtn1->exitcmd, &QPushButton::clicked, this, run(&basform1::exitcmdClick));
}

void basform1::releaseTable()
{
    if (!m_table)
        return;
    // The address is noted before the table is given up; a second call returns above and leaves
    // the note as it is.
    m_released = m_table.get();
    m_table.reset();
}

void basform1::reopenTable()
{
    if (m_table)
        return;
    // Opened again with the access the form was built with, so an exclusive screen stays
    // exclusive.
    m_table = m_access == TableAccess::Exclusive ? m_ctx.db.openExclusive(m_alias)
                                                 : m_ctx.db.open(m_alias);
    m_released = nullptr;
}

basform1::~basform1()
{
    // The controls outlive the bindings by a moment while the dialog deletes its children.
    for (Binding &b : m_bindings) {
        if (b.control)
            b.control->removeEventFilter(this);
    }
}

Binding &basform1::addBinding(Binding b)
{
    // The overloads that pass a null table through, such as those for spin boxes and button
    // groups, get the form's own table here.
    if (!b.table)
        b.table = m_table.get();
    b.table->field(b.field); // a field the table lacks is the screen's mistake: say so now
    m_bindings.push_back(std::move(b));
    // Callers capture this reference in signal handlers, and m_clean and m_refused hold addresses
    // of bindings, so the elements must stay in place while m_bindings grows.
    Binding &stored = m_bindings.back();
    if (stored.control)
        stored.control->installEventFilter(this);
    return stored;
}

Binding &basform1::bind(QLineEdit *edit, const QString &field, Table *table)
{
    Table *t = table ? table : m_table.get();
    const FieldDef f = t->field(field);
    Binding b;
    b.control = edit;
    b.table = t;
    b.field = field;
    // Loading clears the modified flag and puts the cursor at the start, so a text longer than the
    // box shows its beginning.
    b.show = [edit, f](const QVariant &v) {
        edit->setText(fieldText(v, f));
        edit->setModified(false);
        edit->setCursorPosition(0);
    };
    b.read = [edit, f] { return valueOfText(edit->text(), f); };
    // The width of a character field counts bytes, in which a Chinese character takes two.
    if (f.type == 'C')
        limitToBig5Width(edit, f.width);
    return addBinding(std::move(b));
}

Binding &basform1::bind(QPlainTextEdit *edit, const QString &field, Table *table)
{
    Table *t = table ? table : m_table.get();
    const FieldDef f = t->field(field);
    Binding b;
    b.control = edit;
    b.table = t;
    b.field = field;
    b.show = [edit, f](const QVariant &v) { edit->setPlainText(fieldText(v, f)); };
    b.read = [edit, f] { return valueOfText(edit->toPlainText(), f); };
    return addBinding(std::move(b));
}

Binding &basform1::bind(QSpinBox *spin, const QString &field, Table *table)
{
    Binding b;
    b.control = spin;
    b.table = table;
    b.field = field;
    // Null shows the minimum, and a fraction is rounded, so 2.6 shows as 3. The blocker keeps
    // loading a record from looking like a change to those who listen to the spin box.
    b.show = [spin](const QVariant &v) {
        const QSignalBlocker block(spin);
        spin->setValue(v.isNull() ? spin->minimum() : int(std::lround(v.toDouble())));
    };
    b.read = [spin] { return QVariant(double(spin->value())); };
    return addBinding(std::move(b));
}

Binding &basform1::bind(QCheckBox *check, const QString &field, Table *table)
{
    Table *t = table ? table : m_table.get();
    const FieldDef f = t->field(field);
    Binding b;
    b.control = check;
    b.table = t;
    b.field = field;
    // The box can stand for a logical field or a numeric one; in a numeric field anything but 0
    // shows as checked, and read() gives back 1 or 0.
    b.show = [check, f](const QVariant &v) {
        const QSignalBlocker block(check);
        check->setChecked(f.type == 'L' ? v.toBool() : v.toDouble() != 0);
    };
    b.read = [check, f] {
        return f.type == 'L' ? QVariant(check->isChecked())
                             : QVariant(check->isChecked() ? 1.0 : 0.0);
    };
    Binding &stored = addBinding(std::move(b));
    // A click is stored at once, without waiting for the focus to leave. m_showing is set while a
    // record is being loaded, so loading does not write back.
    connect(check, &QCheckBox::toggled, this, [this, &stored] {
        if (!m_showing)
            commitNow(stored);
    });
    return stored;
}

Binding &basform1::bind(QComboBox *combo, const QString &field, Table *table)
{
    Table *t = table ? table : m_table.get();
    const FieldDef f = t->field(field);
    Binding b;
    b.control = combo;
    b.table = t;
    b.field = field;
    b.show = [combo, f](const QVariant &v) {
        const QSignalBlocker block(combo);
        // An editable combo box takes the stored text as it is, whether or not the list has it.
        if (combo->isEditable()) {
            combo->setEditText(fieldText(v, f));
            return;
        }
        // The item data is searched first and the item text second. Null, or a value found in
        // neither, leaves no item selected.
        int i = v.isNull() ? -1 : combo->findData(v);
        if (i < 0 && !v.isNull())
            i = combo->findText(fieldText(v, f));
        combo->setCurrentIndex(i);
    };
    // Item data wins when the current item has some; otherwise the visible text is converted to
    // the field's type.
    b.read = [combo, f]() -> QVariant {
        if (combo->isEditable() || !combo->currentData().isValid())
            return valueOfText(combo->currentText(), f);
        return combo->currentData();
    };
    Binding &stored = addBinding(std::move(b));
    connect(combo, &QComboBox::currentIndexChanged, this, [this, &stored] {
        if (!m_showing)
            commitNow(stored);
    });
    return stored;
}

Binding &basform1::bind(QButtonGroup *group, const QString &field, Table *table)
{
    Binding b;
    b.group = group;
    b.table = table;
    b.field = field;
    b.show = [group](const QVariant &v) {
        // The stored number is the button id: 2 checks the button with id 2. Null becomes -1, the
        // id QButtonGroup uses for no button.
        const int id = v.isNull() ? -1 : int(std::lround(v.toDouble()));
        QAbstractButton *target = group->button(id);
        if (target) {
            target->setChecked(true);
            return;
        }
        // No button for this value: none is checked.
        const bool exclusive = group->exclusive();
        // An exclusive group does not let its checked button be unchecked, so exclusiveness is
        // lifted for the loop and then put back as it was.
        group->setExclusive(false);
        for (QAbstractButton *button : group->buttons())
            button->setChecked(false);
        group->setExclusive(exclusive);
    };
    // Reads -1 when nothing is checked. showBinding() notes that same -1, so a group without a
    // choice does not count as edited.
    b.read = [group] { return QVariant(double(group->checkedId())); };
    Binding &stored = addBinding(std::move(b));
    // Toggled, not clicked: a screen reader's "toggle" and the arrow keys choose an option
    // without a click.
    connect(group, &QButtonGroup::idToggled, this, [this, &stored](int, bool checked) {
        // In an exclusive group one choice toggles two buttons, the old one off and the new one
        // on; acting on the one switched on gives a single write.
        if (checked && !m_showing)
            commitNow(stored);
    });
    return stored;
}

Binding &basform1::bindCustom(QWidget *control, const QString &field,
                              std::function<void(const QVariant &)> show,
                              std::function<QVariant()> read, Table *table)
{
    Binding b;
    b.control = control;
    b.table = table;
    b.field = field;
    b.show = std::move(show);
    b.read = std::move(read);
    return addBinding(std::move(b));
}

void basform1::commitNow(Binding &b)
{
    guarded(m_ctx.desktop, [this, &b] { commit(b); });
}

Binding *basform1::bindingOf(QObject *object)
{
    // Climbs from the object towards the form, so the focus in the text part of a spin box leads
    // to the spin box's binding. Button groups have no control and are not found this way.
    for (QObject *o = object; o && o != this; o = o->parent()) {
        for (Binding &b : m_bindings) {
            if (b.control && b.control == o)
                return &b;
        }
    }
    return nullptr;
}

void basform1::showBinding(Binding &b)
{
    const QScopedValueRollback showing(m_showing, true);
    b.show(storedValue(b));
    // What the control reads back is remembered, not what was stored. A spin box that ends at 99
    // shows 99 for a stored 120, and that difference must not pass for an edit by the user.
    b.shownValue = b.read();
    b.shown = true;
}

// Edited means that the control reads differently now than right after it was last loaded or
// committed; a binding not yet shown is not dirty.
bool basform1::isDirty(const Binding &b) const
{
    return b.shown && !sameValue(b.read(), b.shownValue, b.table->field(b.field).type);
}

bool basform1::commit(Binding &b)
{
    // A message box or a hook inside a commit can move the focus and ask for another commit. The
    // inner call returns at once and reports success.
    if (m_committing)
        return true;
    const QScopedValueRollback guard(m_committing, true);
    Table &t = *b.table;
    const int target = b.shownRecno;
    if (!recordExists(t, target)) {
        // Nothing to write into (no row, or the row has gone): the control shows the current
        // row again.
        b.shownRecno = t.recno();
        showBinding(b);
        return true;
    }
    // For a group the first button speaks for all, and a group without buttons counts as disabled.
    // A binding with neither group nor control counts as enabled.
    const bool enabled =
        b.group ? !b.group->buttons().isEmpty() && b.group->buttons().constFirst()->isEnabled()
                : (!b.control || b.control->isEnabled());
    if (!enabled) {
        // Browse mode: what a control shows without being editable is never stored.
        showBinding(b);
        return true;
    }
    const char type = t.field(b.field).type;
    const QVariant value = b.read();
    // A refused value is not written and stays in the control. False tells the caller to stop, and
    // m_refused lets later calls know without asking again.
    if (b.check && !b.check(value)) {
        m_refused = &b;
        if (QWidget *control = b.control) {
            QPointer<QWidget> keep(control);
            // The focus may be changing at this very moment, so it is sent back once that has
            // finished.
            QTimer::singleShot(0, this, [keep] {
                if (keep)
                    keep->setFocus(Qt::OtherFocusReason);
            });
        }
        return false;
    }
    if (m_refused == &b)
        m_refused = nullptr;
    // The edit belongs to the record the control shows, wherever the shared pointer is now.
    const bool onTarget = t.recno() == target || t.go(target);
    // Without changesOnly the value is written even when it is unchanged. With it, the value is
    // compared with what the table holds now, not with what was loaded.
    if (!b.changesOnly || !sameValue(value, storedValue(b), type)) {
        try {
            if (onTarget)
                writeValue(b, value);
            else
                writeValueAt(b, target, value);
        } catch (const Error &e) {
            m_ctx.desktop.error(e.message());
        }
        // Loads the control again after success and failure alike: it then shows the value as the
        // table keeps it, or the old value when the write was refused with an Error.
        showBinding(b);
    } else {
        b.shownValue = value;
    }
    // Marks this binding as done, so that the FocusOut which follows an Enter or a button press
    // does not run the check and the left hook a second time.
    m_clean = &b;
    // The hooks work on the current row, which is the control's only when the pointer could
    // go there.
    if (b.left && onTarget)
        b.left();
    return true;
}

QPushButton *basform1::button(const QString &text, const QString &tip, std::function<void()> action)
{
    auto *b = new QPushButton(text, body());
    if (!tip.isEmpty())
        b->setToolTip(tip);
    b->setAutoDefault(false);
    whenClicked(b, std::move(action));
    return b;
}

void basform1::whenClicked(QAbstractButton *b, std::function<void()> action)
{
    // The action runs after the focused control has been committed, and not at all when its value
    // was refused.
    connect(b, &QAbstractButton::clicked, this, [this, action = std::move(action)] {
        guarded(context().desktop, [this, action] {
            if (commitFocused())
                action();
        });
    });
}

bool basform1::commitFocused()
{
    QWidget *focus = focusWidget();
    Binding *b = focus ? bindingOf(focus) : nullptr;
    if (b) {
        // Already committed, and neither the control nor the stored value has changed since, so
        // there is nothing to repeat.
        if (b == m_clean && !isDirty(*b) &&
            sameValue(b->read(), storedValue(*b), b->table->field(b->field).type))
            return true;
        return commit(*b);
    }
    // A button that takes the focus on a click has already caused the commit through FocusOut.
    // What is left to learn is whether a value was refused then.
    return m_refused == nullptr;
}

bool basform1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // Entering the control again ends its done state, so leaving it runs the check and the
        // left hook even if nothing was typed.
        if (Binding *b = bindingOf(watched); b && m_clean == b)
            m_clean = nullptr;
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A message box or menu taking the focus for a moment is not leaving the control.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        Binding *b = bindingOf(watched);
        // Focus lost because the form is being hidden is not the user leaving the field;
        // finishEditing() takes care of edits on closing.
        if (!b || !b->control || !isVisible())
            break;
        if (b == m_clean && !isDirty(*b) &&
            sameValue(b->read(), storedValue(*b), b->table->field(b->field).type))
            break;
        guarded(m_ctx.desktop, [this, b] { commit(*b); });
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Plain Enter from either part of the keyboard; together with Shift, Ctrl or Alt the key
        // goes on to the control.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            break;
        Binding *b = bindingOf(watched);
        if (!b || !b->control ||
            !(qobject_cast<QLineEdit *>(b->control) ||
              qobject_cast<QAbstractSpinBox *>(b->control)))
            break;
        bool ok = false;
        // A refused value keeps the cursor in the box. The key is swallowed there as well, so
        // neither the control nor the dialog reacts to it.
        guarded(m_ctx.desktop, [this, b, &ok] { ok = commit(*b); });
        if (!ok)
            return true;
        // An enter hook that returns true has dealt with the key itself, and the focus is then not
        // moved on.
        if (b->enter && b->enter())
            return true;
        focusNextChild();
        return true;
    }
    case QEvent::Shortcut: {
        auto *shortcut = static_cast<QShortcutEvent *>(event);
        auto *button = qobject_cast<QAbstractButton *>(watched);
        // Qt marks the shortcut as ambiguous when several active controls share the key. If no
        // preferred button is found, the event goes on to Qt's own handling.
        if (button && shortcut->isAmbiguous() && pressSharedAccessKey(button, shortcut->key()))
            return true;
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void basform1::watchAccessKeys()
{
    const auto buttons = findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        // The property marks buttons already watched, so the method can be called again, as each
        // show does, to pick up buttons made since.
        if (!ownedBy(b, this) || b->property("dorvaneAccessKeyWatched").toBool())
            continue;
        b->setProperty("dorvaneAccessKeyWatched", true);
        b->installEventFilter(this);
    }
}

bool basform1::pressSharedAccessKey(QAbstractButton *target, const QKeySequence &key)
{
    if (!ownedBy(target, this))
        return false;
    // Of the buttons that share the key, the command group's wins, then the navigation
    // group's; among other buttons Qt only moves the focus, as it always does.
    auto rank = [this](const QAbstractButton *b) {
        // Example: precmd and prncmd both use the letter P. prncmd lies in the command group and
        // gets rank 0, precmd gets rank 1, so the shared key prints.
        if (Sltbtn1->isAncestorOf(b))
            return 0;
        for (const QWidget *p = b->parentWidget(); p && p != this; p = p->parentWidget()) {
            if (qobject_cast<const recordbtn *>(p))
                return 1;
        }
        return 2;
    };
    QAbstractButton *best = nullptr;
    // Starting at 2 with a strict comparison means that a button of rank 2 is not chosen, and that
    // the first one found wins among equals.
    int bestRank = 2;
    const auto buttons = findChildren<QAbstractButton *>();
    for (QAbstractButton *b : buttons) {
        if (!ownedBy(b, this) || !b->isVisible() || !b->isEnabled() || accessKeyOf(b) != key)
            continue;
        const int r = rank(b);
        if (r < bestRank) {
            best = b;
            bestRank = r;
        }
    }
    if (!best)
        return false;
    best->animateClick();
    return true;
}

void basform1::setupDone()
{
    if (m_setupDone)
        return;
    // Set before the work, so a show or a call that arrives meanwhile does not start the setup
    // again.
    m_setupDone = true;
    setControlsEditable(false);
    refresh();
    watchAccessKeys();
}

void basform1::refresh()
{
    // What the user typed and has not left yet goes into the row it was typed for before the
    // controls show another one.
    if (!m_committing) {
        // Each edit goes to the record its control was loaded from, even if the pointer has moved
        // on. A refused value is left out and is replaced by the stored one below. When refresh()
        // is called from within a commit, this step is skipped.
        for (Binding &b : m_bindings) {
            if (&b != m_refused && isDirty(b))
                guarded(m_ctx.desktop, [this, &b] { commit(b); });
        }
    }
    // The controls are all loaded anew below, so neither mark means anything any longer.
    m_refused = nullptr;
    m_clean = nullptr;
    for (Binding &b : m_bindings) {
        // Bindings may belong to different tables, and each takes the current record of its own.
        b.shownRecno = b.table->recno();
        showBinding(b);
    }
    onRefresh();
}

// The two directions are not mirror images. Turning editing on enables each control of a known
// kind, buttons included; turning it off disables the data kinds and the bound controls, so
// buttons and unbound grids stay usable while browsing.
void basform1::setControlsEditable(bool edit)
{
    QSet<QWidget *> bound;
    for (const Binding &b : m_bindings) {
        if (b.control)
            bound.insert(b.control);
        // A group is no widget, so its buttons are entered one by one.
        if (b.group) {
            for (QAbstractButton *button : b.group->buttons())
                bound.insert(button);
        }
    }
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        if (!ownedBy(w, this) || isPartOfControl(w, this))
            continue;
        const ControlKind kind = controlKind(w);
        // Labels, frames and panels are left alone unless a screen has bound them.
        if (kind == ControlKind::Other && !bound.contains(w))
            continue;
        if (edit)
            w->setEnabled(true);
        else if (browseDisables(kind) || bound.contains(w))
            w->setEnabled(false);
    }
}

QWidget *basform1::firstField() const
{
    // The focus chain is a ring, so the walk ends when it comes back to the form. The first bound
    // control that Tab can reach and that is enabled and not hidden wins; null means there is
    // none.
    for (QWidget *next = nextInFocusChain(); next && next != this;
         next = next->nextInFocusChain()) {
        if (!isAncestorOf(next) || !next->isEnabled() || !(next->focusPolicy() & Qt::TabFocus) ||
            !next->isVisibleTo(this))
            continue;
        for (const Binding &b : m_bindings) {
            if (b.control == next)
                return next;
        }
    }
    return nullptr;
}

void basform1::newcmdClick()
{
    if (!commitFocused())
        return;
    // The order matters: the new row becomes current, afterRowAdded() lets the form adjust to it,
    // refresh() loads it, and editcmdClick() then switches from browsing to editing.
    table().appendBlank();
    afterRowAdded();
    refresh();
    editcmdClick();
}

void basform1::editcmdClick()
{
    // Has to come before the fields are disabled: commit() puts the stored value back into a
    // disabled control instead of writing what was typed.
    if (!commitFocused())
        return;
    if (Sltbtn1->mode == 0) {
        // This enables the command group's buttons too, so setMode(1) must follow to switch off
        // all but editcmd. afterEditEnabled() comes after it so that a form can correct its other
        // buttons.
        setControlsEditable(true);
        Sltbtn1->setMode(1);
        afterEditEnabled();
        // Typing goes into the record at once, not into whatever button is next.
        if (QWidget *first = firstField())
            first->setFocus(Qt::OtherFocusReason);
    } else {
        Sltbtn1->setMode(0);
        setControlsEditable(false);
        // The field that had the focus is disabled now; the focus stays on the group.
        if (Sltbtn1->editcmd->isVisible())
            Sltbtn1->editcmd->setFocus(Qt::OtherFocusReason);
    }
}

void basform1::delcmdClick()
{
    if (!commitFocused())
        return;
    Table &t = table();
    if (!m_ctx.desktop.ask(u"是否刪除此記錄？"_s, MsgIcon::Question, u"紀錄維護訊息"_s))
        return;
    // With no current row nothing is deleted, and the controls are just loaded again.
    if (t.recno() != 0) {
        t.deleteRow();
        // The next row takes the place of the deleted one; at the end of the table it is the last
        // row that remains.
        if (!t.next())
            t.bottom();
    }
    refresh();
}

void basform1::qrycmdClick() {}

void basform1::prncmdClick()
{
    if (!commitFocused())
        return;
    ExportDialog dialog(m_ctx, &table(), this);
    dialog.exec();
}

void basform1::exitcmdClick()
{
    // A refused value keeps the screen open here, whereas finishEditing() lets it close.
    if (!commitFocused())
        return;
    closeScreen(this);
}

void basform1::finishEditing()
{
    // Guards against a second call from inside the first, not against a later one:
    // QDialog::closeEvent() rejects a visible dialog, which leads through done() to here again.
    // closing() therefore has to bear being called twice.
    if (m_finishing)
        return;
    const QScopedValueRollback guard(m_finishing, true);
    // A value refused already stays unwritten without being asked about again; the screen
    // closes all the same.
    guarded(m_ctx.desktop, [this] {
        // The focused control goes through commitFocused(), so its check and left hook can run
        // even when it was not edited. The loop then stores edits pending in other controls.
        QWidget *focus = focusWidget();
        Binding *focused = focus ? bindingOf(focus) : nullptr;
        if (focused && focused != m_refused)
            commitFocused();
        for (Binding &b : m_bindings) {
            if (&b != m_refused && isDirty(b))
                commit(b);
        }
    });
    guarded(m_ctx.desktop, [this] { closing(); });
}

void basform1::done(int result)
{
    // Pending edits are stored before QDialog::done() hides the dialog.
    finishEditing();
    QDialog::done(result);
}

void basform1::closeEvent(QCloseEvent *event)
{
    // A hidden dialog (its sub-window minimised) closes without done(): the pending edit and
    // the screen's closing work must not depend on that.
    finishEditing();
    QDialog::closeEvent(event);
}

void basform1::showEvent(QShowEvent *event)
{
    // Screens make their bindings after this class's constructor has run, so the setup waits for
    // the first show unless the screen has called it already.
    if (!m_setupDone)
        setupDone();
    watchAccessKeys();
    // Opened in browse mode, the focus starts on a button that changes no row (Space on it
    // starts editing), not where the tab order would put it, on "新增>". Once the window
    // around the form has given out the focus; a screen that put it elsewhere in the form keeps
    // it. The menu line that opened a modal form may still hold the focus at that moment.
    if (!m_shownOnce) {
        m_shownOnce = true;
        QTimer::singleShot(0, this, [this] {
            QWidget *f = QApplication::focusWidget();
            if ((!f || f == this || !isAncestorOf(f) || f == Sltbtn1->newcmd) &&
                Sltbtn1->mode == 0 && Sltbtn1->editcmd->isVisible() &&
                Sltbtn1->editcmd->isEnabled())
                Sltbtn1->editcmd->setFocus(Qt::OtherFocusReason);
        });
    }
    QDialog::showEvent(event);
}

void basform1::keyPressEvent(QKeyEvent *event)
{
    // QDialog would close on Escape; here the key is accepted and does nothing.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- basform -----------------------------------------------------------------------------

basform::basform(AppContext &ctx, const QString &alias, const QString &keyField, QWidget *parent)
    : basform(ctx, alias, keyField, TableAccess::Shared, parent)
{
}

basform::basform(AppContext &ctx, const QString &alias, const QString &keyField, TableAccess access,
                 QWidget *parent)
    : basform1(ctx, alias, keyField, access, parent)
{
    Recordbtn1 = new recordbtn(ctx.desktop, this);
    Recordbtn1->setObjectName(u"Recordbtn1"_s);
    Recordbtn1->setCtrlalias(&table());
    outerLayout()->addWidget(Recordbtn1);
    // Loads the controls from the new row after each navigation step.
    connect(Recordbtn1, &recordbtn::moved, this, [this] { refresh(); });

    auto run = [this](void (basform::*hook)()) {
        return [this, hook] { guarded(context().desktop, [this, hook] { (this->*hook)(); }); };
    };
    // The clicks go to the hooks and not straight to Recordbtn1, because the hooks commit the
    // focused control first.
    connect(Recordbtn1->fstcmd, &QPushButton::clicked, this, run(&basform::fstcmdClick));
    connect(Recordbtn1->precmd, &QPushButton::clicked, this, run(&basform::precmdClick));
    connect(Recordbtn1->nxtcmd, &QPushButton::clicked, this, run(&basform::nxtcmdClick));
    connect(Recordbtn1->lstcmd, &QPushButton::clicked, this, run(&basform::lstcmdClick));
}

void basform::fstcmdClick()
{
    // commit() takes the pointer to the edited record, so the move has to start after it; a
    // refused value cancels the move. The three hooks below keep the same order.
    if (commitFocused())
        Recordbtn1->first();
}

void basform::precmdClick()
{
    if (commitFocused())
        Recordbtn1->previous();
}

void basform::nxtcmdClick()
{
    if (commitFocused())
        Recordbtn1->next();
}

void basform::lstcmdClick()
{
    if (commitFocused())
        Recordbtn1->last();
}

void basform::afterEditEnabled()
{
    // setControlsEditable(true) has just enabled the navigation buttons; this greys out again
    // those that istop and isbottom rule out.
    Recordbtn1->rrefresh();
}

void basform::afterRowAdded()
{
    // The new row sorts where its blank key puts it, often first: rows may follow it.
    Recordbtn1->locate();
}

} // namespace dorvane
