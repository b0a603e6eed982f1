#pragma once

#include "platform/db/mysql/MySqlConnection.h"

#include <QtGlobal>

// The test server's connection, from the variables tests/services sets.
inline void prepararConexionDePruebas(MySqlConnection &conexion)
{
    conexion.protocol = QStringLiteral("mysql-4.1");
    conexion.hostName = qEnvironmentVariable("TARVENIX_MYSQL_HOST");
    conexion.port = qEnvironmentVariableIntValue("TARVENIX_MYSQL_PORT");
    conexion.user = qEnvironmentVariable("TARVENIX_MYSQL_USER");
    conexion.password = qEnvironmentVariable("TARVENIX_MYSQL_PASSWORD");
    conexion.database = qEnvironmentVariable("TARVENIX_MYSQL_DATABASE");
}
