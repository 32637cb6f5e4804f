#pragma once

#include "common/filtercondition.h"
#include "common/progress.h"

#include <QString>
#include <QStringList>
#include <QWidget>

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;

namespace dorvane {
struct AppContext;
class CodeChoice;
class Database;
class Desktop;
class SeniorFilter;
} // namespace dorvane

namespace dorvane::certificates {

// What the training bureau's roster screen's controls hold.
struct PassOptions
{
    QString output; // "[輸出檔名]" as typed; a relative path is the application folder's
    bool singleTrade = true; // "僅輸出指定資料檔": one trade as a DBF; off: every trade as text
    QString trade;           // "職種" box: code and name
    int senior = Everybody; // SeniorChoice
};

// A roster file holds its serial numbers in four columns.
constexpr int passMaxCandidates = 9999;
// Candidates on one page of the merged roster.
constexpr int passPageRows = 6;

// The file a run writes: the path as typed (relative to the application folder), with ".dbf"
// or ".txt" added when it has no extension.
QString passOutputPath(const QString &appDir, const QString &output, bool dbf);

// What a run wrote; done is false when it was refused.
struct PassRun
{
    bool done = false;
    int candidates = 0;
    QStringList files;
};

// "列印": fills the table pass with the qualified candidates (one trade, or all) and copies it to
// the output path, as a DBF (one trade, with the page fields, and each candidate's own no) or as
// fixed-width text (all trades). Every check is made before anything is written; ends with
// "作業完畢". Afterwards studata1 has no filter and stands on its first row.
PassRun writePassRoster(Database &db, Desktop &desktop, const QString &appDir,
                        const PassOptions &options, const Progress &progress = {});

// "各職種分檔": the single-trade DBF of every trade of the trade table that has qualified
// candidates, named by its code (08.dbf), in the output path's folder.
PassRun writePassRosterPerTrade(Database &db, Desktop &desktop, const QString &appDir,
                                const PassOptions &options, const Progress &progress = {});

// "職訓技術士合格名冊電腦檔案格式" (modeless).
class pass : public QWidget
{
    Q_OBJECT
public:
    explicit pass(AppContext &ctx, QWidget *parent = nullptr);

    PassOptions options() const;

    QLabel *outputLabel = nullptr;
    QLineEdit *outputBox = nullptr;
    QCheckBox *singleBox = nullptr; // "僅輸出指定資料檔"
    CodeChoice *tradeChoice = nullptr;
    QLineEdit *tradeBox = nullptr;
    QLineEdit *dateBox = nullptr;       // "[全測、免學]"
    QLineEdit *exemptDateBox = nullptr; // "[免術]"
    SeniorFilter *senior = nullptr;
    QLabel *status = nullptr;
    QPushButton *printButton = nullptr;
    QPushButton *everyTradeButton = nullptr; // "各職種分檔"
    QPushButton *exitButton = nullptr;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void modeChanged(bool single);
    Progress progress();

    AppContext &m_ctx;
};

void openpass(AppContext &ctx);

} // namespace dorvane::certificates
