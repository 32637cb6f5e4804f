#pragma once

#include "common/progress.h"

#include <QDate>
#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace dorvane {
struct AppContext;
class Database;
class Desktop;
class Table;
} // namespace dorvane

namespace dorvane::registration {

enum class OutputFormat { Dbf, Excel, Homepage };

struct OutputOptions
{
    QString name; // the output name without extension
    OutputFormat format = OutputFormat::Dbf;
    bool clearAfter = false; // "轉出後清除"
};

// Writes every candidate of studata1 (which the caller holds exclusively) in admission-number
// order to name + ".dbf" / ".xlsx" / the HOMEPAGE ".dbf", says "共轉出  nnn筆資料", and with
// clearAfter asks "確定要清除主檔" and empties studata1 on Yes, after a snapshot of it (the restore
// screen can bring the candidates back). An empty name writes nothing and
// says nothing. Returns the path written, or empty. Throws Error when a file cannot be written;
// a file is either written whole or not at all.
QString exportCandidateFile(Database &db, Desktop &desktop, Table &studata1,
                            const OutputOptions &options, const Progress &progress = {});

// The path each format writes for a name.
QString outputPath(const QString &name, OutputFormat format);

// The HOMEPAGE texts of one candidate's results and birth date.
QString homepageWritten(const QString &regno, double sco1);
QString homepagePractical(const QString &regno, int sco2);
QString homepageJudgement(int sco);
// Year, month and day of the ROC birth date: "92"/"115", "01", "09"; empty for no date.
QString homepageYear(const QDate &birth);
QString homepageMonth(const QDate &birth);
QString homepageDay(const QDate &birth);

// The export screen "輸出報名資料檔視窗". It holds studata1 exclusively while it is open.
class output : public QDialog
{
    Q_OBJECT
public:
    // Throws Error(InUse) when studata1 cannot be had exclusively.
    explicit output(AppContext &ctx, QWidget *parent = nullptr);
    ~output() override;

    OutputOptions options() const;

    void done(int result) override;

private:
    void start();
    void view();

    AppContext &m_ctx;
    std::shared_ptr<Table> m_studata1;
    QLineEdit *m_name = nullptr;
    QRadioButton *m_dbf = nullptr;
    QRadioButton *m_excel = nullptr;
    QRadioButton *m_homepage = nullptr;
    QCheckBox *m_clear = nullptr;
    QLabel *m_status = nullptr;
    QPushButton *m_start = nullptr;
    QPushButton *m_view = nullptr;
    QPushButton *m_exit = nullptr;
};

// Runs the export screen modally. The caller must have let go of studata1 first; afterwards it
// is no longer held exclusively.
void openoutput(AppContext &ctx);

} // namespace dorvane::registration
