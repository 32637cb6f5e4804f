#pragma once

#include "data/schema.h"

#include <QByteArray>
#include <QString>

// The byte layout of a dBASE III table file, shared by the engine and its tools.
namespace dorvane::Dbf {

constexpr int HeaderSize = 32;     // the fixed part before the field descriptors
constexpr int DescriptorSize = 32; // one per field
constexpr char Terminator = 0x0D;  // after the last descriptor
constexpr char EndOfFile = 0x1A;   // after the last record
constexpr char Live = ' ';
constexpr char Deleted = '*';
constexpr quint8 Version = 0x03;       // dBASE III without memo
constexpr quint8 LanguageCp950 = 0x78; // the language driver of code page 950 (Big5)
constexpr int MaxNameLength = 10;

// The codec a language-driver byte names; code page 950 for 0 and for bytes we do not know,
// because every table of this program's world is Big5 unless it says otherwise.
QByteArray codecForLanguageDriver(quint8 driver);
// The codec a `.cpg` sidecar names ("UTF-8", "950", "BIG5", "1252", "ANSI 1252"); empty when
// the text names nothing Qt can convert.
QByteArray codecForCpg(const QByteArray &text);

// Empty when the field is one this engine handles, otherwise why not (in Chinese). For writing,
// the name must suit a dBASE III file and memo fields are refused; for reading, only the type
// and width count (memo fields read as blank text).
QString checkField(const FieldDef &field, bool forWriting);

// Removes a `.cpg` sidecar beside a DBF this engine has just written: the file holds code page
// 950 whatever an older file of that name was written in, and readers believe the sidecar.
void removeCpg(const QString &dbfPath);

// A number as a number field holds it with so many decimals: rounded as the number is written
// in decimal, half away from zero (2.25, 72.55 and 0.15 give 2.3, 72.6 and 0.2 at one decimal,
// -2.25 gives -2.3), never as the binary value happens to fall; no minus sign on a zero.
QString numberText(double value, int decimals);

// Little-endian numbers of the header.
quint32 le16(const char *p);
quint32 le32(const char *p);
void putLe16(char *p, quint32 v);
void putLe32(char *p, quint32 v);
// Bytes 1-7 of a header: the day of the last change (today) and the record count.
void putDateAndCount(char *p, quint32 records);

// The header of a new file with these fields and record count, ending with the terminator.
QByteArray header(const QList<FieldDef> &fields, quint32 records, quint8 driver = LanguageCp950);

} // namespace dorvane::Dbf
