#pragma once

#include "common/forms/recordform.h"

#include <QList>

class QButtonGroup;
class QCheckBox;
class QFrame;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QToolButton;
class QVBoxLayout;

namespace dorvane::registration {

// The candidate screen "考生基本資料處理視窗": a record form over studata1 in admission-number
// order and the hub of the registration work.
class studata : public basform
{
    Q_OBJECT
public:
    explicit studata(AppContext &ctx);
    ~studata() override;

    // Fields of the current candidate.
    QLineEdit *regnoEdit;
    QLineEdit *nameEdit;
    QLineEdit *idEdit;
    QLineEdit *bdateEdit;
    QLineEdit *addEdit;
    QLineEdit *zipEdit;
    QLineEdit *telEdit;
    QLineEdit *schoolEdit;
    QLineEdit *deptNameEdit;
    QSpinBox *gradeSpin;
    QLineEdit *classEdit;
    QLineEdit *corEdit;
    QLineEdit *markEdit;
    QLineEdit *memoEdit;
    QButtonGroup *spcGroup;
    QCheckBox *seniorBox;  // hidden: decides the colour of the label panel
    QCheckBox *addressBox; // "包含地址"

    // Read-only displays.
    QLabel *corName;
    QLabel *kindName;
    QLabel *typeName;
    QLabel *sco1Text;
    QLabel *sco2Text;
    QLabel *scoText;
    QLabel *clanoText;
    QLabel *setnoText;
    QLabel *clano1Text;
    QLabel *setno1Text;
    QLabel *filterText; // what the candidates are filtered by, while a filter is on
    QLabel *statusText; // progress of the spreadsheet export
    QFrame *labelPanel;

    // The other buttons.
    QPushButton *continueButton; // "繼續新增"
    QPushButton *clearButton;    // "清除內容"
    QPushButton *schoolButton;   // "學校"
    QPushButton *deptButton;     // "科別" (right click: clear all department codes)
    QPushButton *kindButton;     // "職類"
    QPushButton *zipButton;      // "區號"
    QPushButton *viewButton;     // "看看"
    QPushButton *importButton;   // "匯入"
    QPushButton *exportButton;   // "匯出"
    QPushButton *filterButton;   // "篩選"
    QPushButton *markButton;     // "記號"
    QPushButton *unmarkButton;   // "消記"
    QPushButton *utlButton;      // "維護"
    QPushButton *commandButton;  // "命令"
    QPushButton *backupButton;   // "備份"
    QPushButton *packButton;     // "重整"
    QToolButton *telButton;      // "電話整理(只留數字)"
    QToolButton *nameButton;     // "消除姓名中的空白鍵"
    QPushButton *spcButton;      // "身份別"

    // Buttons whose screens are not part of this program yet stay disabled, edit mode or not.
    void keepDisabled(QPushButton *button, bool disabled);

    void qrycmdClick() override;
    void prncmdClick() override;
    void exitcmdClick() override;

    // The button actions (tests call them as a click does).
    void continueAdd();
    void clearFields();
    void applyFilter();
    void filterMarked();
    void clearMarks();
    void clearDeptCodes();
    void tidyTel();
    void removeBlanks();
    void exportToSpreadsheet();

protected:
    void onRefresh() override;
    void closing() override;
    void afterEditEnabled() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The constructor's parts, in the order the screen is laid out.
    QLineEdit *fieldEdit(const QString &field, bool inputMethod, const QString &tip = {});
    QLabel *addRow(const QString &text, QWidget *field, QWidget *beside = nullptr, int span = 1);
    void buildIdentityFields();
    void buildSchoolFields();
    void buildResults(QVBoxLayout *right);
    void buildButtons(QGridLayout *buttons);
    void buildStatusRow(QVBoxLayout *page);
    void followTheTable();

    void leaveToFirstRow();
    void showFilter();
    void pickSchoolForRow();
    void pickDeptForRow();

    QGridLayout *m_grid = nullptr; // the fields, a row each
    int m_row = 0;
    QList<QPushButton *> m_disabled;
    QString m_schoolCode;
    bool m_left = false;
    int m_shownRecno = 0;
    bool m_checkPending = false;
};

// Opens the candidate screen modeless.
void openstudata(AppContext &ctx);

} // namespace dorvane::registration
