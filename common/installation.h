#pragma once

#include <QString>

namespace dorvane {

// The templates and layouts this program carries and copies into an application folder,
// found from the running program's own place, so a moved or installed program finds them as
// the build does: <prefix>/share/dorvane/templates beside <prefix>/bin when installed (the
// .deb puts them under /usr), else <build>/templates beside <build>/bin. Where neither is
// there, the installed place (for the message that says they are missing). Qt Core only, so
// the tools build it in as well. A QCoreApplication must exist.
QString programTemplatesDir();

} // namespace dorvane
