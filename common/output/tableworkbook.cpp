// The "MS-EXCEL" exports: a table's visible rows as a plain workbook, held or streamed.

#include "common/output/workbook.h"

#include "data/rocdate.h"
#include "data/table.h"

#include <algorithm>
#include <vector>

using namespace Qt::StringLiterals;

namespace dorvane {

namespace {

// Field names in row 1, then the rows; a workbook that streams sends each row as the next is
// written.
void fillFromTable(Workbook &wb, const Table &table)
{
    const QList<FieldDef> &fields = table.fields();
    std::vector<FieldRef> refs;
    refs.reserve(size_t(fields.size()));
    for (int f = 0; f < fields.size(); ++f) {
        const FieldDef &def = fields.at(f);
        refs.push_back(table.ref(f));
        wb.setText(1, f + 1, def.name);
        // Wide enough for the field's longest value, so that a name is not hidden under the
        // next column; from the field's width, which costs nothing on a long table.
        const int valueBytes = def.type == 'D' ? 9 : def.type == 'L' ? 1 : def.width;
        const int bytes = std::max(valueBytes, int(def.name.size()));
        wb.setColumnWidth(f + 1, std::min(255.0, Workbook::widthForBytes(bytes, wb.fontSize())));
    }
    int row = 1;
    for (int recno : table.select()) {
        ++row;
        const Row r = table.rowAt(recno);
        for (int f = 0; f < fields.size(); ++f) {
            const FieldRef &ref = refs[size_t(f)];
            switch (fields.at(f).type) {
            case 'N':
                if (!r.isBlank(ref))
                    wb.setNumber(row, f + 1, r.num(ref));
                break;
            case 'D': {
                const QString text = RocDate::format(r.date(ref));
                if (!text.isEmpty())
                    wb.setText(row, f + 1, text);
                break;
            }
            case 'L':
                if (!r.isBlank(ref))
                    wb.setText(row, f + 1, r.logical(ref) ? u"T"_s : u"F"_s);
                break;
            default: {
                const QString text = r.str(ref);
                if (!text.isEmpty())
                    wb.setText(row, f + 1, text);
            }
            }
        }
    }
}

} // namespace

Workbook tableToWorkbook(const Table &table)
{
    Workbook wb;
    wb.setOutputName(table.name());
    fillFromTable(wb, table);
    return wb;
}

void saveTableWorkbook(const Table &table, const QString &path)
{
    Workbook wb;
    wb.setOutputName(table.name());
    wb.streamTo(path);
    fillFromTable(wb, table);
    wb.finish();
}

} // namespace dorvane
