#pragma once

#include <QString>

namespace dorvane::certificates {

// One numbering or clearing run, as data/lic.log keeps it to trace the series handed out.
struct LicLogLine
{
    QString action; // "寫入" or "清除"
    QString trade;  // the trade code; empty for every trade
    int count = 0;
    QString firstNational, lastNational;
    QString firstArea, lastArea;
};

// Appends the line to dataDir/lic.log: UTF-8, tab-separated, the time (ROC date and clock)
// first, then the action, the trade ("全部" for every trade), the count and the first and last
// national and area numbers. Returns an empty text, or what the user is told when the file
// cannot take it.
QString appendLicLog(const QString &dataDir, const LicLogLine &line);

} // namespace dorvane::certificates
