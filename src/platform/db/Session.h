#pragma once

#include "platform/Error.h"

#include <QString>
#include <QVector>

#include <atomic>
#include <memory>

class RowStore;

// A failure reported by a database client library, with its own message.
class DbError : public Error
{
public:
    using Error::Error;
};

// What a column holds, as far as showing and exporting it goes.
enum class FieldKind { Text, Integer, Decimal, Real, Date, DateTime, Time, Binary };

struct Field
{
    QString name;
    bool memo = false; // long text, shown in the memo viewer
    FieldKind kind = FieldKind::Text;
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

// One connection's client-library session. Everything but cancel() runs on the
// connection's worker thread; cancel() may come from any thread, at any moment.
class Session
{
public:
    virtual ~Session() = default;

    virtual void open() = 0;   // throws DbError
    virtual void close() = 0;
    virtual bool isOpen() const = 0;

    // Runs sql. With a sink, the first result that has columns streams into it; every
    // other result is read and dropped. Returns the affected rows (-1 when unknown).
    // A cancelled statement ends with the DbError the client gives, or quietly.
    virtual qint64 execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel) = 0;

    // Stops what runs now, if anything, and returns once the request to stop is made.
    virtual void cancel() = 0;
    // After a cancel, puts the session back in a state to take the next statement.
    virtual void afterCancel() {}
};
