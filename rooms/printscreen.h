#pragma once

#include "common/progress.h"

#include <QDialog>
#include <QString>

#include <functional>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace dorvane {
struct AppContext;
class MarkList;
class Table;
class YearSpinBox;
class AreaOption;
} // namespace dorvane

namespace dorvane::rooms {

// What the seat-table and label screens have in common: a list with marks on the left, the
// options on the right, a status line for long runs, "印表校正" for the layout the screen
// would print, and "離開", which clears the candidate filter and closes the screen.
class PrintScreen : public QDialog
{
    Q_OBJECT
public:
    PrintScreen(AppContext &ctx, const QString &title, QWidget *parent);

    AppContext &context() const { return m_ctx; }

    MarkList *marks = nullptr;
    QLineEdit *markBox = nullptr; // the one-character mark (upper case)
    QLabel *status;
    QPushButton *calibrateButton; // "印表校正"
    QPushButton *exitButton;      // "離開(&X)"

    // The layout "印表校正" opens the calibration dialog for, as the screen would print now.
    virtual QString currentLayout() const = 0;
    void calibrate();

protected:
    // The list on the left, under its heading: one line per row of the tag (per value of the
    // group field), every row whatever a filter hides. The table's own order and filter are
    // left as other screens set them.
    void setList(Table &table, const QString &tag, const QStringList &columns,
                 const QString &heading, const QString &groupField = {});
    // A labelled one-character mark box among the options.
    QLineEdit *addMarkBox(const QString &label);
    // An eight-digit admission-number box ("[起始號碼]").
    QLineEdit *addNumberBox(const QString &label);
    // "[年度]" set to the academic year.
    YearSpinBox *addYear();
    AreaOption *addArea(int area);
    // A button that runs its job through guarded().
    QPushButton *addButton(const QString &text, const std::function<void()> &action);
    void addWidget(QWidget *w);
    void addRow(QHBoxLayout *row);
    void finishLayout(); // the calibration and exit buttons at the bottom
    // Runs a job that tells its progress on the status line; the line is empty again
    // afterwards, also when the job failed.
    void withProgress(const std::function<void(const Progress &)> &job);

    void reject() override; // Esc and the close box go the way "離開" goes
    virtual void leaving() {}

private:
    AppContext &m_ctx;
    QHBoxLayout *m_columns;
    QVBoxLayout *m_options;
};

} // namespace dorvane::rooms
