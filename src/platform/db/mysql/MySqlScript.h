#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>

class MySqlConnection;

// Runs a script over a MySQL connection, on the connection's worker: split at "GO"
// words, consecutive statements sent together as one multi-statement request within
// the server's packet limit, each committing on its own, the first failure stopping
// the run. A script file is read by pieces, never whole; one that changes while it
// runs ends the run with an error.
class MySqlScript : public QObject
{
    Q_OBJECT
public:
    explicit MySqlScript(MySqlConnection *connection, QObject *parent = nullptr);

    QString delimiter = QStringLiteral(";"); // unused with "GO" splitting

    // The script is this file, read up to a NUL byte while the run goes on. Throws
    // "Cannot open file %s" when it cannot be read.
    void loadFromFile(const QString &path);
    // The script is this UTF-8 text.
    void setScript(QByteArray text);

    // Opens the connection with its last settings when closed, then runs the script
    // in the background: progress() while it runs, then finished(), failed() or cancelled().
    void execute();
    void cancel();
    bool running() const { return m_running; }
    // The file named by loadFromFile(), empty for a text.
    QString path() const { return m_fromFile ? m_path : QString(); }
    // The first lines of the script, for the user to recognise it.
    QString firstLines(int count) const;

    // What one request may carry.
    static constexpr qsizetype kBatchBytes = 1024 * 1024;
    static constexpr int kBatchStatements = 1000;

signals:
    void started();
    // statementCount is -1 until the split is known.
    void progress(qint64 bytesRead, qint64 bytesTotal, qint64 statementsDone, qint64 statementCount);
    // statements: those the server finished, each of a request of several counted.
    void finished(qint64 statements);
    void failed(const QString &message);
    void cancelled(qint64 statementsDone);

private:
    MySqlConnection *m_connection;
    QString m_path;
    QByteArray m_text;
    bool m_fromFile = false;
    bool m_running = false;
    qint64 m_done = 0; // statements the server finished, as the last progress said
};
