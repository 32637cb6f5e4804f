#pragma once

#include <QString>

namespace dorvane {

// The national identity card number (身份證字號): one upper-case letter and nine digits, the
// second character the sex digit. The resident numbers of the newer form (second character 8
// or 9) are built on the same sum.

// The weighted sum: the letter's two-digit number (99 for anything else, a blank included),
// then the nine digits (a character that is no digit counts 0).
int nationalIdSum(const QString &id);
// The sum is divisible by 10 (a blank ID's is: 90).
bool nationalIdSumValid(const QString &id);
// One letter A-Z, nine digits, and a sum divisible by 10.
bool nationalIdWellFormed(const QString &id);

} // namespace dorvane
