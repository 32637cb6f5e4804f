#pragma once

#include <QDialog>
#include <QString>
#include <QVariant>

#include <deque>
#include <functional>
#include <memory>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QFrame;
class QHBoxLayout;
class QKeySequence;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QVBoxLayout;

namespace dorvane {

struct AppContext;
class Desktop;
class Table;

// The record forms: maintenance screens that show the current row of one table in controls
// bound to its fields, step through its rows and offer add, edit, delete, query, print and
// exit from one command group.
//
// How a screen uses it:
//
//     class schnoForm : public basform
//     {
//     public:
//         explicit schnoForm(AppContext &ctx) : basform(ctx, u"schno"_s, u"no"_s)
//         {
//             setWindowTitle(u"學校代碼作業視窗"_s);
//             Label1->setText(u"學校代碼設定作業"_s);
//             auto *code = new QLineEdit;
//             auto *label = new QLabel(u"學校代碼"_s);
//             bindLabel(label, code);                // common/controls/widgets.h
//             bind(code, u"no"_s);                   // writes `no` when the box is left
//             body()->addRow(label, code) ...        // any layout on body()
//             setupDone();                           // browse mode, first refresh
//         }
//     protected:
//         void qrycmdClick() override { ... }       // replace a command's behaviour
//         void onRefresh() override { ... }         // update displays that are not bound
//     };
//     schnoForm form(ctx); form.exec();             // modal; show() for modeless screens
//
// - The form opens its table from ctx.db (shared) and keeps it; table() is what both command
//   groups control. Controls may also be bound to fields of another table (a code table).
// - Bound controls are written into the row they show when they are left (focus leaves them
//   or Enter is pressed in a text box, which then moves on to the next control). That is the
//   record shown when the edit began, wherever another screen has moved the shared table's
//   pointer in the meantime; leaving the control brings the pointer back to it. A value the
//   table refuses (a character Big5 cannot hold, a number too wide) is reported as an error
//   message and the control shows the stored value again. Binding::check may refuse a value:
//   nothing is written and the control keeps the focus.
// - Check boxes, combo boxes and option groups write as soon as their choice changes, however
//   it was made (mouse, keys, or an assistive tool that sets the choice directly).
// - Every command first writes the control being edited, so a value typed and followed at once
//   by Alt+N lands in the row it was typed for. Closing the screen in any way does the same,
//   before the screen's own closing work (closing()).
// - A text box bound to a text field takes no more than the field's width in Big5 bytes.
// - Browse mode disables every bound control, and the text boxes, combo boxes, option groups
//   (radio buttons), edit boxes, list boxes and check boxes of the whole screen; edit mode
//   enables every control, and puts the focus on the first field. Spinners, grids and plain
//   buttons that are not bound keep the state edit mode gave them. A control's kind comes from
//   its class (see controlKind()); setControlKind() overrides it (a QDateEdit typed like a text
//   box, say).
// - Two buttons with the same access key: Alt with the key presses the one of the command
//   group, then the navigation group's, instead of only moving the focus between them.
// - Hooks: every button of both groups calls a virtual *Click() of the form; the defaults do
//   what the command group does. Screens override them, may call the base version, and may
//   hide single buttons (Sltbtn1->newcmd->hide()) or a whole group.
// - Esc does not close a record form (it is closed by "離開>" or the close box).

enum class ControlKind {
    TextBox,     // QLineEdit
    ComboBox,    // QComboBox
    OptionGroup, // QRadioButton
    EditBox,     // QPlainTextEdit, QTextEdit
    ListBox,     // QListView, QListWidget
    CheckBox,    // QCheckBox
    Spinner,     // QAbstractSpinBox (QSpinBox, QDateEdit ...)
    Grid,        // QTableView and other item views
    Button,      // QPushButton, QToolButton
    Other,       // labels, frames, containers: never switched
};

ControlKind controlKind(const QWidget *widget);
void setControlKind(QWidget *widget, ControlKind kind);

// Makes a text box, spin box or combo box select its whole content each time it is entered.
void selectAllOnEntry(QWidget *control);
// As wide as a field of so many Big5 bytes (a fixed width).
void fitToField(QLineEdit *edit, int bytes);
// Letters typed into the box become capitals as they are typed.
void upperCaseInput(QLineEdit *edit);
// The box takes no more than so many Big5 bytes while typing (a Chinese character counts two):
// what would go past the end is not taken, as with a box's maximum length. Keeps a validator
// the box has, and goes on checking with it.
void limitToBig5Width(QLineEdit *edit, int bytes);

// The navigation group: first, previous, next, last, over the table set with setCtrlalias.
class recordbtn : public QWidget
{
    Q_OBJECT
public:
    explicit recordbtn(Desktop &desktop, QWidget *parent = nullptr);

