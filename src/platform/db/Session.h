#pragma once

#include "DbError.h"
#include "LinkSecurity.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class RowStore;

// What a column holds, as far as showing and exporting it goes.
enum class FieldKind { Text, Integer, Decimal, Real, Date, DateTime, Time, Binary };

struct Field
{
    QString name;
    bool memo = false; // long text, shown in the memo viewer
    FieldKind kind = FieldKind::Text;
    // Where the values come from, as the client library or the statement tells: the
    // table's schema and name and the column's own name. All empty for an expression
    // or when nothing says.
    QString baseSchema;
    QString baseTable;
    QString baseColumn;
    // The server fills it by itself on an INSERT (MySQL's AUTO_INCREMENT).
    bool autoIncrement = false;
    // Read for the program's own use (Oracle's ROWID), never shown.
    bool hidden = false;
};

// A statement that changes rows, as it goes to the server: its text, and the values
// bound to its markers when the kind binds them (a text of bytes, binary, or NULL).
struct EditValue
{
    bool null = false;
    bool binary = false;
    QByteArray bytes;
};
struct EditStatement
{
    QByteArray sql;
    std::vector<EditValue> values;
};

// Where a running statement puts the rows of the result it keeps. Called on the
// connection's worker thread.
class ResultSink
{
public:
    virtual ~ResultSink() = default;
    // A result with columns begins; its rows go into the store returned. driverCount is
    // what the client library says of the result's size before reading it (-1: unknown).
    virtual RowStore &begin(const QVector<Field> &fields, qint64 driverCount) = 0;
    // Rows were added to the store; publishes them now and then.
    virtual void rowsAdded() = 0;
};

// The cancel state of the request a session is running, shared with whoever cancels it.
struct CancelFlag
{
    std::atomic<bool> requested{false};
};

// How long a connection waits before it gives up on a server. A statement itself has
// no limit: it may run for hours. A dead link is found by the kind's own means.
struct Timeouts
{
    int connectSeconds = 10; // connecting, every kind
    int cancelConnectSeconds = 3; // the short connection that carries a stop request
};

// What a look at a silent link finds.
enum class LinkCheck {
    Flowing,   // data arrived a moment ago
    Answering, // the server answers and still runs the session's request
    NoAnswer,  // the server could not be reached this time
    Gone,      // the server answers but no longer knows the session
};

// One connection's client-library session. open(), close(), alive() and execute() run on
// the connection's worker thread; cancel(), kill(), checkLink() and abortLink() come from
// another thread, at any moment, while the worker may be inside the client library.
class Session
{
public:
    virtual ~Session() = default;

    virtual void open() = 0;   // throws DbError
    virtual void close() = 0;
    virtual bool isOpen() const = 0;
    // Before a statement: false when the link is known to be gone (the server closed it,
    // or it no longer answers after a long idle time).
    virtual bool alive() { return true; }

    // Runs sql. With a sink, the first result that has columns streams into it; every
    // other result is read and dropped. Returns the affected rows (-1 when unknown).
    // A cancelled statement ends with the DbError the client gives, or quietly.
    virtual qint64 execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel) = 0;

    // Asks the server to stop what runs now; true once the request reached it.
    virtual bool cancel() = 0;
    // Ends the running request for good when a cancel did not stop it; the session is
    // lost afterwards. False when the kind has no such means.
    virtual bool kill() { return false; }
    // Asked now and then while a request has run a long time.
    virtual LinkCheck checkLink() { return LinkCheck::Flowing; }
    // Makes a call blocked on the link return with an error.
    virtual void abortLink() {}
    // After a cancel, puts the session back in a state to take the next statement.
    virtual void afterCancel() {}

    // Lists what a catalog holds through the client library's own catalog calls,
    // streaming it into the sink: the catalogs (the columns of SQLTables for every
    // catalog), the current catalog's schemas (SQLTables for every schema; nothing when
    // the data source has no schemas), tables and views (SQLTables), columns (SQLColumns),
    // a table's primary key (SQLPrimaryKeys) or its foreign keys (SQLForeignKeys). A table
    // given narrows columns and keys to that table; no catalog is the current one, no
    // schema every schema. False for kinds without such calls, whose catalog is read with SQL.
    enum class CatalogList { Catalogs, Schemas, Tables, Columns, PrimaryKeys, ForeignKeys };
    virtual bool listCatalog(CatalogList, ResultSink &, const CancelFlag &, const QString & /*table*/ = {},
                             const QString & /*catalog*/ = {}, const QString & /*schema*/ = {})
    {
        return false;
    }
    // The catalog the session's names refer to when they name none; empty when the kind
    // has no such notion.
    virtual QString currentCatalog() { return {}; }

    // Changing rows, from the worker thread. A value goes into a statement as a literal
    // the client library makes for this session's character set and modes, or, for
    // kinds that have no such means (nullopt), bound to a marker.
    virtual std::optional<QByteArray> literal(QByteArrayView /*bytes*/, bool /*binary*/) { return std::nullopt; }
    // The marker of the n-th bound value (from 1).
    virtual QByteArray marker(int /*n*/) const { return QByteArrayLiteral("?"); }
    // A transaction of its own: auto-commit is off until commit() or rollback().
    virtual void beginTransaction() { throw DbError(QStringLiteral("Esta conexión no admite transacciones")); }
    virtual void commit() {}
    virtual void rollback() {}
    // Runs one statement of the transaction, its result (if any) into sink; returns the
    // rows it found, changed or not.
    virtual qint64 executeEdit(const EditStatement & /*statement*/, ResultSink * /*sink*/)
    {
        throw DbError(QStringLiteral("Esta conexión no admite cambios desde la rejilla"));
    }
    // The value the server gave the automatic key of the last INSERT; empty when none.
    virtual QByteArray lastInsertId() { return {}; }

    // How the server quotes a name that is not a plain identifier; known once open.
    virtual QString identifierQuote() const { return QStringLiteral("\""); }
    // What protects the link, known once open.
    virtual LinkSecurity linkSecurity() const { return {}; }
    // The session as its server's own session list names it, known once open: MySQL's
    // connection id, Oracle's "SID@instance". Empty when the server does not say.
    virtual QString serverId() const { return {}; }
};

// Makes a new session with settings fixed when the connection was opened; used again
// to reconnect after the link was lost.
using SessionFactory = std::function<std::unique_ptr<Session>()>;
