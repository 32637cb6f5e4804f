/*
 * Creates the Qt application, then returns runProgram's result as the exit code.
 */
#include "app/shell.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("dorvane"));
    return dorvane::runProgram(app, QApplication::arguments());
}
