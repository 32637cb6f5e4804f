#pragma once

#include <QString>

namespace dorvane {

// The screen face (Noto Sans CJK TC) and the printed face (AR PL UMing TW, a Ming face whose
// PDF text extracts exactly). When one is not installed, any family that writes Traditional
// Chinese stands in, and failing that the application's default family: nothing refuses to
// draw for want of a font.
QString screenFontFamily();
QString printFontFamily();

// A layout's family alias ("print", "screen") or a family name as written.
QString resolveFontFamily(const QString &aliasOrFamily);

} // namespace dorvane
