#pragma once

#include <QMap>
#include <QString>
#include <QVariant>

namespace dorvane {

// The settings file `dorvane` of the application folder: named values, numbers or texts,
// names compared without regard to case. Saving writes every "s_" value back, whole, through
// a temporary file and a rename; values under other names live only for the run, so a value
// meant to be kept (a date, the exam-unit code, a layout's calibration) is named "s_...".
//
// The file is UTF-8 text, one value a line: "s_area=N:1", "S_OPCD=C:9999".
class Settings
{
public:
    explicit Settings(QString filePath);

    QString filePath() const { return m_path; }

    // Reads the file, adding its values to those in memory. A missing or unreadable file
    // keeps what is in memory; returns false and puts a clear message in *why.
    bool load(QString *why = nullptr);
    // Writes every value whose name begins with "s_" (any case). Throws Error(WriteFailed).
    void save() const;

    bool contains(const QString &name) const;
    QVariant value(const QString &name) const;
    void setValue(const QString &name, const QVariant &value); // int/double or QString
    // fallback when missing or not a number (a text holding a number counts as one).
    int number(const QString &name, int fallback = 0) const;
    QString text(const QString &name, const QString &fallback = {}) const;

    // How every screen changes one saved value: read the file (adding its values), set the
    // value, write every "s_" value back. Throws Error(WriteFailed).
    void store(const QString &name, const QVariant &value);

    // The public values of the run.
    int gvararea = 1;
    int gvaryear = 0;

private:
    QString m_path;
    QMap<QString, QVariant> m_values;  // key: lower-case name
    QMap<QString, QString> m_spelling; // lower-case name -> name as first written
};

} // namespace dorvane
