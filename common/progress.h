#pragma once

#include <QString>

#include <functional>

namespace dorvane {

// What long work tells the screen that runs it, now and then: how far it is (rows or files done,
// of a total; a total of 0 when it is not known) and a status text the screen may show
// ("轉入第 201 筆資料 .."). Every job that reports progress takes one of these; an empty one
// reports nothing.
using Progress = std::function<void(int done, int total, const QString &status)>;

} // namespace dorvane
