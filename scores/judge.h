#pragma once

#include "common/filtercondition.h"
#include "common/output/workbook.h"
#include "common/progress.h"

#include <QString>
#include <QWidget>

#include <optional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace dorvane {
struct AppContext;
class Database;
class Desktop;
class SeniorFilter;
} // namespace dorvane

namespace dorvane::scores {

// What the judgement screen's controls decide.
struct JudgeOptions
{
    bool onlyUnjudged = true; // "僅判定未判定者": a p_sco other than 0 is passed over
    int senior = Everybody;   // the senior filter (SeniorChoice)
};

struct JudgeResult
{
    int visited = 0; // candidates the senior filter selected
    int changed = 0; // of them, those whose p_sco was written with another value
};

// "您確定(1010001)王小明【學科成績】確定是零分?": the number without its trailing blank, the name
// without the blanks around it.
QString zeroScoreQuestion(const QString &regno, const QString &name);

// The pass judgement of the candidates the senior filter selects. They are shown first, in
// stored order, in the desktop's browse window (the user may look through and correct them);
// the judgement runs when it is closed, over the candidates selected then, and writes p_sco
// from the test type (the admission number's first digit), the written score p_sco1 and the
// practical result p_sco2. A practical-exempt candidate with an empty written score is judged
// not qualified only when the user answers Yes to zeroScoreQuestion(), and left not judged on
// No. The rows change under the bulk-change guard; whatever happens, studata1 is left without
// a filter, in regno order, on its first row.
JudgeResult judgeCandidates(Database &db, Desktop &desktop, const JudgeOptions &options,
                            const Progress &progress = {});

// The reason a candidate is still not judged (p_sco 0), as the list of those candidates gives
// it: "無術科成績" for a full-test or written-exempt candidate without a practical result,
// "學科成績空白" for a practical-exempt one whose written score is empty, "尚未判定" for one whose
// results are in but who has not been judged since, and "不在判定範圍" for any other admission
// number (a blank one included), which the judgement never touches.
QString unjudgedReason(const QString &regno, double sco1, int sco2);

// "未判定名單": the candidates the senior filter selects whose p_sco is 0 (blank included), in
// print order (excelprn), from the template judge0, with their number, name, school, trade,
// both rooms and unjudgedReason(). Nothing when there is none. studata1 is not moved.
std::optional<Workbook> unjudgedWorkbook(Database &db, const QString &appDir, int year, int area,
                                         int senior);

// The screen "合格判定" (modeless).
class judge : public QWidget
{
    Q_OBJECT
public:
    explicit judge(AppContext &ctx, QWidget *parent = nullptr);

    JudgeOptions options() const;

    QCheckBox *onlyUnjudgedBox() const { return m_onlyUnjudged; }
    SeniorFilter *seniorFilter() const { return m_senior; }
    QPushButton *startButton() const { return m_start; }
    QPushButton *listButton() const { return m_list; }
    QPushButton *exitButton() const { return m_exit; }
    QLabel *statusText() const { return m_status; }

    void start();        // "開始判定"
    void listUnjudged(); // "未判定名單"

private:
    AppContext &m_ctx;
    QCheckBox *m_onlyUnjudged;
    SeniorFilter *m_senior;
    QLabel *m_status;
    QPushButton *m_start;
    QPushButton *m_list;
    QPushButton *m_exit;
};

void openjudge(AppContext &ctx);

} // namespace dorvane::scores
