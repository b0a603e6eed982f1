#pragma once

#include "RowEdits.h"

#include <QAbstractTableModel>

#include <memory>

class Query;

// The grid's view of a query: columns follow the current result, rows appear as the
// worker reads them, and a cell becomes text only when it is shown, converting no
// more of its bytes than it shows. It never throws.
//
// A result the window declares editable takes changes here: they are kept apart
// (RowEdits), drawn as such (a tinted cell, a struck-out row, a marked new row) and
// never reach the server from here; the rows of the result stay as they were read.
class QueryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    explicit QueryModel(Query *query, QObject *parent = nullptr);
    ~QueryModel() override;

    Query *query() const { return m_query; }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    // DisplayRole: the start of the value on one line; EditRole: the whole value.
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    // EditRole: a QString is the new text, a null QVariant is NULL.
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;

    bool isMemoColumn(int column) const;

    // Whether the current result takes changes, and why not; false again with each result.
    void setEditable(bool editable, const QString &whyNot = QString());
    bool editable() const { return m_editable; }
    const QString &whyNotEditable() const { return m_whyNot; }
    // The changes not applied yet; null while there are none.
    const RowEdits *edits() const { return m_edits.get(); }
    bool hasEdits() const;
    // Rows of the store marked for deletion (true) or unmarked; added rows are dropped.
    void setDeleted(const QList<int> &rows, bool deleted);
    // A new row at the end; returns its row, or -1 when the result takes no changes.
    int addRow();
    void discardEdits();
    // After a conflict: what the server has now for a row (none: the row is gone).
    void setConflict(qint64 row, const std::optional<std::vector<RowEdits::Value>> &serverValues);

    static constexpr int kMaxShownChars = 1000;
    // The cell holds NULL (a bool), so an editor can keep NULL apart from an empty text.
    static constexpr int kNullRole = Qt::UserRole + 1;

signals:
    // The changes not applied yet changed.
    void editsChanged();
    // Whether the result takes changes, or why not, changed.
    void editableChanged();

private:
    RowEdits &editsToChange();
    void rowChanged(int row);

    Query *m_query;
    int m_rows = 0;
    int m_columns = 0;
    bool m_editable = false;
    QString m_whyNot;
    std::unique_ptr<RowEdits> m_edits;
};
