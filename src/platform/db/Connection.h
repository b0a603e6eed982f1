#pragma once

#include "platform/Error.h"

#include <QObject>

// A failure reported by a database client library, with its own message.
class DbError : public Error
{
public:
    using Error::Error;
};

// One connection to a database server. Closing an open connection closes the
// queries that run over it first, then reports afterDisconnect.
class Connection : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void open() = 0;
    virtual bool connected() const = 0;
    void close();

signals:
    void beforeDisconnect();
    void afterDisconnect();

protected:
    virtual void disconnectFromServer() = 0;
    // For destructors: the queries let go of their results before the server goes.
    void releaseOnDestruction();
};
