/*
 * Presents a query's result to a table view and lays the user's pending changes over it without
 * touching the row store. Query's signals drive the structure: aboutToChange and changed frame a
 * model reset, rowsArrived appends rows, and storeReplaced swaps the data in place. data() reads
 * cells with something pending from RowEdits and the rest from the store. m_edits is created by
 * the first change and dropped with each new result. While it exists it also decides the row
 * count, so whatever adds or removes rows in it must happen between the matching begin and end
 * calls.
 */
#include "QueryModel.h"

#include "Query.h"
#include "RowStore.h"

#include <QColor>
#include <QFont>

#include <climits>

namespace {

// A view never holds more rows than an int counts.
int clampRows(qint64 rows)
{
    // 3,000,000,000 rows become 2,147,483,646, one short of the largest int, so a row count plus
    // one still fits.
    return int(std::min<qint64>(rows, INT_MAX - 1));
}

// The first characters of a UTF-8 value, cut at a character boundary.
QString shownText(QByteArrayView bytes, int maxChars)
{
    // A UTF-8 character takes at most 4 bytes, so for 1000 characters no more than 4000 bytes are
    // converted, however large the value is.
    qsizetype length = std::min<qsizetype>(bytes.size(), qsizetype(maxChars) * 4);
    if (length < bytes.size()) {
        // A byte of the form 10xxxxxx continues a character. If the cut falls between the bytes C3
        // and A9 of "é", the byte at the cut is A9, so the cut moves back one and leaves the whole
        // character out.
        while (length > 0 && (static_cast<unsigned char>(bytes[length]) & 0xC0) == 0x80)
            --length;
    }
    QString text = QString::fromUtf8(bytes.first(length));
    // Shorter characters leave more than was asked for: 4000 bytes of ASCII give 4000 characters,
    // cut here to 1000.
    if (text.size() > maxChars)
        text.truncate(maxChars);
    // One line per row, as a grid shows it.
    for (QChar &c : text) {
        if (c == u'\n' || c == u'\r' || c == u'\t')
            c = u' ';
    }
    return text;
}

// How pending changes are drawn.
const QColor kCambiada(255, 239, 160);
const QColor kNueva(208, 240, 208);
const QColor kConflicto(255, 196, 196);

} // namespace

QueryModel::QueryModel(Query *query, QObject *parent)
    : QAbstractTableModel(parent), m_query(query)
{
    connect(query, &Query::aboutToChange, this, [this] { beginResetModel(); });
    connect(query, &Query::changed, this, [this] {
        // Read before the changes are dropped, so editsChanged() goes out only if there were some,
        // and only after the reset has ended.
        const bool hadEdits = hasEdits();
        m_edits.reset();
        m_editable = false;
        m_whyNot.clear();
        m_rows = clampRows(m_query->rowCount());
        // Hidden fields come last, so counting the visible ones leaves them out without
        // renumbering any column.
        m_columns = m_query->active() ? m_query->visibleFieldCount() : 0;
        endResetModel();
        if (hadEdits)
            emit editsChanged();
        emit editableChanged();
    });
    // The rows after the program changed some: the view keeps its place, the changes go.
    connect(query, &Query::storeReplaced, this, [this] {
        // This count still includes added rows. With 100 rows read and 2 added it is 102, and a
        // new store of 101 rows then removes row 101 alone.
        const int antes = rowCount();
        const int despues = clampRows(m_query->rowCount());
        if (despues < antes)
            beginRemoveRows({}, despues, antes - 1);
        else if (despues > antes)
            beginInsertRows({}, antes, despues - 1);
        // The edits and m_rows both feed rowCount(), so both change between the begin and end
        // calls, as Qt's models require.
        m_edits.reset();
        m_rows = despues;
        if (despues < antes)
            endRemoveRows();
        else if (despues > antes)
            endInsertRows();
        // Rows that kept their place may hold other values now, and a header that showed an
        // asterisk may need a number.
        if (m_rows > 0 && m_columns > 0)
            emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
        emit headerDataChanged(Qt::Vertical, 0, std::max(0, m_rows - 1));
        emit editsChanged();
    });
    connect(query, &Query::rowsArrived, this, [this](qint64, qint64 last) {
        // The signal gives the last index, so the count is one more. Once the clamp is reached the
        // count stops growing and further rows are not shown.
        const int end = clampRows(last + 1);
        if (end <= m_rows)
            return;
        // No edits exist at this point, since setEditable() refuses a running query and a new
        // result drops them; m_rows alone is the row count.
        beginInsertRows({}, m_rows, end - 1);
        m_rows = end;
        endInsertRows();
    });
}

