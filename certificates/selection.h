#pragma once

#include "common/filtercondition.h"

#include <QString>

class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QWidget;

namespace dorvane {
struct AppContext;
class CodeChoice;
class Database;
} // namespace dorvane

namespace dorvane::certificates {

// The choices of candidates the certificate and the roster screens share.
struct CandidateChoice
{
    QString first, last; // "[起始號碼]", "[終止號碼]": only both together count
    QString school;      // "校名" box: code and name; its first two characters count
    QString trade;       // "職種" box: code and name
    QString mark;        // "考生記號"
};

// The qualified candidates among the choices: only the qualified ever get a certificate or a
// line on the roster, whatever else is chosen.
FilterCondition qualifiedCondition(const CandidateChoice &choice);

// Leaves studata1 without a filter and on its first row, as the screens that filter it do when
// they close; a failure is shown, not thrown.
void releaseCandidates(AppContext &ctx);

// The number range, "校名", "職種" and "考生記號" boxes at the top of those screens.
struct CandidateBoxes
{
    QLineEdit *firstBox = nullptr;
    QLineEdit *lastBox = nullptr;
    CodeChoice *schoolChoice = nullptr;
    QLineEdit *schoolBox = nullptr;
    CodeChoice *tradeChoice = nullptr;
    QLineEdit *tradeBox = nullptr;
    QLineEdit *markBox = nullptr;

    // Builds the boxes into outer, sized by the screen's font.
    void addCandidateBoxes(QWidget *screen, QVBoxLayout *outer, Database &db);
    CandidateChoice candidateChoice() const;
};

// "開始列印" and "結束" at the right of the screen's foot, neither taking Enter.
struct PrintButtons
{
    QPushButton *printButton = nullptr;
    QPushButton *endButton = nullptr;
};
PrintButtons addPrintButtons(QVBoxLayout *outer);

} // namespace dorvane::certificates
