#include "common/fonts.h"

#include <QFont>
#include <QFontDatabase>
#include <QGuiApplication>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

QString pick(const QString &wanted)
{
    // The font database needs a GUI application; without one (tools, early start) the
    // wanted name is the best answer there is.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        return wanted;
    const QStringList families = QFontDatabase::families();
    if (families.contains(wanted))
        return wanted;
    // Installations with other CJK fonts: prefer a Traditional Chinese face, then any CJK one.
    for (const QString &f : families) {
        if (QFontDatabase::writingSystems(f).contains(QFontDatabase::TraditionalChinese))
            return f;
    }
    for (const QString &f : families) {
        if (QFontDatabase::writingSystems(f).contains(QFontDatabase::SimplifiedChinese))
            return f;
    }
    return QGuiApplication::font().family();
}

QString cached(QString &slot, const QString &wanted)
{
    if (slot.isEmpty() && qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        slot = pick(wanted);
    return slot.isEmpty() ? wanted : slot;
}

} // namespace

QString screenFontFamily()
{
    static QString family;
    return cached(family, u"Noto Sans CJK TC"_s);
}

QString printFontFamily()
{
    static QString family;
    return cached(family, u"AR PL UMing TW"_s);
}

QString resolveFontFamily(const QString &aliasOrFamily)
{
    const QString a = aliasOrFamily.trimmed();
    if (a.isEmpty() || a.compare(u"print"_s, Qt::CaseInsensitive) == 0)
        return printFontFamily();
    if (a.compare(u"screen"_s, Qt::CaseInsensitive) == 0)
        return screenFontFamily();
    return a;
}

} // namespace dorvane
