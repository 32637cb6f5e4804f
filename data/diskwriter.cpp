/*
 * Passes positioned table writes straight on to the platform layer.
 */
#include "data/table.h"

#include "data/platform.h"

namespace dorvane {

QString DiskWriter::write(QFile &file, qint64 offset, QByteArrayView bytes)
{
    return Platform::writeAt(file, offset, bytes);
}

} // namespace dorvane
