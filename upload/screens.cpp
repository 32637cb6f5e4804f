/*
 * Ties the upload screen's id to the function that opens it modeless.
 */
#include "upload/screens.h"

#include "common/screens.h"
#include "upload/upload.h"

namespace dorvane {

void registerUploadScreens(ScreenRegistry &registry)
{
    registry.add(ScreenId::upload, [](AppContext &c) { upload::openupload(c); });
}

} // namespace dorvane
