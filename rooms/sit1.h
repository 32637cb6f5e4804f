#pragma once

#include "rooms/sit.h"

namespace dorvane::rooms {

// "列印術科座位表視窗": practical-test seat tables of the rooms of claord1 whose mark is the
// typed one, titled with the current exam area.
class sit1 : public sit
{
    Q_OBJECT
public:
    explicit sit1(AppContext &ctx, QWidget *parent = nullptr) : sit(ctx, true, parent) {}
};

void opensit1(AppContext &ctx);

} // namespace dorvane::rooms
