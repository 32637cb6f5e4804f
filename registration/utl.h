#pragma once

#include <QDialog>

class QPushButton;
class QRadioButton;

namespace dorvane {
struct AppContext;
class Database;
class Desktop;
} // namespace dorvane

namespace dorvane::registration {

// Checks and repairs of studata1. They see every candidate that is not deleted, whatever filter
// the candidate screen left, and leave its filter, order and row as they were. The checks write
// their pairs into a workbook from the template "mirva.xlt", save it under output/ and hand it
// to the user; they return the number of pairs found.

// Consecutive candidates in national-ID order with the same ID, whatever their trades.
int checkDuplicateRegistrations(Database &db, Desktop &desktop, const QString &appDir);
// Consecutive candidates in admission-number order with the same number; the second of each
// pair is marked "A", the first "B".
int checkDuplicateRegnos(Database &db, Desktop &desktop, const QString &appDir);
// Blanks every department code of every candidate; returns the number cleared and says
// "共清除     n筆資料".
int clearDepartmentCodes(Database &db, Desktop &desktop);

// "公用程式視窗"
class utl : public QDialog
{
    Q_OBJECT
public:
    explicit utl(AppContext &ctx, QWidget *parent = nullptr);

    enum Job { RenumberDivisions = 1, DuplicateRegistrations, DuplicateRegnos, ClearDepartments };
    Job job() const;
    void setJob(Job job);

private:
    void run();

    AppContext &m_ctx;
    QRadioButton *m_jobs[4] = {};
    QPushButton *m_run = nullptr;
    QPushButton *m_exit = nullptr;
};

void openutl(AppContext &ctx);

} // namespace dorvane::registration
