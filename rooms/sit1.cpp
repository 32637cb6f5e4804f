/*
 * Runs the practical-test seat screen as a local object that ends with exec.
 */
#include "rooms/sit1.h"

#include "common/context.h"
#include "common/seam/desktop.h"

namespace dorvane::rooms {

void opensit1(AppContext &ctx)
{
    guarded(ctx.desktop, [&ctx] {
        sit1 screen(ctx, ctx.parent);
        screen.exec();
    });
}

} // namespace dorvane::rooms
