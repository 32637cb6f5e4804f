#pragma once

#include "common/output/report.h"
#include "common/output/workbook.h"
#include "common/progress.h"

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class AreaOption;
class Database;
class YearSpinBox;
} // namespace dorvane

namespace dorvane::registration {

// Hands out the admission numbers of the fee file into reglab: test type, then trade, then
// school, the serial of a test type and trade running on across the schools in code order, so
// every school gets one unbroken block of each; two reglab rows per number (the double label).
// The fee file is checked first (common/feefile.h) and a test type and trade needing more than
// 9999 numbers is refused; a refusal throws Error ending in "沒有產生任何號碼" and reglab is left
// as it was. Runs under the bulk-change guard. Returns how many numbers were made.
int autonumber(Database &db, const Progress &progress = {});
// "合計：" + the count in 5 columns + "個號碼".
QString autonumberMessage(int numbers);

// What the labels and the count sheets put into their titles.
struct AutonumTitle
{
    int year = 0;
    QString areaName;
};

// The double labels of reglab by school and number: every number, or those from `from` to
// `to` (compared as text); layout "reglab" as a preview. A range that holds no number is told
// and nothing is printed.
struct LabelOptions
{
    bool all = true;
    QString from, to;
    AutonumTitle title;
};
void printRegLabels(AppContext &ctx, const LabelOptions &options);
// What the label layout shows beside the number: "school" (by fd_sch), "year" and "area".
NamedValues regLabelValues(Database &db, const AutonumTitle &title);

// The two count sheets of reglab on "paid_sch.xlt": a sheet for every school from 01 to the
// highest school code, or for every trade that has numbers. With no number in reglab the user
// is told so and there is no workbook.
std::optional<Workbook> regnoBySchool(AppContext &ctx, const AutonumTitle &title);
std::optional<Workbook> regnoByTrade(AppContext &ctx, const AutonumTitle &title);

// The numbers handed out against the candidates once their files are in: numbers no candidate
// holds, candidates whose number was never handed out, candidates whose number lies in another
// school's block.
struct NumberCheckLine
{
    QString regno;
    QString blockSchool;     // the school the number was handed out to; empty when it was not
    QString candidateSchool; // empty for a number no candidate holds
    QString name;
};
struct NumberCheck
{
    QList<NumberCheckLine> unused, unnumbered, elsewhere;
    bool isEmpty() const { return unused.isEmpty() && unnumbered.isEmpty() && elsewhere.isEmpty(); }
};
NumberCheck checkNumbers(Database &db);
Workbook numberCheckWorkbook(Database &db, const NumberCheck &check);
QString numberCheckMessage(const NumberCheck &check);
// "核對考生": the workbook handed over and the three counts told, or that all agree.
void runNumberCheck(AppContext &ctx);

// "自動配號作業視窗", modeless.
class autonum : public QWidget
{
    Q_OBJECT
public:
    explicit autonum(AppContext &ctx, QWidget *parent = nullptr);

    QPushButton *numberButton() const { return m_number; }
    QPushButton *labelButton() const { return m_labels; }
    QCheckBox *allBox() const { return m_all; }
    QLineEdit *fromEdit() const { return m_from; }
    QLineEdit *toEdit() const { return m_to; }
    QPushButton *calibrateButton() const { return m_calibrate; }
    QPushButton *bySchoolButton() const { return m_bySchool; }
    QPushButton *byTradeButton() const { return m_byTrade; }
    QPushButton *checkButton() const { return m_check; }
    QPushButton *closeButton() const { return m_close; }
    YearSpinBox *year() const { return m_year; }
    AreaOption *areaOption() const { return m_area; }
    QLabel *statusText() const { return m_status; }

private:
    AutonumTitle title() const;
    void number();
    void labels();
    void sheet(bool bySchool);

    AppContext &m_ctx;
    QPushButton *m_number;
    QPushButton *m_labels;
    QCheckBox *m_all;
    QLineEdit *m_from;
    QLineEdit *m_to;
    QPushButton *m_calibrate;
    QPushButton *m_bySchool;
    QPushButton *m_byTrade;
    QPushButton *m_check;
    QPushButton *m_close;
    YearSpinBox *m_year;
    AreaOption *m_area;
    QLabel *m_status;
};

void openautonum(AppContext &ctx);

} // namespace dorvane::registration