QueryModel::~QueryModel() = default;

int QueryModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    // Added rows are known to the edits alone and are numbered after the stored ones.
    return m_edits ? clampRows(m_edits->rowCount()) : m_rows;
}

int QueryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_columns;
}

QVariant QueryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= m_columns)
        return {};
    if (role == Qt::TextAlignmentRole) {
        // Numbers line up by their units, as a grid of numbers always has.
        const FieldKind kind = m_query->field(index.column()).kind;
        const bool numero = kind == FieldKind::Integer || kind == FieldKind::Decimal || kind == FieldKind::Real;
        return QVariant::fromValue(Qt::Alignment((numero ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter));
    }
    const int row = index.row();
    const int column = index.column();
    if (m_edits && (role == Qt::BackgroundRole || role == Qt::FontRole || role == Qt::ToolTipRole)) {
        if (role == Qt::FontRole) {
            if (!m_edits->deleted(row))
                return {};
            QFont tachada;
            tachada.setStrikeOut(true);
            return tachada;
        }
        if (role == Qt::ToolTipRole) {
            if (m_edits->goneFromServer(row))
                return QStringLiteral("Esta fila ya no está en el servidor");
            if (m_edits->inConflict(row) && m_edits->changed(row, column)) {
                const RowEdits::Value servidor = m_edits->original(row, column);
                return QStringLiteral("En el servidor: %1")
                    .arg(servidor ? shownText(*servidor, kMaxShownChars) : QStringLiteral("NULL"));
            }
            return {};
        }
        // The order sets the precedence. An added row has one colour throughout, a conflict
        // colours the cells the user changed, or the whole row when it is gone from the server,
        // and an ordinary change comes last.
        if (m_edits->added(row))
            return kNueva;
        if (m_edits->inConflict(row) && (m_edits->changed(row, column) || m_edits->goneFromServer(row)))
            return kConflicto;
        if (m_edits->changed(row, column))
            return kCambiada;
        return {};
    }
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != Qt::ForegroundRole && role != kNullRole)
        return {};
    // A row in conflict is read from the edits even in untouched cells, because they hold the
    // server's newer values while the store still has the old ones.
    if (m_edits && (m_edits->added(row) || m_edits->changed(row, column) || m_edits->inConflict(row)
                    || m_edits->deleted(row))) {
        // A cell of an added row nobody typed gets the column's default on the server.
        const bool porDefecto = m_edits->added(row) && !m_edits->changed(row, column);
        const RowEdits::Value v = m_edits->value(row, column);
        // A cell that will take its default is not reported as NULL, although it has no value
        // either.
        if (role == kNullRole)
            return !v && !porDefecto;
        if (role == Qt::ForegroundRole)
            return !v || porDefecto || m_edits->deleted(row) ? QVariant(QColor(Qt::gray)) : QVariant();
        if (porDefecto)
            return role == Qt::DisplayRole ? QStringLiteral("(por defecto)") : QString();
        // The edit role gives an invalid QVariant, which setData() takes back as NULL; an empty
        // text stays a value.
        if (!v)
            return role == Qt::DisplayRole ? QStringLiteral("NULL") : QVariant();
        return role == Qt::DisplayRole ? shownText(*v, kMaxShownChars) : QString::fromUtf8(*v);
    }
    const auto store = m_query->store();
    if (!store || row >= m_rows)
        return {};
    const RowStore::Cell cell = store->cell(row, column);
    if (role == kNullRole)
        return cell.null;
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
    // A row added in the grid has no number on the server yet.
    if (m_edits && m_edits->added(section))
        return QStringLiteral("*");
    return section + 1;
}

Qt::ItemFlags QueryModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // A field without a base column has nowhere to write a change to, so it stays read-only even
    // in an editable result.
    if (m_editable && index.isValid() && !(m_edits && m_edits->deleted(index.row()))
        && !m_query->field(index.column()).baseColumn.isEmpty())
        f |= Qt::ItemIsEditable;
    return f;
}

