#pragma once

#include "registration/codeform.h"

class QCheckBox;

namespace dorvane::registration {

// The trade codes screen "職種代碼作業視窗" (modal).
class kind : public CodeForm
{
    Q_OBJECT
public:
    explicit kind(AppContext &ctx);

    QLineEdit *codeEdit; // k_no
    QLineEdit *nameEdit; // k_name
    QLineEdit *itemEdit; // k_5
    QCheckBox *uniCheck; // uni
};

void openKind(AppContext &ctx);

} // namespace dorvane::registration
