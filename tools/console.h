#pragma once

#include <QTextStream>

#include <cstdio>

// The tools print Chinese messages and CSV: standard output and error speak UTF-8 whatever
// the locale says.
namespace dorvane::console {

inline QTextStream &out()
{
    static QTextStream s(stdout);
    s.setEncoding(QStringConverter::Utf8);
    return s;
}

inline QTextStream &err()
{
    static QTextStream s(stderr);
    s.setEncoding(QStringConverter::Utf8);
    return s;
}

} // namespace dorvane::console
