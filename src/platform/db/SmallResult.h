#pragma once

#include "RowStore.h"
#include "Session.h"

#include <memory>

// Keeps the first result of a session's own short look-ups (a session id, what
// protects the link) for reading on the same thread.
class SmallResult : public ResultSink
{
public:
    RowStore &begin(const QVector<Field> &fields, qint64) override
    {
        m_fields = fields;
        m_rows = std::make_unique<RowStore>(int(fields.size()));
        return *m_rows;
    }
    void rowsAdded() override {}

    qint64 rowCount()
    {
        if (!m_rows)
            return 0;
        m_rows->publish();
        return m_rows->rowCount();
    }
    // The result's column of that name (any case), or -1.
    int column(QStringView name) const
    {
        for (int i = 0; i < m_fields.size(); ++i) {
            if (name.compare(m_fields[i].name, Qt::CaseInsensitive) == 0)
                return i;
        }
        return -1;
    }
    bool isNull(qint64 row, int column)
    {
        return row >= rowCount() || column < 0 || column >= m_rows->columnCount() || m_rows->cell(row, column).null;
    }
    // Empty for a NULL, or a cell out of range.
    QString text(qint64 row, int column)
    {
        if (row >= rowCount() || column < 0 || column >= m_rows->columnCount())
            return {};
        return QString::fromUtf8(m_rows->cell(row, column).bytes.toByteArray());
    }

    QByteArray bytes(qint64 row, int column)
    {
        if (row >= rowCount() || column < 0 || column >= m_rows->columnCount())
            return {};
        return m_rows->cell(row, column).bytes.toByteArray();
    }

private:
    QVector<Field> m_fields;
    std::unique_ptr<RowStore> m_rows;
};
