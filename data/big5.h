#pragma once

#include <QByteArray>
#include <QString>

// Text as the tables hold it: Traditional Chinese in code page 950 (Big5 with the Windows
// extensions). Widths and positions that screens cut count Big5 bytes, a Chinese character two.
namespace dorvane::Big5 {

// Throws Error(Encoding) naming the first character code page 950 cannot hold.
QByteArray encode(const QString &text);
// True when every character can be written; otherwise *bad receives the first one that cannot.
bool canEncode(const QString &text, QString *bad = nullptr);
// Half a character at the end (another writer cut the text inside a character) is dropped;
// before blanks it reads as a blank, so a padded field keeps its width.
QString decode(const QByteArray &bytes);
// The bytes encode(decode(bytes)) gives, worked out without the text in between: a character
// with two codes in code page 950 comes out in the one encode() writes, half a character at the
// end is dropped. Writes at most 2 * bytes.size() bytes to out and returns how many; -1 when a
// character of the text cannot be written again, *bad then holds the first such one (as
// canEncode() names it). Bulk work converts Big5 fields of one table into another so.
qsizetype recode(QByteArrayView bytes, char *out, QString *bad = nullptr);
// Decodes with another code page (a codec name Qt/ICU knows, e.g. "UTF-8", "windows-1252").
QString decodeWith(const QByteArray &bytes, const QByteArray &codecName);

// A character as a message names it: "「们」"; one the user cannot see also by its code point,
// "「 」(U+00A0)", "「\u200B」(U+200B)".
QString quoted(const QString &character);

// Big5 byte width; a character that cannot be encoded counts two.
int width(const QString &text);
// The longest leading part of the text that fits in n bytes, never splitting a character.
QString cut(const QString &text, int bytes);
// Cut to n bytes, then blanks on the right to exactly n bytes.
QString pad(const QString &text, int bytes);
// Padded on the left to n bytes (numbers and counts right-aligned).
QString padLeft(const QString &text, int bytes);
// The part from byte position start (1-based) of n bytes, as screens cut "bytes 4-19".
// A character that straddles either end is left out.
QString mid(const QString &text, int start, int bytes);

} // namespace dorvane::Big5
