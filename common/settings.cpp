/*
 * Keeps named settings in memory and moves them to and from a text file. Two maps share the
 * lower-case name as key: one holds the value, the other the spelling to write back. Loading
 * parses the whole file before merging it into memory, where the file's values win. Numbers and
 * texts are told apart by the variant's type, which decides the letter written on saving, and the
 * typed getters convert between the two. Changing one saved value goes through load, set and save,
 * in that order.
 */
#include "common/settings.h"

#include "data/error.h"
#include "data/filewriter.h"

#include <QFile>
#include <QStringDecoder>

#include <cmath>

using namespace Qt::StringLiterals;

// The file is UTF-8 text, one value a line: "s_area=N:1", "S_OPCD=C:9999". N is a number,
// C a text; in a text "\\" stands for a backslash and "\n", "\r" for line breaks, so every
// value stays on its line. Empty lines and lines starting with '#' are ignored.

namespace dorvane {

namespace {

bool isNumberType(const QVariant &v)
{
    // A bool is not in the list, so setValue keeps true as the text "true".
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

QVariant numberValue(double d)
{
    // Whole numbers become int, so 5.0 is held as 5 while 2.5 stays a double. The range test comes
    // before the cast because converting a double that does not fit an int is undefined.
    if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 2147483647.0)
        return QVariant(int(d));
    return QVariant(d);
}

QString escaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // The backslash itself must be doubled: otherwise the text C:\new would be read back with
        // a line break in place of \n.
        if (c == u'\\')
            out += u"\\\\"_s;
        else if (c == u'\n')
            out += u"\\n"_s;
        else if (c == u'\r')
            out += u"\\r"_s;
        else
            out += c;
    }
    return out;
}

bool unescaped(QStringView text, QString *out)
{
    out->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\\') {
            *out += c;
            continue;
        }
        // A backslash at the end of the text, or one before an unknown letter, makes the whole
        // value invalid. *out may then hold a part of it, so callers use it only on true.
        if (++i >= text.size())
            return false;
        const QChar e = text.at(i);
        if (e == u'\\')
            *out += u'\\';
        else if (e == u'n')
            *out += u'\n';
        else if (e == u'r')
            *out += u'\r';
        else
            return false;
    }
    return true;
}

bool validName(QStringView name)
{
    if (name.isEmpty())
        return false;
    for (QChar c : name) {
        // Letters of any script pass, Chinese ones included; blanks and punctuation do not.
        if (!(c.isLetterOrNumber() || c == u'_'))
            return false;
    }
    return true;
}

} // namespace

Settings::Settings(QString filePath) : m_path(std::move(filePath)) {}

