#pragma once

#include <QString>

#include <exception>

namespace dorvane {

// The one exception the program throws for anything the user must be told about: a file that
// cannot be opened, read or written, a value a field cannot hold, a template that is missing.
// Every button handler turns it into an error message; nothing lets it reach the event loop.
class Error : public std::exception
{
public:
    enum Code {
        Missing,     // the file is not there
        Unreadable,  // it is there but cannot be read
        Malformed,   // it is not a DBF (or template, layout) of the expected layout
        Truncated,   // shorter than its header says; complete records were read
        Locked,      // another program holds the data folder
        InUse,       // a table is open exclusively elsewhere, or cannot be opened exclusively
        WriteFailed, // disk full, read-only, rename failed
        Encoding,    // a character code page 950 cannot hold
        BadValue,    // a value that does not fit its field
        NoSuchField, // a field name the table lacks
        Other,
    };

    Error(Code code, QString message) : m_code(code), m_message(std::move(message))
    {
        m_utf8 = m_message.toUtf8();
    }

    Code code() const { return m_code; }
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_utf8.constData(); }

private:
    Code m_code;
    QString m_message;
    QByteArray m_utf8;
};

} // namespace dorvane
