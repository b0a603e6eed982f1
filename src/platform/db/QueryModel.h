#pragma once

#include <QAbstractTableModel>

class Query;

// The grid's view of a query: columns follow the current result, rows appear as the
// worker reads them, and a cell becomes text only when it is shown, converting no
// more of its bytes than it shows. It never throws.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(Query *query, QObject *parent = nullptr);

    Query *query() const { return m_query; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the start of the value on one line; EditRole: the whole value.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    bool isMemoColumn(int column) const;

    static constexpr int kMaxShownChars = 1000;

private:
    Query *m_query;
    int m_rows = 0;
    int m_columns = 0;
};
