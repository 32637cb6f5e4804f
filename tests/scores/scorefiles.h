#pragma once

// Small candidate tables, card files and result files for the score screens' tests.

#include "data/database.h"
#include "data/schema.h"
#include "data/table.h"

#include <QAbstractButton>
#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include <memory>

namespace dorvane::testing {

// A candidate with the fields the score screens read; the trade and test type follow the
// admission number as the candidate screen sets them.
inline int addExaminee(Table &t, const QString &regno, const QString &name,
                       const QString &school = QStringLiteral("01"))
{
    t.appendBlank();
    t.setStr(u"regno", regno);
    t.setStr(u"p_name", name);
    t.setStr(u"p_schno", school);
    if (regno.size() >= 3) {
        t.setStr(u"p_kindno", regno.mid(1, 2));
        t.setNum(u"p_012", regno.left(1).toInt() + 1);
    }
    return t.recno();
}

// A DBF of the given fields with rows of values in field order (an invalid QVariant: blank).
inline void writeTable(const QString &path, const QList<FieldDef> &fields,
                       const QList<QVariantList> &rows)
{
    TableDef def;
    def.name = QStringLiteral("file");
    def.fields = fields;
    def.inDatabase = false;
    auto t = Table::create(path, def);
    for (const QVariantList &r : rows) {
        t->appendBlank();
        for (int i = 0; i < r.size() && i < fields.size(); ++i)
            if (r.at(i).isValid())
                t->setValue(fields.at(i).name, r.at(i));
    }
}

inline QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

template <typename T = QAbstractButton> T *buttonOf(QWidget *root, const QString &caption)
{
    for (T *b : root->findChildren<T *>())
        if (b->text() == caption || b->accessibleName() == caption || b->toolTip() == caption)
            return b;
    return nullptr;
}

} // namespace dorvane::testing
