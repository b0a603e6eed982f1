#pragma once

#include <QAbstractTableModel>
#include <QPointer>

class Query;

// The grid's view of a query: columns follow the current result, rows are fetched
// as the view asks for them, and a cell becomes text only when it is shown.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(Query *query, QObject *parent = nullptr);

    Query *query() const { return m_query; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    bool isMemoColumn(int column) const;

    static constexpr int kFetchBatch = 256;
    static constexpr int kMaxShownChars = 1000;

private:
    Query *m_query;
    int m_rows = 0;
};