    void setCtrlalias(Table *table) { m_table = table; }
    Table *ctrlalias() const { return m_table; }

    QPushButton *fstcmd;
    QPushButton *precmd;
    QPushButton *nxtcmd;
    QPushButton *lstcmd;

    bool istop = false;
    bool isbottom = false;

    // The moves with their messages at either end; each ends with rrefresh() and moved().
    void first();
    void previous();
    void next();
    void last();
    // Enables the buttons after istop and isbottom; a row that is both the first and the last
    // (the only one) leaves nowhere to go, and all four are disabled.
    void rrefresh();
    // Sets istop and isbottom from where the current row stands in the table's order (the row
    // is not moved for good), then rrefresh(): after a row was added, which may sort anywhere.
    void locate();

Q_SIGNALS:
    void moved(); // the form refreshes its controls

private:
    Desktop &m_desktop;
    Table *m_table = nullptr;
};

// The command group: add, edit/browse, delete, query, print, exit. It holds the mode and its
// captions; what the commands do to the screen is done by the form (basform1).
class sltbtn : public QWidget
{
    Q_OBJECT
public:
    explicit sltbtn(QWidget *parent = nullptr);

    QPushButton *newcmd;
    QPushButton *editcmd;
    QPushButton *delcmd;
    QPushButton *qrycmd;
    QPushButton *prncmd;
    QPushButton *exitcmd;

    int mode = 0;      // 0 browse, 1 edit
    QString ctrlalias; // name of the controlled table
    QString fieldname; // key field of that table
    QString outname;   // kept for screens that set it; unused

    // Sets mode and the edit button's caption ("流覽(&B)" in edit mode, "修改(&E)" after),
    // and enables the six buttons (browse) or editcmd alone (edit).
    void setMode(int newMode);
};

// A control bound to a field of a table.
struct Binding
{
    QWidget *control = nullptr;    // nullptr for an option group (its buttons write when chosen)
    QButtonGroup *group = nullptr; // the option group's buttons
    Table *table = nullptr;
    QString field;
    std::function<void(const QVariant &stored)> show; // stored value (null: no row) -> control
    std::function<QVariant()> read;                   // control -> value to store
    // Optional: called with the value about to be written; false refuses it (nothing is
    // written, the control keeps the focus). The check may show its own message.
    std::function<bool(const QVariant &value)> check;
    // Optional: after the value was written (or was unchanged) when the control was left.
    std::function<void()> left;
    // Optional, text boxes: Enter pressed; return true when handled (the focus then stays
    // where the handler put it instead of moving on).
    std::function<bool()> enter;
    bool changesOnly = true; // unchanged values are not written again

    // Kept by the form: the record the control shows (0: none) and what read() gave right
    // after it was shown, which tells whether the user has changed the control since.
    int shownRecno = 0;
    QVariant shownValue;
    bool shown = false;
};

// How a record form holds its table: shared, as most screens do, or exclusively, so that no
// other screen opens the table while the form is up (Database::openExclusive).
enum class TableAccess { Shared, Exclusive };

// A screen with a heading, decorative lines and the command group Sltbtn1.
class basform1 : public QDialog
{
    Q_OBJECT
public:
    // Opens `alias` from ctx.db (shared). keyField is Sltbtn1->fieldname (used by delete).
    basform1(AppContext &ctx, const QString &alias, const QString &keyField = {},
             QWidget *parent = nullptr);
    // The same, holding the table as `access` says (also when it is taken again after
    // releaseTable()). Throws Error(InUse) when the table cannot be had that way.
    basform1(AppContext &ctx, const QString &alias, const QString &keyField, TableAccess access,
             QWidget *parent = nullptr);
    ~basform1() override;

    AppContext &context() const { return m_ctx; }
    Table &table() const { return m_table ? *m_table : *m_released; }
    std::shared_ptr<Table> tablePtr() const { return m_table; }

    // Lets go of the form's table while a screen that must hold it exclusively runs, and
    // takes it again afterwards, as the form held it. The database keeps the table object
    // meanwhile, so table(), the bindings and the navigation stay on it.
    void releaseTable();
    void reopenTable();

    QLabel *Label1; // heading, "標題名稱" until the screen sets it
    sltbtn *Sltbtn1;

    // Where the screen places its controls (give it any layout).
    QWidget *body() const { return m_body; }

