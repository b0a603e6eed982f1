#pragma once

#include "Connection.h"

#include <QPointer>

// One more session of an open connection: it logs in exactly as that connection did
// (the same login, link protection and tunnel), on a worker of its own, so what runs
// here never waits for what runs there. It opens by itself on its first job while the
// connection is open, and closes as soon as the connection closes.
class SiblingConnection : public Connection
{
    Q_OBJECT
public:
    explicit SiblingConnection(Connection *origin, QObject *parent = nullptr);

    Connection *origin() const { return m_origin; }
    bool readyForJob() override;

protected:
    SessionFactory sessionFactory() const override;
    void aboutToPost() override;

private:
    QPointer<Connection> m_origin;
};
