#pragma once

#include "rooms/printscreen.h"

#include <memory>

class QRadioButton;

namespace dorvane::rooms {

// "准考證標籤列印視窗": admission-ticket labels of a range of admission numbers, or of the
// schools that carry the typed mark.
class reglab : public PrintScreen
{
    Q_OBJECT
public:
    explicit reglab(AppContext &ctx, QWidget *parent = nullptr);

    QLineEdit *firstBox;         // "[起始號碼]"
    QLineEdit *lastBox;          // "[終止號碼]"
    QRadioButton *previewOption; // "預覽列印"
    QRadioButton *printerOption; // "直接列印"
    QPushButton *printButton;    // "開始列印(&P)"

    void print();
    QString currentLayout() const override { return QStringLiteral("regno"); }

private:
    std::shared_ptr<Table> m_schools;
};

void openreglab(AppContext &ctx);

} // namespace dorvane::rooms
