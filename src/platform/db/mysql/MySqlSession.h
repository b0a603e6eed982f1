#pragma once

#include "platform/db/Session.h"

#include <QString>

#include <atomic>
#include <functional>

struct st_mysql;

struct MySqlSettings
{
    QString protocol;
    QString hostName;
    int port = 0;
    QString database;
    QString user;
    QString password;
};

// A MariaDB/MySQL session through Connector/C: auto-commit on, utf8mb4,
// multi-statement requests allowed, results read as the server sends them.
class MySqlSession : public Session
{
public:
    explicit MySqlSession(MySqlSettings settings);
    ~MySqlSession() override;

    void open() override;
    void close() override;
    bool isOpen() const override { return m_mysql != nullptr; }
    qint64 execute(const QString &sql, ResultSink *sink, const CancelFlag &cancel) override;
    // KILL QUERY over a second, short-lived connection with the same settings.
    void cancel() override;

    st_mysql *handle() const { return m_mysql; }
    // The message of the last failure on this session.
    DbError lastError() const;
    // Sends one request and reads every result it gives, dropping rows: resultsDone
    // counts the results read, and afterResult hears of each. Throws the first failure.
    void runAndDrain(const char *sql, qsizetype length, const CancelFlag &cancel, qint64 &resultsDone,
                     const std::function<void()> &afterResult = {});

private:
    st_mysql *connect() const; // throws DbError
    void readResults(ResultSink *sink, const CancelFlag &cancel, qint64 &affected, qint64 *resultsDone,
                     const std::function<void()> &afterResult = {});

    const MySqlSettings m_settings;
    st_mysql *m_mysql = nullptr;
    std::atomic<unsigned long> m_threadId{0};
};
