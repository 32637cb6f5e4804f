#pragma once

// What the units of the report writer share: report.cpp lays rows out, calibration.cpp moves
// and scales the result. Nothing outside common/output/ includes it.

#include "common/output/report.h"

namespace dorvane::reporting {

// Moves and scales every item of the pages by the installation's calibration.
void calibrate(PageModel &model, const Calibration &cal);

} // namespace dorvane::reporting