bool Settings::load(QString *why)
{
    // Returns false itself, so a failing branch can report and leave in one statement; why may be
    // null.
    auto tell = [why](const QString &text) {
        if (why)
            *why = text;
        return false;
    };
    QFile file(m_path);
    if (!file.exists())
        return tell(u"找不到設定檔 "_s + m_path + u"，使用預設值"_s);
    if (!file.open(QIODevice::ReadOnly))
        return tell(u"無法讀取設定檔 "_s + m_path + u"，使用預設值"_s);
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return tell(u"無法讀取設定檔 "_s + m_path + u"，使用預設值"_s);

    QStringDecoder decode(QStringDecoder::Utf8);
    // Converting to QString is what runs the decoder, so hasError() can be asked only afterwards.
    const QString content = decode(bytes);
    if (decode.hasError())
        return tell(u"設定檔 "_s + m_path + u" 內容無法辨識，使用預設值"_s);

    // Parse everything first: a file with a bad line adds its good lines and says which line
    // it could not read, so one damaged value does not lose the others.
    QMap<QString, QPair<QString, QVariant>> read;
    int badLine = 0;
    const QStringList lines = content.split(u'\n');
    for (qsizetype n = 0; n < lines.size(); ++n) {
        // Splitting at the line feed leaves a carriage return on files with Windows line ends; it
        // must go, or it would become part of a text.
        QString line = lines.at(n);
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.trimmed().isEmpty() || line.startsWith(u'#'))
            continue;
        // Only the first equals sign splits the line, so a=C:b=c gives the text b=c. A line that
        // has none, or starts with one, leaves the name empty and counts as bad.
        const qsizetype eq = line.indexOf(u'=');
        const QString name = eq > 0 ? line.left(eq).trimmed() : QString();
        QStringView rest = eq > 0 ? QStringView(line).mid(eq + 1) : QStringView();
        while (!rest.isEmpty() && rest.front().isSpace())
            rest = rest.mid(1); // blanks before the type; a text keeps its own
        QVariant value;
        if (validName(name) && rest.size() >= 2 && rest.at(1) == u':') {
            const QStringView body = rest.mid(2);
            if (rest.at(0) == u'N' || rest.at(0) == u'n') {
                bool ok = false;
                const double d = body.trimmed().toDouble(&ok);
                // "nan" and "inf" read as numbers, but no setting can be one.
                if (ok && std::isfinite(d))
                    value = numberValue(d);
            } else if (rest.at(0) == u'C' || rest.at(0) == u'c') {
                // The body is not trimmed, unlike a number's: blanks around a text belong to it.
                QString text;
                if (unescaped(body, &text))
                    value = text;
            }
        }
        if (!value.isValid()) {
            // Only the first bad line is reported, counted from 1.
            if (badLine == 0)
                badLine = int(n + 1);
            continue;
        }
        // When a name occurs twice in the file, the later line replaces the earlier, whatever the
        // case of its letters.
        read.insert(name.toLower(), {name, value});
    }
    for (auto it = read.cbegin(); it != read.cend(); ++it) {
        // A spelling already known stays, even if the file writes the name differently; the value
        // is replaced.
        if (!m_spelling.contains(it.key()))
            m_spelling.insert(it.key(), it.value().first);
        m_values.insert(it.key(), it.value().second);
    }
    // False here does not mean that nothing was read: the good lines are already merged.
    if (badLine > 0)
        return tell(u"設定檔 "_s + m_path + u" 第 "_s + QString::number(badLine) +
                    u" 行無法辨識，該行已略過"_s);
    return true;
}

void Settings::save() const
{
    QString out;
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        // Keys are lower case, so this one test also covers names written with S_.
        if (!it.key().startsWith(u"s_"_s))
            continue;
        const QString name = m_spelling.value(it.key(), it.key());
        // Fifteen significant digits write 0.1 as 0.1 and any int without an exponent.
        if (isNumberType(it.value()))
            out += name + u"=N:"_s + QString::number(it.value().toDouble(), 'g', 15) + u'\n';
        else
            out += name + u"=C:"_s + escaped(it.value().toString()) + u'\n';
    }
    FileWriter file(m_path, u"設定檔"_s);
    file.write(out.toUtf8());
    file.commit();
}

bool Settings::contains(const QString &name) const
{
    return m_values.contains(name.toLower());
}

QVariant Settings::value(const QString &name) const
{
    return m_values.value(name.toLower());
}

void Settings::setValue(const QString &name, const QVariant &value)
{
    const QString key = name.toLower();
    if (!m_spelling.contains(key))
        m_spelling.insert(key, name);
    if (isNumberType(value))
        m_values.insert(key, numberValue(value.toDouble()));
    else
        m_values.insert(key, value.toString());
}

int Settings::number(const QString &name, int fallback) const
{
    const QVariant v = value(name);
    if (!v.isValid())
        return fallback;
    if (isNumberType(v))
        return int(std::lround(v.toDouble()));
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    // Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. Blanks around a number held as
    // text are ignored.
    return ok ? int(std::lround(d)) : fallback;
}

QString Settings::text(const QString &name, const QString &fallback) const
{
    const QVariant v = value(name);
    if (!v.isValid())
        return fallback;
    if (isNumberType(v))
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

void Settings::store(const QString &name, const QVariant &value)
{
    // Loading must come first, since it overwrites values in memory and would undo the new one.
    // Its result is ignored, so a missing file is simply created by the save.
    load();
    setValue(name, value);
    save();
}

} // namespace dorvane
