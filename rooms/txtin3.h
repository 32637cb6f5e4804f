#pragma once

#include "rooms/roomfilescreen.h"

namespace dorvane::rooms {

// The room plan from a spreadsheet (.xls or .xlsx).
class txtin3 : public RoomFileScreen
{
    Q_OBJECT
public:
    txtin3(AppContext &ctx, Table &claord, QWidget *parent = nullptr);

protected:
    QString askFile() override;
    QList<RoomLine> read(const QString &path) override;
};

// Runs the screen modally over the room table the room screen holds.
void opentxtin3(AppContext &ctx, Table &claord, QWidget *parent = nullptr);

} // namespace dorvane::rooms
