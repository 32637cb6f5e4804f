#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

class QPushButton;
class QTreeWidget;

namespace dorvane {
struct AppContext;
class Table;

// The two-column picking list of a code table (code and name in code order) that the pickers
// of schools and departments share. The list's current item is the table's current row, so
// the caller finds the chosen row there afterwards. Enter or "確定" accepts, Esc or the close
// box gives an empty result.
class CodePicker : public QDialog
{
    Q_OBJECT
public:
    // resultOf makes the result from the table's current row.
    CodePicker(AppContext &ctx, const QString &alias, const QString &tag, const QString &codeField,
               const QString &nameField, const QString &caption,
               std::function<QString(const Table &)> resultOf);
    ~CodePicker() override;

    QTreeWidget *list;
    QPushButton *okButton; // "確定(&Y)"

    // Empty unless the dialog was accepted on a row.
    QString chosen() const { return m_result; }

    void accept() override;

private:
    std::shared_ptr<Table> m_table;
    QString m_orderBefore;
    std::function<QString(const Table &)> m_resultOf;
    QString m_result;
};

} // namespace dorvane
