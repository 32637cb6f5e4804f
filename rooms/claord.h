#pragma once

#include "common/forms/recordform.h"

#include <memory>

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableView;
class QToolButton;

namespace dorvane {
class TableModel;
class qryfunc;
} // namespace dorvane

namespace dorvane::rooms {

class clastu;

// The written-test room screen "學科試場座位安排視窗": a record form over claord, held
// exclusively, in host-and-room order. Room rows are added, arranged into the candidates,
// taken from room plan files, listed and printed as the allocation sheet from here.
class claord : public basform
{
    Q_OBJECT
public:
    explicit claord(AppContext &ctx);
    ~claord() override;

    QTableView *grid; // the room rows: 記號, 考區學校代碼, 考場代碼, 考號起始碼, 考號終止碼
    TableModel *gridModel;   //
    QLineEdit *countBox;     // the current range's count
    QTableView *clastuList;  // the view clastu of the current range
    clastu *clastuModel;     //
    QLineEdit *areaBox;      // "考區": the chosen host school
    QToolButton *areaPicker; //
    QPushButton *filterButton;
    QPushButton *allButton; // "全部"
    QPushButton *addButton; // "新增(&N)"
    QPushButton *arrangeButton;
    QCheckBox *safetyBox; // "安全檢查"
    QPushButton *clearButton;
    QPushButton *textButton;       // "轉入文字檔"
    QPushButton *excelButton;      // "轉入Excel檔"
    QPushButton *allocationButton; // "試場配當表"
    QPushButton *checkButton;      // "排座檢查"
    QCheckBox *settingsBox;        // "自動排考場設定"
    QGroupBox *panel;              // its settings
    QLineEdit *schoolBox;          // "[受測學校]"
    QToolButton *schoolPicker;
    QLineEdit *hostBox; // "[考區學校]": the current row's host
    QToolButton *hostPicker;
    QLineEdit *startRoomEdit; // "[起始考場編號]"
    QPushButton *autoButton;  // "自動排考場"
    QLabel *helpText;
    qryfunc *query;

    void editcmdClick() override;
    void delcmdClick() override;
    void qrycmdClick() override;
    void prncmdClick() override;

    // The buttons' actions, as a click runs them.
    void addRoom();
    void arrange();
    void clearAll();
    void filterArea();
    void showAll();
    void pickArea();
    void pickHost();
    void pickTestedSchool();
    void autoArrange();
    void importText();
    void importSheet();
    void allocation();
    void checkSeating();

    QString areaCode() const { return m_area; }       // the chosen "考區" host's exam-site code
    QString testedSchool() const { return m_school; } // the chosen tested school's code

protected:
    void onRefresh() override;
    void closing() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyMode();
    void toBrowseMode();
    void syncGrid();
    // A school picked with the school picker: its code, and its exam-site code (an error
    // message when it has none). False when nothing usable was picked.
    bool pickExamSite(QString *code, QString *examNo);

    std::shared_ptr<Table> m_students;
    QString m_area;
    QString m_school;
    QString m_lastHost; // the host last picked, for the panel while no row is shown
    bool m_autoEnabled = false;
    bool m_syncing = false;
};

// Opens the room screen modeless.
void openclaord(AppContext &ctx);

} // namespace dorvane::rooms
