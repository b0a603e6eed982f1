#include "MySqlScript.h"

#include "MySqlConnection.h"
#include "platform/Error.h"
#include "platform/TextCodec.h"
#include "platform/TextFile.h"
#include "platform/db/ScriptSplitter.h"


#include <mysql.h>

MySqlScript::MySqlScript(MySqlConnection *connection, QObject *parent)
    : QObject(parent), m_connection(connection)
{
}

void MySqlScript::loadFromFile(const QString &path)
{
    QByteArray bytes = TextFile::readUpToNul(path);
    // Files the Windows program wrote are Windows-1252; the server talks UTF-8.
    m_script = TextCodec::isUtf8(bytes) ? std::move(bytes) : TextCodec::fromWindows1252(bytes).toUtf8();
}

void MySqlScript::setScript(const QStringList &lines)
{
    m_script.clear();
    for (const QString &line : lines) {
        m_script += line.toUtf8();
        m_script += "\r\n";
    }
}

qsizetype MySqlScript::execute()
{
    if (!m_connection->connected())
        m_connection->open();
    const ScriptSplitter::Statements statements = ScriptSplitter::split(m_script);
    MYSQL *mysql = m_connection->handle();
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const QByteArrayView statement = statements[i];
        if (mysql_real_query(mysql, statement.constData(), statement.size()) != 0)
            throw m_connection->lastError();
        // A statement may hold several, separated by ";": all run, every result is read.
        for (;;) {
            if (MYSQL_RES *result = mysql_store_result(mysql))
                mysql_free_result(result);
            else if (mysql_field_count(mysql) != 0)
                throw m_connection->lastError();
            const int status = mysql_next_result(mysql);
            if (status < 0)
                break;
            if (status > 0)
                throw m_connection->lastError();
        }
    }
    return statements.size();
}
