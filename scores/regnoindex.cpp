/*
 * Turns admission numbers into the byte keys studata1 holds and finds records by them, either
 * through a hash built once or by a single key lookup. Both ways compare whole keys and answer 0
 * when nothing matches.
 */
#include "scores/regnoindex.h"

#include "data/big5.h"
#include "data/table.h"

using namespace Qt::StringLiterals;

namespace dorvane::scores {

QByteArray regnoKey(const QString &text, int width)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !Big5::canEncode(trimmed))
        return {};
    QByteArray key = Big5::encode(trimmed);
    // The width counts Big5 bytes: 1010001 gets one blank to reach 8. A longer key is returned
    // uncut, which findRegno detects by its size.
    if (key.size() < width)
        key.append(QByteArray(width - key.size(), ' '));
    return key;
}

RegnoIndex::RegnoIndex(const Table &studata1)
{
    const FieldRef regno = studata1.ref(u"regno");
    const QList<int> rows = studata1.keyRange(u"regno"_s, {}, {});
    m_recnos.reserve(rows.size());
    for (int recno : rows) {
        const QByteArray key = studata1.rowAt(recno).bytes(regno).toByteArray();
        // The rows come in regno order, so keeping the first entry of a duplicate number gives the
        // same record as findRegno.
        if (!m_recnos.contains(key))
            m_recnos.insert(key, recno);
    }
}

int RegnoIndex::find(const QByteArray &key) const
{
    if (key.isEmpty())
        return 0;
    return m_recnos.value(key, 0);
}

int findRegno(const Table &studata1, const QString &regno)
{
    const int width = studata1.field(u"regno").width;
    const QByteArray key = regnoKey(regno, width);
    if (key.size() != width)
        return 0;
    // A key of the field's whole width compares whole: the range holds that number only.
    const QList<int> rows = studata1.keyRange(u"regno"_s, key, key);
    return rows.isEmpty() ? 0 : rows.first();
}

} // namespace dorvane::scores
