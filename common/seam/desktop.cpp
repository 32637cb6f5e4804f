/*
 * Helpers that jobs share over any desktop: they pass failures and table warnings on as messages,
 * and format counts.
 */
#include "common/seam/desktop.h"

#include "data/database.h"
#include "data/error.h"
#include "data/table.h"

namespace dorvane {

std::unique_ptr<Table> openOutsideTable(Desktop &desktop, const QString &path)
{
    std::unique_ptr<Table> table = Database::openFile(path);
    if (!table->truncationNote().isEmpty())
        desktop.message(table->truncationNote(), MsgIcon::Warning);
    return table;
}

int Desktop::choose(const QString &, const QStringList &, MsgIcon, const QString &)
{
    return -1;
}

QString rjust(long long count, int columns)
{
    // A count wider than the columns is kept whole: rjust(12345, 3) gives 12345, not a cut number.
    return QString::number(count).rightJustified(columns, QLatin1Char(' '));
}

bool guarded(Desktop &desktop, const std::function<void()> &job)
{
    try {
        job();
        return true;
    } catch (const Error &e) {
        desktop.error(e.message());
    } catch (const std::exception &e) {
        // what() returns plain chars, read here in the system's 8-bit encoding.
        desktop.error(QStringLiteral("發生未預期的錯誤：") + QString::fromLocal8Bit(e.what()));
    }
    return false;
}

} // namespace dorvane
