/*
 * Maps Qt's file errors and errno values to short Chinese reasons, with a general text or the
 * system's own for the rest.
 */
#include "data/fileerrors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

using namespace Qt::StringLiterals;

namespace dorvane::FileErrors {

QString writeReason(QFileDevice::FileError error, const QString &path)
{
    switch (error) {
    case QFileDevice::PermissionsError:
        return u"沒有寫入的權限"_s;
    case QFileDevice::ResourceError:
        return u"磁碟已滿"_s;
    case QFileDevice::OpenError:
        // Qt gives one code for both cases, so the folder is looked up to tell them apart.
        return QFileInfo(path).absoluteDir().exists() ? u"無法建立檔案"_s : u"資料夾不存在"_s;
    case QFileDevice::RenameError:
        return u"無法以新檔取代舊檔"_s;
    default:
        return u"磁碟已滿或無法寫入"_s;
    }
}

QString systemReason(int err)
{
    switch (err) {
    case EACCES:
    case EPERM:
        return u"沒有寫入的權限"_s;
    case EROFS:
        return u"磁碟是唯讀的"_s;
    case ENOSPC:
    // A file over the size limit is reported like a full disk.
    case EFBIG:
#ifdef EDQUOT
    case EDQUOT:
#endif
        return u"磁碟已滿"_s;
    case EISDIR:
        return u"已有同名的資料夾"_s;
    case ENOENT:
        return u"資料夾不存在"_s;
    default:
        return QString::fromLocal8Bit(std::strerror(err));
    }
}

} // namespace dorvane::FileErrors
