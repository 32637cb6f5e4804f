/*
 * Runs table-maintenance dialogs in which each bound control shows one field of a table's current
 * row. A binding holds a pair of functions: one puts a stored value into the control, the other
 * reads the control back. Values are written when the focus leaves a control, on Enter or on a
 * click, and refreshing the form shows them again from the table. The commands that change row,
 * switch mode, print or exit first commit the focused control and stop if its check refuses the
 * value. Two pointers shared by these paths remember the binding last refused and the one just
 * committed. Controls start in browse mode when the form is first shown, so bindings belong in the
 * constructors of derived forms.
 */
#include "common/recordform.h"

#include "common/context.h"
#include "common/desktop.h"
#include "common/exportdialog.h"
#include "common/tablemodel.h"
#include "common/widgets.h"
#include "data/database.h"
#include "data/rocdate.h"
#include "data/table.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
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
#include <QSpinBox>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace dorvane {

using namespace Qt::StringLiterals;

namespace {

// Dynamic property that overrides the class-based guess in controlKind(); setControlKind() stores
// the enum in it as an int.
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
    // The walk stops before the form itself, so only owners between the widget and the form count.
    // A line edit inside a spin box finds the spin box; one placed directly in the body finds
    // nothing.
    for (const QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget()) {
        if (qobject_cast<const QAbstractSpinBox *>(p) || qobject_cast<const QComboBox *>(p) ||
            qobject_cast<const QAbstractItemView *>(p))
            return true;
    }
    return false;
}

// Kinds that browse mode switches off. Spinner, Grid and Button fall through to false, so
// setControlsEditable(false) leaves them in whatever state they have.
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

