#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QStringView>

// CSV as spreadsheets write it (RFC 4180): the one reader of the program and its tools.
namespace dorvane {

// A cell as CSV writes it: quoted, its quotes doubled, when it holds a comma, a quote or a line
// break; as it is otherwise.
QString csvField(const QString &value);

struct CsvRecord
{
    int line = 0; // the line on which the record begins
    QStringList cells;
};

// Fed piece by piece (a large file is never held whole): quoted cells may hold commas, quotes
// and line breaks; lines end in LF or CRLF. Complete records wait in ready().
//
//     CsvReader csv;
//     csv.feed(text);
//     if (!csv.finish(&why)) ...;          // a quote never closed
//     for (const CsvRecord &r : csv.ready()) ...
class CsvReader
{
public:
    void feed(QStringView text);
    // The end of the input; false (and why) for a quote that was never closed.
    bool finish(QString *why);
    QList<CsvRecord> &ready() { return m_ready; }

    // A whole UTF-8 text (a byte-order mark in front is skipped): every record, or false and
    // why for text that is no UTF-8 or a quote never closed.
    static bool readUtf8(const QByteArray &bytes, QList<CsvRecord> *records, QString *why);

private:
    void take(QChar c);
    void endRecord();

    QList<CsvRecord> m_ready;
    CsvRecord m_current{1, {}};
    QString m_cell;
    int m_line = 1;
    bool m_quoted = false;
    bool m_quoteInQuoted = false; // a quote inside a quoted cell: closes it unless one follows
    bool m_cellStarted = false;
    bool m_skipLf = false;
};

// How many bytes at the end of a piece of UTF-8 begin a character that the next piece
// finishes.
qsizetype unfinishedUtf8(const QByteArray &bytes);

} // namespace dorvane
