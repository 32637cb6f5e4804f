#pragma once

#include "registration/codeform.h"

namespace dorvane::registration {

// The department codes screen "科別代碼作業視窗" (modal).
class deptno : public CodeForm
{
    Q_OBJECT
public:
    explicit deptno(AppContext &ctx);

    QLineEdit *codeEdit; // dp_no
    QLineEdit *nameEdit; // dp_name
    QLineEdit *markEdit; // dp_mark
};

void openDeptno(AppContext &ctx);

} // namespace dorvane::registration