// Built on first use over all fields, hidden ones included, so its column numbers are those of the
// store.
RowEdits &QueryModel::editsToChange()
{
    if (!m_edits)
        m_edits = std::make_unique<RowEdits>(m_query->store(), m_query->fieldCount());
    return *m_edits;
}

// Repaints the whole row and its header, because a deletion or a conflict alters more cells than
// the one touched.
void QueryModel::rowChanged(int row)
{
    emit dataChanged(index(row, 0), index(row, std::max(0, m_columns - 1)));
    emit headerDataChanged(Qt::Vertical, row, row);
}

bool QueryModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The flags also turn away invalid indexes, deleted rows and fields without a base column.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    // Left unset, this means NULL; an empty string gives a value of zero bytes instead.
    RowEdits::Value v;
    if (!value.isNull())
        v = value.toString().toUtf8();
    // RowEdits refuses a value equal to the current one, so retyping the same text sends no
    // signals.
    if (!editsToChange().setValue(index.row(), index.column(), v))
        return false;
    rowChanged(index.row());
    emit editsChanged();
    return true;
}

// The edits object stays after its last change is undone, so its existence alone does not mean
// something is pending.
bool QueryModel::hasEdits() const
{
    return m_edits && !m_edits->empty();
}

// A request to allow changes is turned down while no result is open or its rows are still
// arriving, so it has to come after the query has ended. In that case whyNot is kept as given,
// which may be empty.
void QueryModel::setEditable(bool editable, const QString &whyNot)
{
    m_editable = editable && m_query->active() && !m_query->running();
    m_whyNot = m_editable ? QString() : whyNot;
    emit editableChanged();
}

void QueryModel::setDeleted(const QList<int> &rows, bool deleted)
{
    if (!m_editable)
        return;
    QList<int> orden = rows;
    // Added rows go from the last, so the rows before them keep their numbers.
    std::sort(orden.begin(), orden.end(), std::greater<>());
    bool algo = false;
    for (int row : orden) {
        RowEdits &edits = editsToChange();
        // The count is asked again on each pass because dropping an added row lowers it.
        if (row < 0 || row >= edits.rowCount())
            continue;
        // An added row disappears at once and needs the remove calls; a stored row is only marked
        // and keeps its place. Unmarking does not apply to added rows.
        if (edits.added(row)) {
            if (!deleted)
                continue;
            beginRemoveRows({}, row, row);
            edits.setDeleted(row, true);
            endRemoveRows();
            algo = true;
        } else if (edits.setDeleted(row, deleted)) {
            rowChanged(row);
            algo = true;
        }
    }
    if (algo)
        emit editsChanged();
}

int QueryModel::addRow()
{
    if (!m_editable)
        return -1;
    RowEdits &edits = editsToChange();
    // The count before the insertion is the new row's index, and the view must hear of it before
    // the edits grow.
    const int row = clampRows(edits.rowCount());
    beginInsertRows({}, row, row);
    edits.addRow();
    endInsertRows();
    emit editsChanged();
    return row;
}

void QueryModel::discardEdits()
{
    if (!m_edits)
        return;
    // Added rows go; the rest is drawn again as read, where the view stands.
    if (m_edits->rowCount() > m_rows) {
        // With 100 rows read and 2 added, rows 100 and 101 go. Resetting the edits between the two
        // calls brings rowCount() back to m_rows.
        beginRemoveRows({}, m_rows, clampRows(m_edits->rowCount()) - 1);
        m_edits.reset();
        endRemoveRows();
    } else {
        m_edits.reset();
    }
    if (m_columns > 0 && m_rows > 0)
        emit dataChanged(index(0, 0), index(m_rows - 1, m_columns - 1));
    emit headerDataChanged(Qt::Vertical, 0, std::max(0, m_rows - 1));
    emit editsChanged();
}

void QueryModel::setConflict(qint64 row, const std::optional<std::vector<RowEdits::Value>> &serverValues)
{
    if (!m_edits)
        return;
    m_edits->setConflict(row, serverValues);
    // The whole row is repainted, as cells the user never touched may now show newer server
    // values.
    rowChanged(int(row));
    emit editsChanged();
}

bool QueryModel::isMemoColumn(int column) const
{
    // The range is checked first because Query::field() indexes without a check of its own.
    return column >= 0 && column < m_columns && m_query->field(column).memo;
}
