#include "common/context.h"
#include "upload/upload.h"

namespace dorvane {

void registerUploadScreens(ScreenTable &table)
{
    table.add(32, [](AppContext &c) { upload::openupload(c); });
}

} // namespace dorvane
