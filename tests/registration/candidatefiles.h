#pragma once

// Small candidate tables and source files for the import, export and check tests.

#include "data/database.h"
#include "data/schema.h"
#include "data/table.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QVariantMap>
#include <QWidget>

#include <memory>

namespace dorvane::testing {

inline void addCandidate(Table &t, const QVariantMap &values)
{
    t.appendBlank();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        t.setValue(it.key(), it.value());
}

inline QList<FieldDef> candidateColumns()
{
    return findTableDef(QStringLiteral("studata1"))->fields;
}

inline QList<FieldDef> columnsWithout(const QStringList &names)
{
    QList<FieldDef> out;
    for (const FieldDef &f : candidateColumns())
        if (!names.contains(f.name))
            out << f;
    return out;
}

// A DBF written by the table layer with the given columns and rows.
inline std::unique_ptr<Table> makeSource(const QString &path, const QList<FieldDef> &fields,
                                         const QList<QVariantMap> &rows)
{
    TableDef def;
    def.name = QStringLiteral("regtemp");
    def.fields = fields;
    def.inDatabase = false;
    auto t = Table::create(path, def);
    // Rows are given as whole candidates; a column the file leaves out is left out.
    for (const QVariantMap &r : rows) {
        t->appendBlank();
        for (auto it = r.cbegin(); it != r.cend(); ++it)
            if (t->hasField(it.key()))
                t->setValue(it.key(), it.value());
    }
    return t;
}

inline QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

struct RawField
{
    QByteArray name;
    char type;
    int width;
};

// A dBASE III file put together byte by byte, as another program would write it: the text
// bytes are taken as given (any code page), byte 29 is the language driver.
inline void writeRawDbf(const QString &path, const QList<RawField> &fields,
                        const QList<QList<QByteArray>> &rows, unsigned char ldid = 0)
{
    QByteArray out(32, '\0');
    out[0] = 0x03;
    out[1] = char(124);
    out[2] = 1;
    out[3] = 1;
    const quint32 n = quint32(rows.size());
    for (int i = 0; i < 4; ++i)
        out[4 + i] = char((n >> (8 * i)) & 0xFF);
    const int headerLen = 32 + 32 * int(fields.size()) + 1;
    int recordLen = 1;
    for (const RawField &f : fields)
        recordLen += f.width;
    out[8] = char(headerLen & 0xFF);
    out[9] = char(headerLen >> 8);
    out[10] = char(recordLen & 0xFF);
    out[11] = char(recordLen >> 8);
    out[29] = char(ldid);
    for (const RawField &f : fields) {
        QByteArray d(32, '\0');
        for (int i = 0; i < f.name.size() && i < 10; ++i)
            d[i] = f.name.at(i);
        d[11] = f.type;
        d[16] = char(f.width);
        out += d;
    }
    out += char(0x0D);
    for (const QList<QByteArray> &r : rows) {
        out += ' ';
        for (int i = 0; i < fields.size(); ++i) {
            QByteArray v = i < r.size() ? r.at(i) : QByteArray();
            v = v.left(fields.at(i).width);
            if (fields.at(i).type == 'N')
                v = v.rightJustified(fields.at(i).width, ' ');
            else
                v = v.leftJustified(fields.at(i).width, ' ');
            out += v;
        }
    }
    out += char(0x1A);
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(out);
}

template <typename T = QAbstractButton> T *findButton(QWidget *root, const QString &caption)
{
    for (T *b : root->findChildren<T *>())
        if (b->text() == caption || b->accessibleName() == caption)
            return b;
    return nullptr;
}

} // namespace dorvane::testing
