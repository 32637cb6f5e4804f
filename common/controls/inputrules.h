#pragma once

#include <QRegularExpressionValidator>

namespace dorvane {

// A pattern check that first turns what is typed into upper case, so "a123" becomes "A123" as
// it is typed (the fields of IDs, classes, divisions and marks hold upper case only).
class UpperCaseValidator : public QRegularExpressionValidator
{
    Q_OBJECT
public:
    UpperCaseValidator(const QRegularExpression &re, QObject *parent = nullptr)
        : QRegularExpressionValidator(re, parent)
    {
    }
    State validate(QString &input, int &pos) const override
    {
        input = input.toUpper();
        return QRegularExpressionValidator::validate(input, pos);
    }
};

} // namespace dorvane
