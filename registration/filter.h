#pragma once

#include "common/filtercondition.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QListWidget;

namespace dorvane {
struct AppContext;
} // namespace dorvane

namespace dorvane::registration {

// What the filter screen's controls hold when it closes. Zero means no option chosen.
struct FilterCriteria
{
    int testType = 0;     // "檢定類別" 1-4 (p_012)
    bool notType = false; // "非"
    int division = 0;     // "部別" 1-12: the letter with code n + 64
    int spc = 0;          // "身份別" 1-5
    QStringList kinds;    // "職種": chosen trade codes in list order
    QStringList schools;  // "校名": chosen school codes in list order
    QString dept;         // "科別名稱" box: the department code followed by its name
    int practical = 0;    // "術科成績" 1 及格, 2 不及格
    int judgement = 0;    // "評定結果" 1 合格, 2 不合格
    QString above;        // "學科成績高於"
    QString below;        // "低於"; empty: no upper limit
};

// The criteria joined in their fixed order, each only when its control holds a choice.
FilterCondition filterCondition(const FilterCriteria &criteria);

// The filter screen "篩選視窗" (modal). Every opening starts with nothing chosen; the condition
// is built whenever the screen closes, by its button or by the close box.
class filter : public QDialog
{
    Q_OBJECT
public:
    explicit filter(AppContext &ctx, QWidget *parent = nullptr);

    FilterCriteria criteria() const;
    FilterCondition condition() const { return m_condition; }

    void done(int result) override;

    // The controls, for tests and assistive technology.
    QButtonGroup *typeGroup = nullptr;
    QCheckBox *notBox = nullptr;
    QButtonGroup *corGroup = nullptr;
    QButtonGroup *spcGroup = nullptr;
    QListWidget *kindList = nullptr;
    QListWidget *schoolList = nullptr;
    QLineEdit *deptBox = nullptr;
    QButtonGroup *sco2Group = nullptr;
    QButtonGroup *scoGroup = nullptr;
    QLineEdit *aboveBox = nullptr;
    QLineEdit *belowBox = nullptr;

private:
    AppContext &m_ctx;
    FilterCondition m_condition;
};

// Runs the filter screen and returns its condition.
FilterCondition runFilter(AppContext &ctx, QWidget *parent = nullptr);

} // namespace dorvane::registration
