#pragma once

#include <QString>
#include <QWidget>

class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace dorvane {
struct AppContext;
class CodeChoice;
class Database;
class Desktop;
} // namespace dorvane

namespace dorvane::certificates {

// What the certificate-number screen's controls hold.
struct LicOptions
{
    QString trade;                      // "選擇職類": the trade code; empty when none is chosen
    QString national;                   // "[技術證總碼起始碼]" as typed
    QString area;                       // "[地區證號起始碼]" as typed
    QString mark = QStringLiteral("X"); // "[不領證記號]"
    bool onlyUnnumbered = false;        // "續編"
    int testType = 0;                   // "[檢定項別]": p_012 1-4, 0 none chosen
    bool notType = false;               // "非"
    bool limit = false;                 // "限制人數=>"
    int limitCount = 0;
};

// The start values of the two boxes: the national serial of 1-6 digits, the area number of
// exactly 8; anything else (blank, the "??" of a proposal) is 0.
int nationalStart(const QString &text);
qint64 areaStart(const QString &text);

// The start numbers after the trade's last numbered candidate in admission-number order:
// "000001" and "??000001" when nobody of the trade has a national number yet. A box whose
// number would not fit any more (a serial of 999999) stays empty.
struct LicProposal
{
    QString national;
    QString area;
};
LicProposal proposeLicStart(Database &db, const QString &trade);

// What a numbering or clearing run did; done is false when it was refused or answered No.
struct LicRun
{
    bool done = false;
    int count = 0;
    QString firstNational, lastNational;
    QString firstArea, lastArea;
    QString logProblem; // why data/lic.log could not take the run's line, if it could not
};

// "寫入": numbers the trade's qualified candidates in admission-number order, every check made
// before the first number is written. Messages through the desktop. Afterwards studata1 has
// no filter and stands on its first row in admission-number order.
LicRun numberCertificates(Database &db, Desktop &desktop, const LicOptions &options);
// "清除": blanks both numbers of the trade's candidates (every trade's with none chosen) after
// the question; qualification, the mark and "續編" play no part.
LicRun clearCertificates(Database &db, Desktop &desktop, const LicOptions &options);

// "領照作業" (modeless).
class lic : public QWidget
{
    Q_OBJECT
public:
    explicit lic(AppContext &ctx, QWidget *parent = nullptr);

    LicOptions options() const;

    CodeChoice *tradeChoice = nullptr;
    QLineEdit *tradeBox = nullptr; // read-only
    QLineEdit *nationalBox = nullptr;
    QLineEdit *areaBox = nullptr;
    QLineEdit *markBox = nullptr;
    QCheckBox *continueBox = nullptr; // "續編"
    QButtonGroup *typeGroup = nullptr;
    QCheckBox *notBox = nullptr;
    QPushButton *clearTypeButton = nullptr; // "Clear"
    QCheckBox *limitBox = nullptr;
    QSpinBox *limitCount = nullptr;
    QPushButton *proposeButton = nullptr; // no caption, reached by its tooltip
    QPushButton *writeButton = nullptr;
    QPushButton *clearButton = nullptr;
    QPushButton *exitButton = nullptr;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void propose();
    void write();
    void clear();
    void leave();

    AppContext &m_ctx;
};

void openlic(AppContext &ctx);

} // namespace dorvane::certificates
