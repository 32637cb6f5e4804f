#pragma once

#include <QDialog>

namespace dorvane {

struct AppContext;

// The placeholder of functions this version does not provide. No buttons: its close box
// closes it.
class Sorry : public QDialog
{
    Q_OBJECT
public:
    explicit Sorry(QWidget *parent = nullptr);

    static void open(AppContext &ctx); // modal: returns when closed
};

} // namespace dorvane
