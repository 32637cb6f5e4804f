#pragma once

#include "common/forms/recordform.h"

class QTableView;

namespace dorvane {
class AppendRowModel;
}

namespace dorvane::registration {

// Drops the postal areas left without a code; returns how many.
int dropZipWithoutCode(Table &zipTable);

// The postal areas screen "郵遞區號作業" (modal): an editable grid of `zip` in code order, closed
// with the close box; rows without a code are dropped when it closes.
class zip : public basform1
{
    Q_OBJECT
public:
    explicit zip(AppContext &ctx);

    QTableView *grid;
    AppendRowModel *model;

    void done(int result) override;
};

void openZip(AppContext &ctx);

} // namespace dorvane::registration
