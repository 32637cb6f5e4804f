#pragma once

#include "certificates/selection.h"
#include "common/filtercondition.h"
#include "common/output/report.h"
#include "common/seam/desktop.h"

#include <QDate>
#include <QHash>
#include <QString>
#include <QWidget>

class QButtonGroup;
class QCheckBox;
class QCloseEvent;
class QLineEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class Database;
class SeniorFilter;
} // namespace dorvane

namespace dorvane::certificates {

// The three certificate layouts: continuous forms, laser sheets, the format of ROC year 94.
inline const QString licprnContinuous = QStringLiteral("licprn");
inline const QString licprnLaser = QStringLiteral("licprn_l");
inline const QString licprnNew = QStringLiteral("licprn_nl");

// The settings keys of the two certificate effective dates, shared with the upload screen,
// which hands the same dates on to the certifying authority.
inline const QString effectiveDateKey = QStringLiteral("S_date3");       // "[全測、免學]"
inline const QString exemptEffectiveDateKey = QStringLiteral("S_date4"); // "[免術]"

// What the certificate printing screen's controls hold.
struct LicprnOptions : CandidateChoice
{
    int testType = 0;       // p_012 1-4 ("0.全測" .. "3.免學術"), 0 none chosen
    int senior = Everybody; // SeniorChoice
    QString date;           // "[全測、免學]" as typed
    QString exemptDate;     // "[免術]" as typed
    QString layout = licprnNew;
    bool byRegno = false; // "按准考證號碼排序"; otherwise the excelprn order
};

// The qualified candidates the choices select.
FilterCondition licprnCondition(const LicprnOptions &options);

// The lookups of the certificate layouts, read once per run from the code tables.
class CertificateNames
{
public:
    explicit CertificateNames(Database &db);

    // schno.name, "查無代碼" when the code is missing.
    QString school(const QString &code) const;
    // The first 12 bytes of deptno.dp_name, trimmed; empty when missing.
    QString department(const QString &code) const;
    // The trimmed k_name with the candidate's memo: X(Y) and memo Z give X(Z), X gives X(Z);
    // an empty memo leaves the name. "查無代碼" when the code is missing.
    QString trade(const QString &code, const QString &memo) const;
    // "單一" when the trade's uni is 1, "丙" otherwise, "??" when the code is missing.
    QString level(const QString &code) const;

private:
    QHash<QString, QString> m_schools;
    QHash<QString, QString> m_departments;
    struct Trade
    {
        QString name;
        int uni = 0;
    };
    QHash<QString, Trade> m_trades;
};

// The values the layouts show besides the candidate's fields (p_name, p_id, p_licno,
// p_areano, regno): "school", "dept", "trade", "level", the birth date "byear", "bmonth",
// "bday" and the effective date "eyear", "emonth", "eday" (ROC year, month, day: 95, 100, 6),
// the exempt date for test types 2 and 4, the other for the rest.
NamedValues licprnValues(std::shared_ptr<const CertificateNames> names, const QDate &date,
                         const QDate &exemptDate);

// "開始列印": checks the dates, selects, asks about candidates without a national number, and
// hands the chosen layout over the selection to the desktop. Afterwards studata1 has no filter,
// is back in the order it had and on its first row. False when nothing was printed.
bool printCertificates(AppContext &ctx, const LicprnOptions &options,
                       ReportDest dest = ReportDest::Preview, const QString &pdfPath = {});

// "證照列印視窗" (modeless).
class licprn : public QWidget, public CandidateBoxes
{
    Q_OBJECT
public:
    explicit licprn(AppContext &ctx, QWidget *parent = nullptr);

    LicprnOptions options() const;

    QButtonGroup *typeGroup = nullptr;
    SeniorFilter *senior = nullptr;
    QLineEdit *dateBox = nullptr;       // "[全測、免學]"
    QLineEdit *exemptDateBox = nullptr; // "[免術]"
    QButtonGroup *layoutGroup = nullptr;
    QCheckBox *byRegnoBox = nullptr;
    QPushButton *calibrateButton = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *endButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    QString chosenLayout() const;
    void storeDate(QLineEdit *box, const QString &key);

    AppContext &m_ctx;
};

void openlicprn(AppContext &ctx);

} // namespace dorvane::certificates
