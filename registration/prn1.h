#pragma once

#include "common/filtercondition.h"
#include "common/output/report.h"
#include "common/seam/desktop.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace dorvane {
struct AppContext;
class SeniorFilter;
class Database;
class Settings;
} // namespace dorvane

namespace dorvane::registration {

// What the print options screen's controls hold.
struct Prn1Options
{
    QStringList schools;   // "校名": chosen school codes in list order
    QStringList kinds;     // "職種": chosen trade codes in list order
    int testType = 0;      // "檢定類別" 1-4, 0 none
    bool notType = false;  // "非"
    QString first;         // "[起始號碼]"
    QString last;          // "[終止號碼]"
    int grade = Everybody; // "年級選項": SeniorChoice
};

// Schools, trades, test type, admission-number range (only with both ends), grade option.
FilterCondition prn1Condition(const Prn1Options &options);

// The values of the candidate list that are not table fields: "school", "classText", "trade",
// "testType", "bdate" (ROC date), "title" and "total" (the count of listed candidates).
NamedValues reg1Values(Database &db, const Settings &settings, int count);
QString reg1Title(const Settings &settings);

// Prints the candidate list "reg1" over the candidates the options choose, in excelprn order.
// Afterwards studata1 has no filter, is back in regno order, on its first row.
void printCandidateList(AppContext &ctx, const Prn1Options &options,
                        ReportDest dest = ReportDest::Preview, const QString &pdfPath = {});

// The print options screen "輸出列印選項" (modeless).
class prn1 : public QWidget
{
    Q_OBJECT
public:
    explicit prn1(AppContext &ctx, QWidget *parent = nullptr);

    Prn1Options options() const;

    QListWidget *schoolList = nullptr;
    QListWidget *kindList = nullptr;
    QButtonGroup *typeGroup = nullptr;
    QCheckBox *notBox = nullptr;
    QLineEdit *firstBox = nullptr;
    QLineEdit *lastBox = nullptr;
    SeniorFilter *senior = nullptr;
    QButtonGroup *gradeGroup = nullptr; // senior's options
    QPushButton *printButton = nullptr;
    QPushButton *endButton = nullptr;

private:
    AppContext &m_ctx;
};

// Opens the print options screen modeless.
void openprn1(AppContext &ctx);

} // namespace dorvane::registration
