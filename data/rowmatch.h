#pragma once

#include "data/fieldref.h"
#include "data/table.h"

#include <QByteArray>
#include <QStringView>

#include <vector>

namespace dorvane {

// A condition over field handles, built once and then asked of many rows: each test reads only
// its field's bytes in the record, numbers are parsed where they lie and texts are compared as
// the table stores them, so a scan decodes nothing. A row passes when every test holds. It goes
// wherever a RowFilter does:
//
//   const FieldRef sco = t.ref(u"p_sco"), kind = t.ref(u"p_kindno");
//   const int qualified = t.count(RowMatch(t).equals(sco, 1).equals(kind, u"08"));
//
// Handles of another table are refused with Error(NoSuchField) when the test is added, rows of
// another table when they are asked.
class RowMatch
{
public:
    explicit RowMatch(const Table &table);

    // A number field whose value, as num() reads it (blank is 0), equals value.
    RowMatch &equals(const FieldRef &field, double value);
    // A text field whose text, as str() gives it, equals text: the stored bytes begin with
    // those of text in the table's code page (only such rows are decoded, and only when more
    // than blanks follow). A text with blanks at its end, one wider than the field or one the
    // code page cannot hold matches no row.
    RowMatch &equals(const FieldRef &field, QStringView text);
    // A number field at least value / below value (blank is 0).
    RowMatch &atLeast(const FieldRef &field, double value);
    RowMatch &below(const FieldRef &field, double value);

    bool operator()(const Row &row) const;
    operator RowFilter() const;

private:
    friend class Table;
    bool test(const char *record) const; // the record's bytes, deletion flag first
    void checkTable(const Table &table) const;

    struct Test
    {
        enum Kind { Equal, AtLeast, Below, Text } kind;
        int field;
        int offset;
        int width;
        double number;
        QByteArray text;   // the text's bytes
        QByteArray padded; // the same with blanks to the field's width, as written here
        QString want;      // the text itself
    };
    RowMatch &add(const FieldRef &field, Test::Kind kind, double value, bool number);

    const Table *m_table;
    quint64 m_serial;
    bool m_never = false; // a test no row can pass
    std::vector<Test> m_tests;
};

} // namespace dorvane
