#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

class MySqlConnection;

// Runs a script over a MySQL connection: split at "GO" words, each statement one
// request, the first failure stops the run.
class MySqlScript : public QObject
{
    Q_OBJECT
public:
    explicit MySqlScript(MySqlConnection *connection, QObject *parent = nullptr);

    QString delimiter = QStringLiteral(";"); // unused with "GO" splitting

    // The file's text, read without byte-order-mark detection up to a NUL byte.
    // Throws "Cannot open file %s".
    void loadFromFile(const QString &path);
    void setScript(const QStringList &lines);
    const QByteArray &script() const { return m_script; }

    // Opens the connection with its last settings when closed, then runs every statement.
    // Returns how many statements ran.
    qsizetype execute();

private:
    MySqlConnection *m_connection;
    QByteArray m_script; // UTF-8, lines ending in CR LF
};
