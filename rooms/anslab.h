#pragma once

#include "rooms/labels_jobs.h"
#include "rooms/printscreen.h"

#include <memory>

class QCheckBox;

namespace dorvane::rooms {

// "答案卡袋列印視窗": a bag label for every marked written-test room with its ranges and
// trades, headed by the host school's name or by the room code.
class anslab : public PrintScreen
{
    Q_OBJECT
public:
    explicit anslab(AppContext &ctx, QWidget *parent = nullptr);

    YearSpinBox *year;
    AreaOption *area;
    QCheckBox *previewBox;
    QCheckBox *recomputeBox;
    QPushButton *areaButton; // "標籤(考區中文)": anslab2
    QPushButton *roomButton; // "標籤(試場代碼)": anslab1

    BagLabelOptions options(bool areaNames) const;
    void print(bool areaNames);
    // Both layouts share the stock: the one printed last, anslab1 before any.
    QString currentLayout() const override;

private:
    std::shared_ptr<Table> m_rooms;
    bool m_lastAreaNames = false;
};

void openanslab(AppContext &ctx);

} // namespace dorvane::rooms
