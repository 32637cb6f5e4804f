#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QList>

namespace dorvane {
class Table;
}

namespace dorvane::rooms {

// The view clastu: the candidates of one range of admission numbers, in admission-number order,
// with the written-test room and seat each holds now. The room screen runs it again for every
// range it shows the count of.
class clastu : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit clastu(Table &studata1, QObject *parent = nullptr);

    // Runs the view for the range (bounds as claord stores them, both included).
    void query(const QByteArray &first, const QByteArray &last);
    void clear();

    int recnoAt(int row) const; // 0 outside the rows

    // "1001-05": the room code and the seat, or empty for a candidate not seated.
    static QString roomAndSeat(const QString &room, int seat);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

private:
    Table &m_table;
    QList<int> m_recnos;
};

} // namespace dorvane::rooms
