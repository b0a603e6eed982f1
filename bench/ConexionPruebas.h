#pragma once

#include "Esperar.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlSession.h"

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

// The test server's settings for a session of the benchmark's own, with no database.
inline MySqlSettings ajustesDePruebas()
{
    MySqlSettings a;
    a.protocol = QStringLiteral("mysql-4.1");
    a.hostName = qEnvironmentVariable("TARVENIX_MYSQL_HOST");
    a.port = qEnvironmentVariableIntValue("TARVENIX_MYSQL_PORT");
    a.user = qEnvironmentVariable("TARVENIX_MYSQL_USER");
    a.password = qEnvironmentVariable("TARVENIX_MYSQL_PASSWORD");
    return a;
}

// Opens it on the test server and waits; false when it did not open.
inline bool abrirConexionDePruebas(MySqlConnection &conexion)
{
    prepararConexionDePruebas(conexion);
    bool abierta = false;
    QObject::connect(&conexion, &Connection::opened, [&] { abierta = true; });
    conexion.open();
    return esperar([&] { return abierta; }, 60000) && abierta;
}
