/*
 * Finds the template directory by trying two places relative to the running executable, the
 * installed one first.
 */
#include "common/installation.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef DORVANE_INSTALLED_TEMPLATES
#define DORVANE_INSTALLED_TEMPLATES "../share/dorvane/templates"
#endif

using namespace Qt::StringLiterals;

namespace dorvane {

QString programTemplatesDir()
{
    const QDir bin(QCoreApplication::applicationDirPath());
    // filePath keeps an absolute macro value as it is and joins a relative one to the executable's
    // directory.
    const QString installed =
        QDir::cleanPath(bin.filePath(QString::fromUtf8(DORVANE_INSTALLED_TEMPLATES)));
    const QString built = QDir::cleanPath(bin.filePath(u"../templates"_s));
    for (const QString &dir : {installed, built}) {
        if (QFileInfo(dir).isDir())
            return dir;
    }
    return installed;
}

} // namespace dorvane
