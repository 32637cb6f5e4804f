#pragma once

#include <QFileDevice>
#include <QString>

// Why a file could not be written, in the user's words. The system's and Qt's own texts are
// English; every message of the program says it in Chinese, and says it the same way.
namespace dorvane::FileErrors {

// A failed write of the file at path: "沒有寫入的權限", "磁碟已滿", "資料夾不存在" (the folder it
// was to go into is missing), "無法建立檔案", "無法以新檔取代舊檔", otherwise "磁碟已滿或無法寫入".
QString writeReason(QFileDevice::FileError error, const QString &path);

// A system error number (errno): "沒有寫入的權限", "磁碟是唯讀的", "磁碟已滿", "已有同名的資料夾",
// "資料夾不存在"; the system's own text for any other.
QString systemReason(int err);

} // namespace dorvane::FileErrors