    // Bindings; table nullptr means the form's table. The returned Binding stays valid for
    // the form's lifetime, so hooks (check, left, enter) may be set on it.
    Binding &bind(QLineEdit *edit, const QString &field, Table *table = nullptr);
    Binding &bind(QPlainTextEdit *edit, const QString &field, Table *table = nullptr);
    Binding &bind(QSpinBox *spin, const QString &field, Table *table = nullptr);
    // Checked stores 1 in a number field, true in a logical field.
    Binding &bind(QCheckBox *check, const QString &field, Table *table = nullptr);
    // The item whose data (or text, without data) equals the stored value is shown; the
    // current item's data (or text) is stored. An editable combo box stores its text.
    Binding &bind(QComboBox *combo, const QString &field, Table *table = nullptr);
    // Option group: the button whose id equals the stored number is checked (none for other
    // values); the checked button's id is stored. Give the buttons ids with addButton(b, id).
    Binding &bind(QButtonGroup *group, const QString &field, Table *table = nullptr);
    // Any other control: show and read as given.
    Binding &bindCustom(QWidget *control, const QString &field,
                        std::function<void(const QVariant &)> show, std::function<QVariant()> read,
                        Table *table = nullptr);
    const std::deque<Binding> &bindings() const { return m_bindings; }

    // Call at the end of the screen's constructor: browse mode, then the first refresh. (If a
    // screen forgets, the first show does it.)
    void setupDone();

    // Writes the control that has the focus, if bound, into its row. false when refused.
    bool commitFocused();
    // Shows the current rows in every bound control, then onRefresh(). A control the user
    // has changed and not yet left is written into its row first.
    void refresh();

    // Browse mode (false) disables the data control kinds; edit mode (true) enables every
    // control. Neither touches the mode or captions of Sltbtn1 (editcmdClick does that).
    void setControlsEditable(bool edit);

    // The command group's actions, as the default hooks run them.
    virtual void newcmdClick();
    virtual void editcmdClick();
    virtual void delcmdClick();
    virtual void qrycmdClick(); // nothing by default
    virtual void prncmdClick(); // the export dialog over table()
    virtual void exitcmdClick();

    // Closing in any way first writes the control being edited, then runs closing().
    void done(int result) override;

protected:
    virtual void onRefresh() {}
    // The screen's own work when it closes, in whatever way (after the pending edit is
    // written).
    virtual void closing() {}
    // Where the focus goes when edit mode begins: the first bound control in tab order.
    virtual QWidget *firstField() const;
    // For basform: the navigation group to keep in step after edit mode enabled everything,
    // and after a row was added.
    virtual void afterEditEnabled() {}
    virtual void afterRowAdded() {}

    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QVBoxLayout *outerLayout() const { return m_outer; }
    QHBoxLayout *middleLayout() const { return m_middle; }

    // A button of the screen's own on body(), not a default button: a click first writes the
    // field being typed into, then runs the action under guarded(), whose errors it reports.
    QPushButton *button(const QString &text, const QString &tip, std::function<void()> action);
    // The same click handling for a button made otherwise.
    void whenClicked(QAbstractButton *b, std::function<void()> action);

private:
    Binding &addBinding(Binding b);
    Binding *bindingOf(QObject *control);
    bool commit(Binding &b);
    void commitNow(Binding &b); // from a click: errors become messages
    void showBinding(Binding &b);
    bool isDirty(const Binding &b) const;
    void finishEditing(); // the pending edit, then closing()
    void watchAccessKeys();
    bool pressSharedAccessKey(QAbstractButton *target, const QKeySequence &key);

    AppContext &m_ctx;
    TableAccess m_access = TableAccess::Shared;
    std::shared_ptr<Table> m_table;
    Table *m_released = nullptr; // the table while it is let go of
    QString m_alias;
    QWidget *m_body;
    QVBoxLayout *m_outer;
    QHBoxLayout *m_middle;
    std::deque<Binding> m_bindings;
    bool m_setupDone = false;
    bool m_committing = false;
    bool m_showing = false;
    bool m_shownOnce = false;
    bool m_finishing = false;
    Binding *m_refused = nullptr; // a refused value the focus was sent back to
    Binding *m_clean = nullptr;   // written just now; leaving it unchanged writes nothing more
};

// basform1 with the navigation group Recordbtn1 under the controls.
class basform : public basform1
{
    Q_OBJECT
public:
    basform(AppContext &ctx, const QString &alias, const QString &keyField = {},
            QWidget *parent = nullptr);
    basform(AppContext &ctx, const QString &alias, const QString &keyField, TableAccess access,
            QWidget *parent = nullptr);

    recordbtn *Recordbtn1;

    virtual void fstcmdClick();
    virtual void precmdClick();
    virtual void nxtcmdClick();
    virtual void lstcmdClick();

protected:
    void afterEditEnabled() override;
    void afterRowAdded() override;
};

} // namespace dorvane
