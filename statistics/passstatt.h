#pragma once

#include <QWidget>

class QPushButton;

namespace dorvane {

struct AppContext;

namespace statistics {

// "合格人數統計表系列": a small screen of three of the reports. No menu line opens it.
class passstatt : public QWidget
{
    Q_OBJECT
public:
    explicit passstatt(AppContext &ctx, QWidget *parent = nullptr);

    QPushButton *rateButton() const { return m_rate; } // "學術科總合格率統計": passstat2
    QPushButton *byTradeButton() const { return m_byTrade; } // "合格人數(分職類)": passat012
    QPushButton *bySchoolButton() const { return m_bySchool; } // "合格人數(分學校)": passat012s
    QPushButton *exitButton() const { return m_exit; }

private:
    QPushButton *m_rate;
    QPushButton *m_byTrade;
    QPushButton *m_bySchool;
    QPushButton *m_exit;
};

void openpassstatt(AppContext &ctx);

} // namespace statistics
} // namespace dorvane
