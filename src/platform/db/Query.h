#pragma once

#include "Session.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <optional>

class Connection;
class RowStore;

// A statement over one connection, run on the connection's worker. open() runs the
// SQL and makes the first result that has columns current, its rows streaming into
// a row store that the window reads as they arrive; a statement without such a
// result leaves the query closed with its affected-row count kept. execSql() runs
// it and drops any rows. Both return at once: the signals tell what happened.
class Query : public QObject
{
    Q_OBJECT
public:
    explicit Query(Connection *connection, QObject *parent = nullptr);
    ~Query() override;

    QStringList sql;
    QString sqlText() const { return sql.join(QStringLiteral("\r\n")); }

    // Where the rows come from when the program asks the server for more than the
    // statement says (Oracle's ROWID): the text sent in place of sql, the table, the
    // base column of each field in order (none: the fields' own names), and how many
    // fields at the end are the program's own; or why the rows cannot be told apart.
    // Set with sql, by whoever sets it.
    struct Origin
    {
        QString sent;
        QString whyNot;
        QString schema;
        QString table;
        QStringList columns;
        int hiddenTail = 0;
    };
    std::optional<Origin> origin;

    void open();
    void execSql();
    // Lets go of the result; a statement still running is cancelled.
    void close();

    Connection *connection() const { return m_connection; }
    // A result is current (its rows may still be arriving).
    bool active() const { return m_active; }
    // The statement runs, or the rows of its result are still being read.
    bool running() const { return m_state == State::Running || m_state == State::Filling; }
    bool filling() const { return m_state == State::Filling; }
    qint64 rowsAffected() const { return m_rowsAffected; }
    // The record count as the kind's data layer reports it.
    virtual qint64 recordCount() const = 0;

    int fieldCount() const { return int(m_fields.size()); }
    // The fields the grid shows: all but those the program read for itself, which come last.
    int visibleFieldCount() const;
    const Field &field(int column) const { return m_fields[column]; }
    int fieldIndex(const QString &name) const;

    // Rows read so far that the window knows of.
    qint64 rowCount() const { return m_rows; }
    std::shared_ptr<const RowStore> store() const { return m_store; }
    // The whole value as text; empty for NULL.
    QString text(qint64 row, int column) const;
    // The rows as the server has them after the program changed some: the same fields,
    // every row read, in place of what was read before.
    void replaceStore(std::shared_ptr<RowStore> store);
    // What the last failure was, with its code and category.
    const DbError &error() const { return m_error; }

signals:
    void aboutToChange(); // before a result opens or closes
    void changed();       // after it
    void rowsArrived(qint64 first, qint64 last);
    // replaceStore() put the rows as the server has them now in place of those read.
    void storeReplaced();
    // The statement in sql was handed to the connection.
    void started();
    // The statement ran: its result, if it has one, is current and its rows follow.
    void executed();
    // Nothing more arrives: every row is read, or the statement without rows ran.
    void finished();
    // A failure of the statement or of reading its rows; rows read before it stay.
    void failed(const QString &message);
    // Stopped at the user's request; rows read before it stay.
    void cancelled();
    // The statement would not stop and was left behind; rows read before it stay.
    void abandoned();

protected:
    // What a statement sent over a closed connection fails with.
    virtual QString notConnectedMessage() const = 0;
    void setRowsAffected(qint64 rows) { m_rowsAffected = rows; }
    qint64 driverCount() const { return m_driverCount; }

private:
    enum class State { Idle, Running, Filling, Done };
    void start(bool keepResult);
    void described(quint64 request, const QVector<Field> &fields, qint64 driverCount,
                   std::shared_ptr<RowStore> store);
    void arrived(quint64 request, qint64 rows);
    void ended(quint64 request, qint64 affected, qint64 rows, bool stopped);
    void failedWith(quint64 request, const DbError &error);
    void leftBehind();

    Connection *m_connection;
    State m_state = State::Idle;
    quint64 m_request = 0;
    bool m_active = false;
    qint64 m_rowsAffected = 0;
    qint64 m_driverCount = -1;
    qint64 m_rows = 0;
    QVector<Field> m_fields;
    std::shared_ptr<RowStore> m_store;
    DbError m_error{QString()};
};
