#include "QueryModel.h"

#include "Query.h"
#include "RowStore.h"

#include <QColor>

#include <climits>

namespace {

// A view never holds more rows than an int counts.
int clampRows(qint64 rows)
{
    return int(std::min<qint64>(rows, INT_MAX - 1));
}

// The first characters of a UTF-8 value, cut at a character boundary.
QString shownText(QByteArrayView bytes, int maxChars)
{
    qsizetype length = std::min<qsizetype>(bytes.size(), qsizetype(maxChars) * 4);
    if (length < bytes.size()) {
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    QString text = QString::fromUtf8(bytes.first(length));
    if (text.size() > maxChars)
        text.truncate(maxChars);
    // One line per row, as a grid shows it.
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return text;
}

} // namespace

QueryModel::QueryModel(Query *query, QObject *parent)
    : QAbstractTableModel(parent), m_query(query)
{
    connect(query, &Query::aboutToChange, this, [this] { beginResetModel(); });
    connect(query, &Query::changed, this, [this] {
        m_rows = clampRows(m_query->rowCount());
        m_columns = m_query->active() ? m_query->fieldCount() : 0;
        endResetModel();
    });
    connect(query, &Query::rowsArrived, this, [this](qint64, qint64 last) {
        const int end = clampRows(last + 1);
        if (end <= m_rows)
            return;
        beginInsertRows({}, m_rows, end - 1);
        m_rows = end;
        endInsertRows();
    });
}

int QueryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows || index.column() >= m_columns)
        return {};
    if (role == Qt::TextAlignmentRole) {
        // Numbers line up by their units, as a grid of numbers always has.
        const FieldKind kind = m_query->field(index.column()).kind;
        const bool numero = kind == FieldKind::Integer || kind == FieldKind::Decimal || kind == FieldKind::Real;
        return QVariant::fromValue(Qt::Alignment((numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ForegroundRole)
        return {};
    const auto store = m_query->store();
    if (!store)
        return {};
    const RowStore::Cell cell = store->cell(index.row(), index.column());
    // NULL is told apart from an empty text by a faint NULL; its value is still empty.
    if (role == Qt::ForegroundRole)
        return cell.null ? QVariant(QColor(Qt::gray)) : QVariant();
    if (cell.null)
        return role == Qt::DisplayRole ? QStringLiteral("NULL") : QString();
    if (role == Qt::DisplayRole)
        return shownText(cell.bytes, kMaxShownChars);
    return QString::fromUtf8(cell.bytes);
}

QVariant QueryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < m_columns ? m_query->field(section).name : QVariant();
    return section + 1;
}

bool QueryModel::isMemoColumn(int column) const
{
    return column >= 0 && column < m_columns && m_query->field(column).memo;
}
