/*
 * Reads CSV text one character at a time and quotes single cells for writing. feed() hands each
 * character to take(), which builds the current cell and record from flags kept between calls, so
 * a piece may end anywhere, even inside a doubled quote or a CRLF. finish() must follow the last
 * piece, because it settles a pending quote and stores a last line that has no line break.
 */
#include "data/csv.h"

#include <QStringDecoder>

using namespace Qt::StringLiterals;

namespace dorvane {

QString csvField(const QString &value)
{
    if (!value.contains(u',') && !value.contains(u'"') && !value.contains(u'\n') &&
        !value.contains(u'\r'))
        return value;
    QString quoted = value;
    quoted.replace(u"\""_s, u"\"\""_s);
    return u'"' + quoted + u'"';
}

void CsvReader::feed(QStringView text)
{
    for (const QChar c : text)
        take(c);
}

bool CsvReader::finish(QString *why)
{
    // A quote as the last character is still undecided, since only a following character could
    // make it a doubled one; the end of input makes it the closing quote.
    if (m_quoteInQuoted) {
        m_quoteInQuoted = false;
        m_quoted = false;
    }
    if (m_quoted) {
        *why = u"CSV 第 "_s + QString::number(m_current.line) + u" 行的引號沒有結束。"_s;
        return false;
    }
    // After a final line break both tests fail, so no empty record is added.
    if (m_cellStarted || !m_current.cells.isEmpty())
        endRecord();
    return true;
}

void CsvReader::take(QChar c)
{
    if (m_skipLf) {
        m_skipLf = false;
        if (c == u'\n')
            return;
    }
    if (m_quoteInQuoted) {
        m_quoteInQuoted = false;
        if (c == u'"') {
            m_cell += u'"';
            return;
        }
        m_quoted = false; // that quote closed the cell; c is read as outside it
    }
    if (m_quoted) {
        if (c == u'"') {
            m_quoteInQuoted = true;
        } else {
            if (c == u'\n')
                ++m_line;
            m_cell += c;
        }
        return;
    }
    // A quote opens a quoted cell only at its start; in ab"c it is kept as text.
    if (c == u'"' && !m_cellStarted) {
        m_quoted = true;
        m_cellStarted = true;
    } else if (c == u',') {
        m_current.cells.append(m_cell);
        m_cell.clear();
        m_cellStarted = false;
    } else if (c == u'\r' || c == u'\n') {
        m_skipLf = c == u'\r';
        endRecord();
    } else {
        m_cell += c;
        m_cellStarted = true;
    }
}

void CsvReader::endRecord()
{
    m_current.cells.append(m_cell);
    m_ready.append(std::move(m_current));
    m_cell.clear();
    m_cellStarted = false;
    ++m_line;
    m_current = CsvRecord{m_line, {}};
}

bool CsvReader::readUtf8(const QByteArray &bytes, QList<CsvRecord> *records, QString *why)
{
    QByteArrayView text(bytes);
    if (text.startsWith("\xEF\xBB\xBF"))
        text = text.sliced(3);
    QStringDecoder utf8(QStringConverter::Utf8);
    const QString decoded = utf8.decode(text);
    if (utf8.hasError()) {
        *why = u"CSV 不是 UTF-8 文字。"_s;
        return false;
    }
    CsvReader csv;
    csv.feed(decoded);
    if (!csv.finish(why))
        return false;
    *records = std::move(csv.ready());
    return true;
}

qsizetype unfinishedUtf8(const QByteArray &bytes)
{
    const qsizetype n = bytes.size();
    for (qsizetype back = 1; back <= 4 && back <= n; ++back) {
        const quint8 b = quint8(bytes[n - back]);
        if ((b & 0xC0) == 0x80)
            continue; // a continuation byte: look further back for its lead
        // The lead byte gives the full length: E4 BD at the end needs 3 bytes but has 2, so 2 is
        // returned; with E4 BD A0 nothing is left over.
        const int length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
        return length > back ? back : 0;
    }
    return 0;
}

} // namespace dorvane
