#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

class Connection;

struct Field
{
    QString name;
    bool memo = false; // long text, shown in the memo viewer
};

// A statement over one connection. open() runs the SQL and makes the first result
// that has columns current; a statement without any leaves the query closed with
// its affected-row count kept. Rows are fetched on demand and read as text.
class Query : public QObject
{
    Q_OBJECT
public:
    explicit Query(Connection *connection, QObject *parent = nullptr);
    ~Query() override;

    QStringList sql;
    QString sqlText() const { return sql.join(QStringLiteral("\r\n")); }

    void open();
    void execSql();
    void close();

    bool active() const { return m_active; }
    qint64 rowsAffected() const { return m_rowsAffected; }
    virtual qint64 recordCount() = 0;

    int fieldCount() const { return int(m_fields.size()); }
    const Field &field(int column) const { return m_fields[column]; }
    int fieldIndex(const QString &name) const;

    // Rows fetched so far, in result order; fetchMore adds up to max rows and
    // returns how many it added.
    qint64 rowsFetched() const { return m_rowsFetched; }
    bool canFetchMore() const { return m_active && !m_atEnd; }
    qint64 fetchMore(qint64 max);

    QString text(qint64 row, int column);

    // A cursor over the rows, for readers that walk a result once.
    bool eof();
    void next() { ++m_recNo; }
    QString fieldText(int column) { return text(m_recNo, column); }
    QString fieldText(const QString &name);

signals:
    void aboutToChange(); // before a result opens or closes
    void changed();       // after it

protected:
    // Runs the SQL. With keepResult, leaves the first result with columns current and
    // fills fields; otherwise reads and drops every result. Returns the affected rows.
    virtual qint64 run(const QString &sql, bool keepResult) = 0;
    virtual void releaseResult() = 0;
    // Fetches up to max further rows; returns how many, 0 at the end.
    virtual qint64 fetchRows(qint64 max) = 0;
    // Null-ness and bytes of a fetched cell.
    virtual bool cellIsNull(qint64 row, int column) = 0;
    virtual QString cellText(qint64 row, int column) = 0;

    void setRowsAffected(qint64 rows) { m_rowsAffected = rows; }

    QVector<Field> m_fields;
    Connection *m_connection;

private:
    bool m_active = false;
    bool m_atEnd = true;
    qint64 m_rowsAffected = 0;
    qint64 m_rowsFetched = 0;
    qint64 m_recNo = 0;
};
