#pragma once

#include "registration/codeform.h"

namespace dorvane::registration {

// The school codes screen "學校代碼作業視窗" (modal).
class schno : public CodeForm
{
    Q_OBJECT
public:
    explicit schno(AppContext &ctx);

    QLineEdit *codeEdit;  // no
    QLineEdit *nameEdit;  // name
    QLineEdit *levelEdit; // level
    QLineEdit *examEdit;  // exam_no
    QLineEdit *markEdit;  // mark
    QLabel *levelLegend;
};

void openSchno(AppContext &ctx);

} // namespace dorvane::registration
