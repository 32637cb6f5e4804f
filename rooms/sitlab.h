#pragma once

#include "rooms/labels_jobs.h"
#include "rooms/printscreen.h"

#include <memory>

class QCheckBox;

namespace dorvane::rooms {

// "座位標籤列印視窗": a label for every seated candidate of the marked written-test rooms, or
// of a range of admission numbers.
class sitlab : public PrintScreen
{
    Q_OBJECT
public:
    explicit sitlab(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *firstBox;
    QLineEdit *lastBox;
    YearSpinBox *year;
    AreaOption *area;
    QCheckBox *previewBox;   // "預覽列印"
    QCheckBox *recomputeBox; // "重計"
    QPushButton *printButton;

    SeatLabelOptions options() const;
    void print();
    QString currentLayout() const override { return QStringLiteral("sitlab"); }

private:
    std::shared_ptr<Table> m_rooms;
};

void opensitlab(AppContext &ctx);

} // namespace dorvane::rooms
