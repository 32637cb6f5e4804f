#pragma once

#include "common/forms/recordform.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace dorvane {
class qryfunc;
} // namespace dorvane

namespace dorvane::rooms {

// "術科考場座位安排視窗": a record form over claord1 in host-and-room order, one room row at a
// time. A row is arranged into the candidates' practical room and seat, and every school's
// practical candidates are written out per trade.
class claord1 : public basform
{
    Q_OBJECT
public:
    explicit claord1(AppContext &ctx);

    QLineEdit *hostBox;      // "考區學校": the row's host, code and name
    QToolButton *hostPicker; //
    QLineEdit *startEdit;    // "起始碼"
    QLineEdit *endEdit;      // "結束碼"
    QLineEdit *roomEdit;     // "考場編號"
    QLineEdit *markEdit;     // "考場記號"
    QLineEdit *countBox;     // the range's count
    QLineEdit *filterBox;    // "[篩選條件]"
    QToolButton *filterPicker;
    QPushButton *arrangeButton; // "排入(&R)"
    QCheckBox *safetyBox;       // "安全檢查"
    QPushButton *exportButton;  // "分類匯出(&E)"
    QLabel *helpText;
    QLabel *status;
    qryfunc *query;

    void newcmdClick() override;
    void qrycmdClick() override;
    void prncmdClick() override;

    void arrange();
    void exportClasses();
    void pickHost();
    void pickFilter();

    QString filterSchool() const { return m_filter; }

protected:
    void onRefresh() override;
    void closing() override;

private:
    void applyFilter();
    void toBrowseMode();
    QString m_filter;
};

void openclaord1(AppContext &ctx);

} // namespace dorvane::rooms
