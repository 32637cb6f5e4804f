// The "MS-EXCEL" exports: a table's visible rows as a plain workbook.

#include "common/output/workbook.h"

#include "data/rocdate.h"
#include "data/table.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace dorvane {

Workbook tableToWorkbook(const Table &table)
{
    Workbook wb;
    wb.setOutputName(table.name());
    const QList<FieldDef> &fields = table.fields();
    for (int f = 0; f < fields.size(); ++f) {
        const FieldDef &def = fields.at(f);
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
            const FieldDef &def = fields.at(f);
            switch (def.type) {
            case 'N':
                if (!r.isBlank(def.name))
                    wb.setNumber(row, f + 1, r.num(def.name));
                break;
            case 'D': {
                const QString text = RocDate::format(r.date(def.name));
                if (!text.isEmpty())
                    wb.setText(row, f + 1, text);
                break;
            }
            case 'L':
                if (!r.isBlank(def.name))
                    wb.setText(row, f + 1, r.logical(def.name) ? u"T"_s : u"F"_s);
                break;
            default: {
                const QString text = r.str(def.name);
                if (!text.isEmpty())
                    wb.setText(row, f + 1, text);
            }
            }
        }
    }
    return wb;
}

} // namespace dorvane
