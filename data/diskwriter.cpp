#include "data/table.h"

#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

namespace dorvane {

QString DiskWriter::write(QFile &file, qint64 offset, QByteArrayView bytes)
{
    const char *data = bytes.data();
    qint64 length = bytes.size();
#ifdef Q_OS_UNIX
    // One system call per write: positioned writes on the open descriptor.
    const int fd = file.handle();
    while (length > 0) {
        const ssize_t n = ::pwrite(fd, data, size_t(length), off_t(offset));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int err = errno;
            return err == ENOSPC || err == EFBIG || err == EDQUOT ? u"磁碟已滿"_s
                   : err == EACCES || err == EPERM || err == EROFS
                       ? u"沒有寫入的權限"_s
                       : QString::fromLocal8Bit(std::strerror(err));
        }
        data += n;
        length -= n;
        offset += n;
    }
    return {};
#else
    if (!file.seek(offset) || file.write(data, length) != length)
        return file.error() == QFileDevice::PermissionsError ? u"沒有寫入的權限"_s
                                                             : u"磁碟已滿或無法寫入"_s;
    return {};
#endif
}

} // namespace dorvane
