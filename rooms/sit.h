#pragma once

#include "rooms/printscreen.h"
#include "rooms/sit_jobs.h"

#include <memory>

class QButtonGroup;

namespace dorvane::rooms {

// "列印學科座位表視窗": written-test seat tables of the marked rooms (all rooms for a blank
// mark), 45, 50 or 42 seats; a right click on "開始列印" prints the 50-seat table with seat 1 on
// the right. The practical-test screen (sit1) is the same screen over claord1.
class sit : public PrintScreen
{
    Q_OBJECT
public:
    explicit sit(AppContext &ctx, QWidget *parent = nullptr) : sit(ctx, false, parent) {}

    QButtonGroup *seatGroup = nullptr; // 45人座, 50人座, 42人座 (ids 45, 50, 42)
    AreaOption *area = nullptr;
    YearSpinBox *year;
    QPushButton *printButton; // "開始列印(&P)"

    SeatTableOptions options(bool rightHand) const;
    void print(bool rightHand);
    QString currentLayout() const override;

protected:
    sit(AppContext &ctx, bool practical, QWidget *parent);
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool m_practical;
    std::shared_ptr<Table> m_rooms;
};

void opensit(AppContext &ctx);

} // namespace dorvane::rooms
