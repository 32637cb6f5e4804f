#pragma once

#include "scores/sco_jobs.h"

#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class AreaOption;
class CodeChoice;
class SeniorFilter;
class YearSpinBox;
} // namespace dorvane

namespace dorvane::scores {

// The screen "成績單輸出列印選項" (modeless): which candidates, which score, which format;
// "開始列印" prints, "校正" places the chosen format's layout on this installation's printer,
// "結束" closes. Closing it, however it is closed, leaves the candidates without a filter on their
// first row.
class sco : public QWidget
{
    Q_OBJECT
public:
    explicit sco(AppContext &ctx, QWidget *parent = nullptr);

    ScoOptions options() const;

    QLineEdit *firstBox() const { return m_first; }
    QLineEdit *lastBox() const { return m_last; }
    QButtonGroup *testTypeGroup() const { return m_testType; }
    CodeChoice *schoolChoice() const { return m_schools; }
    QLineEdit *schoolBox() const { return m_school; }
    CodeChoice *tradeChoice() const { return m_trades; }
    QLineEdit *tradeBox() const { return m_trade; }
    QLineEdit *markBox() const { return m_mark; }
    YearSpinBox *yearBox() const { return m_year; }
    AreaOption *areaOption() const { return m_area; }
    QButtonGroup *scoreGroup() const { return m_score; }
    QCheckBox *passedOnlyBox() const { return m_passedOnly; }
    SeniorFilter *seniorFilter() const { return m_senior; }
    QCheckBox *byRegnoBox() const { return m_byRegno; }
    QButtonGroup *formatGroup() const { return m_format; }
    QPushButton *printButton() const { return m_print; }
    QPushButton *calibrateButton() const { return m_calibrate; }
    QPushButton *closeButton() const { return m_close; }

    void print();     // "開始列印"
    void calibrate(); // "校正"

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void formatChosen(int format);
    void leaveCandidates();

    AppContext &m_ctx;
    QLineEdit *m_first;
    QLineEdit *m_last;
    QButtonGroup *m_testType;
    CodeChoice *m_schools;
    QLineEdit *m_school;
    CodeChoice *m_trades;
    QLineEdit *m_trade;
    QLineEdit *m_mark;
    YearSpinBox *m_year;
    AreaOption *m_area;
    QButtonGroup *m_score;
    QCheckBox *m_passedOnly;
    SeniorFilter *m_senior;
    QCheckBox *m_byRegno;
    QButtonGroup *m_format;
    QPushButton *m_print;
    QPushButton *m_calibrate;
    QPushButton *m_close;
};

void opensco(AppContext &ctx);

} // namespace dorvane::scores