class SelectAllFilter : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn) {
            QPointer<QObject> target(watched);
            // The selection waits for the event loop because a mouse press that brings the focus
            // also places the cursor afterwards, which would undo a selection made here. The
            // control may be deleted before the timer fires, hence the QPointer.
            QTimer::singleShot(0, this, [target] {
                if (!target)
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
        // False lets the focus event continue to the control; this filter only adds to it.
        return false;
    }
};

// The value of the current row's field, as the controls show it; null without a row.
QVariant storedValue(const Binding &b)
{
    if (!b.table || b.table->recno() == 0)
        return {};
    const FieldDef &f = b.table->field(b.field);
    switch (f.type) {
    case 'N':
        return b.table->num(b.field);
    case 'D':
        return b.table->date(b.field);
    case 'L':
        return b.table->logical(b.field);
    default:
        return b.table->str(b.field);
    }
}

QString rightTrimmed(QString s)
{
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

bool sameValue(const QVariant &a, const QVariant &b, char type)
{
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

// Needs a current row in the table; commit() turns away the case of recno 0 before it gets here.
void writeValue(const Binding &b, const QVariant &value)
{
    const FieldDef &f = b.table->field(b.field);
    switch (f.type) {
    case 'N':
        b.table->setNum(b.field, value.toDouble());
        break;
    case 'D':
        // An empty or unreadable date arrives as an invalid QDate and clears the field.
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

// Turns typed text into the field's type without reporting bad input: " 12.5 " gives 12.5, while
// "abc" or an empty box gives 0. For a logical field, text starting with T or Y in either case is
// true and everything else is false. A binding's check sees the converted value, not the raw text.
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
    // An explicit kind wins over the class. The tests below go from derived to base class:
    // QCheckBox and QRadioButton are also QAbstractButton, and QListView is also
    // QAbstractItemView, so testing the base first would hide them.
    const QVariant set = w->property(kindProperty);
    if (set.isValid())
        return ControlKind(set.toInt());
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
    static const char flag[] = "dorvaneSelectAll";
    // The flag keeps a second call from installing a second filter. The filter is a child of the
    // control and is deleted with it.
    if (control->property(flag).toBool())
        return;
    control->setProperty(flag, true);
    control->installEventFilter(new SelectAllFilter(control));
}

void fitToField(QLineEdit *edit, int bytes)
{
    // A Chinese character takes two bytes and about the room of two digits on screen.
    const QFontMetrics fm(edit->font());
    // Odd byte counts round up: 10 bytes measure as 5 wide characters, 3 bytes as 2. Very short
    // fields still get the width of "MMM". The font is read once, so set it before calling this.
    const int text =
        qMax(fm.horizontalAdvance(QString((bytes + 1) / 2, u'國')), fm.horizontalAdvance(u"MMM"_s));
    edit->setFixedWidth(text + 16);
}

void upperCaseInput(QLineEdit *edit)
{
    // textEdited fires for user input but not for setText(), so the replacement below does not
    // call this handler again. setText() moves the cursor to the end and clears the modified flag,
    // which is why both are put back.
    QObject::connect(edit, &QLineEdit::textEdited, edit, [edit](const QString &text) {
        const QString upper = text.toUpper();
        if (upper == text)
            return;
        const int pos = edit->cursorPosition();
        edit->setText(upper);
        edit->setCursorPosition(pos);
        edit->setModified(true);
    });
}

// --- recordbtn ---------------------------------------------------------------------------

recordbtn::recordbtn(Desktop &desktop, QWidget *parent) : QWidget(parent), m_desktop(desktop)
{
    // The clicks are left unconnected here. The form wires them to its own hooks, which commit the
    // focused control before they call the move methods.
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

// The table moves first, then the flags and buttons follow, and moved() comes last, so a listener
// that redraws already finds the new row.
void recordbtn::first()
{
    if (!m_table)
        return;
    m_table->top();
    istop = true;
    isbottom = false;
    rrefresh();
    Q_EMIT moved();
}

void recordbtn::previous()
{
    if (!m_table)
        return;
    // A failed step means there is no earlier row; top() puts the table back on a valid row before
    // the message. The flag is set by this failure, not on arrival: stepping from row 2 to row 1
    // succeeds and leaves the back buttons enabled, and the next press disables them.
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
    // Mirror image of previous(): bottom() restores a valid row after the failed step, and
    // isbottom then disables the forward buttons.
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

// Derives the four buttons from the two flags. Each move method clears the flag of the end it
// moves away from and so never leaves both set; if both were set from elsewhere, the top would
// win.
void recordbtn::rrefresh()
{
    if (istop) {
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

// Mode 1 is editing, any other value browsing. While editing, the edit button doubles as the way
// back to browsing and is the one command left enabled.
void sltbtn::setMode(int newMode)
{
    mode = newMode;
    if (mode == 1) {
        editcmd->setText(caption(u"流覽"_s, 'B'));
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
    : QDialog(parent ? parent : ctx.parent), m_ctx(ctx), m_table(ctx.db.open(alias)), m_alias(alias)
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

    // Top to bottom: heading, line, body beside the command column, line. The stretch factors give
    // spare room to the body, and basform appends its row of move buttons below the last line.
    m_outer = new QVBoxLayout(this);
    m_outer->addWidget(Label1);
    m_outer->addWidget(decorativeLine(this));
    m_middle = new QHBoxLayout;
    m_middle->addWidget(m_body, 1);
    m_middle->addWidget(Sltbtn1, 0);
    m_outer->addLayout(m_middle, 1);
    m_outer->addWidget(decorativeLine(this));

    // Wraps a command hook as a slot that runs inside guarded() with this form's desktop. Calling
    // through the member pointer still reaches a derived form's override when the hook is virtual.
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
    m_released = m_table.get();
    m_table.reset();
}

void basform1::reopenTable()
{
    if (m_table)
        return;
    m_table = m_ctx.db.open(m_alias);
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

// Completes a binding, with the form's own table standing in for a null one, and stores it. Click
// handlers capture the returned reference, and m_refused and m_clean point at stored bindings, so
// m_bindings must keep its elements at fixed addresses while it grows.
Binding &basform1::addBinding(Binding b)
{
    if (!b.table)
        b.table = m_table.get();
    b.table->field(b.field); // a field the table lacks is the screen's mistake: say so now
    m_bindings.push_back(std::move(b));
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
    // The field definition is captured by value, so the functions do not depend on the local copy.
    // Cursor position 0 makes a long text show its beginning.
    b.show = [edit, f](const QVariant &v) {
        edit->setText(fieldText(v, f));
        edit->setModified(false);
        edit->setCursorPosition(0);
    };
    b.read = [edit, f] { return valueOfText(edit->text(), f); };
    // Only ever tightens the limit: a field of width 10 cuts the default maximum down to 10, while
    // a smaller maximum set by the screen stays.
    if (f.type == 'C' && edit->maxLength() > f.width)
        edit->setMaxLength(f.width);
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
    b.show = [spin](const QVariant &v) {
        // Signals are blocked so that showing another row does not look like user input to
        // handlers of valueChanged. A null value shows the spin box's minimum, and fractions are
        // rounded, 2.6 to 3.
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
    // The field may be logical or numeric. For a numeric one, any value but 0 shows as checked,
    // and the box reads back as 1 or 0.
    b.show = [check, f](const QVariant &v) {
        const QSignalBlocker block(check);
        check->setChecked(f.type == 'L' ? v.toBool() : v.toDouble() != 0);
    };
    b.read = [check, f] {
        return f.type == 'L' ? QVariant(check->isChecked())
                             : QVariant(check->isChecked() ? 1.0 : 0.0);
    };
    Binding &stored = addBinding(std::move(b));
    // clicked comes from the user and not from setChecked(), so refreshing the form cannot trigger
    // a commit.
    connect(check, &QCheckBox::clicked, this, [this, &stored] { commitNow(stored); });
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
        if (combo->isEditable()) {
            combo->setEditText(fieldText(v, f));
            return;
        }
        // Item data is matched first, then the visible text. A value that matches neither leaves
        // the box with no selection (index -1) instead of showing a wrong item.
        int i = v.isNull() ? -1 : combo->findData(v);
        if (i < 0 && !v.isNull())
            i = combo->findText(fieldText(v, f));
        combo->setCurrentIndex(i);
    };
    b.read = [combo, f]() -> QVariant {
        if (combo->isEditable() || !combo->currentData().isValid())
            return valueOfText(combo->currentText(), f);
        return combo->currentData();
    };
    Binding &stored = addBinding(std::move(b));
    connect(combo, &QComboBox::activated, this, [this, &stored] { commitNow(stored); });
    return stored;
}

Binding &basform1::bind(QButtonGroup *group, const QString &field, Table *table)
{
    // A button group is not a widget, so this binding has no control: it gets no event filter and
    // commitFocused() cannot find it. Its value is written on idClicked alone. The button ids are
    // the field values, so the button with id 2 stands for a stored 2.
    Binding b;
    b.table = table;
    b.field = field;
    b.show = [group](const QVariant &v) {
        const int id = v.isNull() ? -1 : int(std::lround(v.toDouble()));
        QAbstractButton *target = group->button(id);
        if (target) {
            target->setChecked(true);
            return;
        }
        // No button for this value: none is checked.
        const bool exclusive = group->exclusive();
        // An exclusive group refuses to uncheck its checked button, so exclusivity is lifted for
        // the loop and then restored.
        group->setExclusive(false);
        for (QAbstractButton *button : group->buttons())
            button->setChecked(false);
        group->setExclusive(exclusive);
    };
    b.read = [group] { return QVariant(double(group->checkedId())); };
    Binding &stored = addBinding(std::move(b));
    connect(group, &QButtonGroup::idClicked, this, [this, &stored] { commitNow(stored); });
    return stored;
}

// For controls the other overloads do not cover. No change signal is connected here; the shared
// focus handling writes the value when the control is left.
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

// Climbs from the object towards the form, because the focus may sit on an inner part, such as the
// line edit of an editable combo box, while the binding names the outer control.
Binding *basform1::bindingOf(QObject *object)
{
    for (QObject *o = object; o && o != this; o = o->parent()) {
        for (Binding &b : m_bindings) {
            if (b.control && b.control == o)
                return &b;
        }
    }
    return nullptr;
}

// Checks, writes and shows one control's value again. It returns false only when the check
// refuses; a table error is reported, the stored value comes back and the result is still true.
bool basform1::commit(Binding &b)
{
    // A check, a message box or left() can move the focus and so ask for another commit. Such
    // nested calls do nothing and report success; the rollback guard resets the flag on every way
    // out.
    if (m_committing)
        return true;
    const QScopedValueRollback guard(m_committing, true);
    if (b.table->recno() == 0) {
        // Nothing to write into: the control shows the empty row again.
        b.show(QVariant());
        return true;
    }
    const char type = b.table->field(b.field).type;
    const QVariant value = b.read();
    if (b.check && !b.check(value)) {
        m_refused = &b;
        if (QWidget *control = b.control) {
            QPointer<QWidget> keep(control);
            // The focus may be on its way to another control at this moment, so the return to the
            // refused one waits until that change is over.
            QTimer::singleShot(0, this, [keep] {
                if (keep)
                    keep->setFocus(Qt::OtherFocusReason);
            });
        }
        return false;
    }
    // Only the refused control itself can lift the refusal; a good commit of some other control
    // leaves it standing.
    if (m_refused == &b)
        m_refused = nullptr;
    // Without changesOnly the field is written even when the value is unchanged.
    if (!b.changesOnly || !sameValue(value, storedValue(b), type)) {
        try {
            writeValue(b, value);
        } catch (const Error &e) {
            m_ctx.desktop.error(e.message());
        }
        b.show(storedValue(b));
    }
    // Marks the value as dealt with. After Enter, focusNextChild() causes a FocusOut for the same
    // control, and this mark stops the check and left() from running twice.
    m_clean = &b;
    if (b.left)
        b.left();
    return true;
}

// Commands call this because a button can be triggered by its shortcut while the focus stays in a
// text box, so no FocusOut has written the text yet. When the focus is on no bound control, the
// result is false as long as an earlier refusal stands.
bool basform1::commitFocused()
{
    QWidget *focus = focusWidget();
    Binding *b = focus ? bindingOf(focus) : nullptr;
    if (b) {
        if (b == m_clean && sameValue(b->read(), storedValue(*b), b->table->field(b->field).type))
            return true;
        return commit(*b);
    }
    return m_refused == nullptr;
}

bool basform1::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::FocusIn:
        // A new visit to the control drops the mark, so leaving it again runs the check and left()
        // even if nothing was typed.
        if (Binding *b = bindingOf(watched); b && m_clean == b)
            m_clean = nullptr;
        break;
    case QEvent::FocusOut: {
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        // A message box or menu taking the focus for a moment is not leaving the control.
        if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
            break;
        Binding *b = bindingOf(watched);
        // Focus lost because the form is being hidden writes nothing here; done() has committed by
        // then.
        if (!b || !b->control || !isVisible())
            break;
        if (b == m_clean && sameValue(b->read(), storedValue(*b), b->table->field(b->field).type))
            break;
        guarded(m_ctx.desktop, [this, b] { commit(*b); });
        break;
    }
    case QEvent::KeyPress: {
        auto *key = static_cast<QKeyEvent *>(event);
        // Only a plain Enter counts. The keypad's Enter carries KeypadModifier, so that modifier
        // is masked out.
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) ||
            (key->modifiers() & ~Qt::KeypadModifier))
            break;
        Binding *b = bindingOf(watched);
        // Limited to line edits and spin boxes, since Enter in a multi-line box has to insert a
        // line break.
        if (!b || !b->control ||
            !(qobject_cast<QLineEdit *>(b->control) ||
              qobject_cast<QAbstractSpinBox *>(b->control)))
            break;
        // Stays false if the commit does not run to its end, so the key is then consumed and the
        // focus does not move on.
        bool ok = false;
        guarded(m_ctx.desktop, [this, b, &ok] { ok = commit(*b); });
        if (!ok)
            return true;
        // An enter hook that returns true has handled the key itself, and the focus is not moved
        // on.
        if (b->enter && b->enter())
            return true;
        focusNextChild();
        return true;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void basform1::setupDone()
{
    if (m_setupDone)
        return;
    m_setupDone = true;
    setControlsEditable(false);
    refresh();
}

// Replaces what every bound control shows, including text not yet committed, so callers that want
// to keep such text commit first. Both marks are dropped because the values they referred to are
// gone from the screen.
void basform1::refresh()
{
    m_refused = nullptr;
    m_clean = nullptr;
    for (Binding &b : m_bindings)
        b.show(storedValue(b));
    onRefresh();
}

// The two directions are not symmetric: editing enables every recognised control, buttons
// included, while browsing disables only the kinds named in browseDisables().
void basform1::setControlsEditable(bool edit)
{
    const auto widgets = findChildren<QWidget *>();
    for (QWidget *w : widgets) {
        // findChildren() also descends into child dialogs; their widgets have another window() and
        // are left alone.
        if (w->window() != this || isPartOfControl(w, this))
            continue;
        const ControlKind kind = controlKind(w);
        if (kind == ControlKind::Other)
            continue;
        if (edit)
            w->setEnabled(true);
        else if (browseDisables(kind))
            w->setEnabled(false);
    }
}

void basform1::newcmdClick()
{
    if (!commitFocused())
        return;
    table().appendBlank();
    // The refresh has to come before editcmdClick(), which commits the focused control again: with
    // the previous row's text still on screen, that text would be written into the new row.
    // editcmdClick() toggles, so this hook relies on mode being 0; setMode(1) disables the new
    // button to keep it so.
    refresh();
    editcmdClick();
}

void basform1::editcmdClick()
{
    if (!commitFocused())
        return;
    if (Sltbtn1->mode == 0) {
        // setControlsEditable(true) enables the command buttons too, so setMode(1) must follow it
        // to switch them off again, and afterEditEnabled() comes last to let a derived form
        // correct its own buttons.
        setControlsEditable(true);
        Sltbtn1->setMode(1);
        afterEditEnabled();
    } else {
        Sltbtn1->setMode(0);
        setControlsEditable(false);
    }
}

void basform1::delcmdClick()
{
    if (!commitFocused())
        return;
    Table &t = table();
    if (!m_ctx.desktop.ask(u"是否刪除此記錄？"_s, MsgIcon::Question, u"紀錄維護訊息"_s))
        return;
    if (t.recno() != 0) {
        // After the deletion the following row becomes current, or the last one when none follows:
        // deleting the third of five rows shows the former fourth.
        t.deleteRow();
        if (!t.next())
            t.bottom();
    }
    refresh();
}

void basform1::qrycmdClick() {}

void basform1::prncmdClick()
{
    // Committing first lets the output dialog work from the row as it appears on screen.
    if (!commitFocused())
        return;
    forms::output dialog(m_ctx, &table(), this);
    dialog.exec();
}

void basform1::exitcmdClick()
{
    if (!commitFocused())
        return;
    close();
}

// Closing the window by its frame ends here through QDialog::reject() without passing
// exitcmdClick(), so the last typed value is committed here as well. It must happen before
// QDialog::done() hides the form.
void basform1::done(int result)
{
    // A refused value stays unwritten; the screen closes all the same.
    guarded(m_ctx.desktop, [this] { commitFocused(); });
    QDialog::done(result);
}

void basform1::showEvent(QShowEvent *event)
{
    // By the first show the derived constructors have run and their bindings exist, which is not
    // yet true in this class's constructor.
    if (!m_setupDone)
        setupDone();
    QDialog::showEvent(event);
}

void basform1::keyPressEvent(QKeyEvent *event)
{
    // QDialog would take Escape as reject and close the form, so the key is accepted and dropped
    // here.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// --- basform -----------------------------------------------------------------------------

basform::basform(AppContext &ctx, const QString &alias, const QString &keyField, QWidget *parent)
    : basform1(ctx, alias, keyField, parent)
{
    Recordbtn1 = new recordbtn(ctx.desktop, this);
    Recordbtn1->setObjectName(u"Recordbtn1"_s);
    Recordbtn1->setCtrlalias(&table());
    outerLayout()->addWidget(Recordbtn1);
    // Each move ends in moved(), and this refresh is what brings the new row into the controls.
    connect(Recordbtn1, &recordbtn::moved, this, [this] { refresh(); });

    auto run = [this](void (basform::*hook)()) {
        return [this, hook] { guarded(context().desktop, [this, hook] { (this->*hook)(); }); };
    };
    connect(Recordbtn1->fstcmd, &QPushButton::clicked, this, run(&basform::fstcmdClick));
    connect(Recordbtn1->precmd, &QPushButton::clicked, this, run(&basform::precmdClick));
    connect(Recordbtn1->nxtcmd, &QPushButton::clicked, this, run(&basform::nxtcmdClick));
    connect(Recordbtn1->lstcmd, &QPushButton::clicked, this, run(&basform::lstcmdClick));
}

// The commit must precede the move, since typed text is written to whatever row is current. If the
// check refuses the value, the table stays where it is. The other three move hooks keep the same
// order.
void basform::fstcmdClick()
{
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
    // Switching to edit mode has just enabled all the move buttons; this disables again those that
    // lead past the first or last row.
    Recordbtn1->rrefresh();
}

} // namespace dorvane
