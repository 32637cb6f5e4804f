/*
 * Searches an accessibility tree depth-first, testing each element before its children, and
 * returns the first exact name match.
 */
#include "tests/support/accessible.h"

#include <QAccessible>

namespace dorvane::testing {

QAccessibleInterface *findAccessible(QAccessibleInterface *root, const QString &name, int depth)
{
    // Elements over 12 levels below the root are skipped.
    if (!root || depth > 12)
        return nullptr;
    if (root->text(QAccessible::Name) == name)
        return root;
    for (int i = 0; i < root->childCount(); ++i) {
        if (QAccessibleInterface *hit = findAccessible(root->child(i), name, depth + 1))
            return hit;
    }
    return nullptr;
}

} // namespace dorvane::testing
