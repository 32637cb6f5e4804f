#pragma once

#include <QDialog>

class QPushButton;

namespace dorvane {
struct AppContext;
class Database;
class Desktop;
} // namespace dorvane

namespace dorvane::registration {

// Lowers every division code above 2 by one, of every candidate whatever filter a screen left
// (the filter, order and row are kept): the letters above B move down one letter (C to B, D to
// C, ... L to K), as the digits above 2 do (3 to 2, ...); A, B, 1, 2 and blanks stay. Returns
// the number of candidates changed.
int lowerDivisionCodes(Database &db);
// The division code one lower, or the code itself when it is not above 2.
QString lowerDivision(const QString &code);

// "修正部別特別處理視窗"
class minus : public QDialog
{
    Q_OBJECT
public:
    explicit minus(AppContext &ctx, QWidget *parent = nullptr);

private:
    void start();

    AppContext &m_ctx;
    QPushButton *m_start = nullptr;
    QPushButton *m_exit = nullptr;
};

void openminus(AppContext &ctx);

} // namespace dorvane::registration
