#include "QueryModel.h"

#include "Query.h"

QueryModel::QueryModel(Query *query, QObject *parent)
    : QAbstractTableModel(parent), m_query(query)
{
    connect(query, &Query::aboutToChange, this, [this] { beginResetModel(); });
    connect(query, &Query::changed, this, [this] {
        m_rows = int(m_query->rowsFetched());
        endResetModel();
    });
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query->active() ? 0 : m_query->fieldCount();
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows)
        return {};
    if (role == Qt::DisplayRole) {
        // A cell shows the start of a long value; the memo viewer shows it whole.
        QString text = m_query->text(index.row(), index.column());
        if (text.size() > kMaxShownChars)
            text.truncate(kMaxShownChars);
        // One line per row, as a grid shows it.
        for (QChar &c : text) {
            if (c == u'\n' || c == u'\r' || c == u'\t')
                c = u' ';
        }
        return text;
    }
    if (role == Qt::EditRole)
        return m_query->text(index.row(), index.column());
    return {};
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < columnCount() ? m_query->field(section).name : QVariant();
    return section + 1;
}

bool QueryModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_query->canFetchMore();
}

void QueryModel::fetchMore(const QModelIndex &parent)
{
    if (parent.isValid())
        return;
    const qint64 before = m_query->rowsFetched();
    const qint64 added = m_query->fetchMore(kFetchBatch);
    if (added <= 0)
        return;
    beginInsertRows({}, int(before), int(before + added - 1));
    m_rows = int(m_query->rowsFetched());
    endInsertRows();
}

bool QueryModel::isMemoColumn(int column) const
{
    return m_query->active() && column >= 0 && column < m_query->fieldCount()
           && m_query->field(column).memo;
}
