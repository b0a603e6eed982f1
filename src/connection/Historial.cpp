#include "Historial.h"

#include "UnidadModuloDatos.h"
#include "platform/db/Query.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/mysql/MySqlScript.h"
#include "platform/db/oci/OciConnection.h"
#include "platform/db/oci/OciQuery.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "platform/db/odbc/OdbcQuery.h"
#include "settings/UnidadProcedimientos.h"

#include <QFileInfo>

namespace {

const QString kSeccion = QStringLiteral("Historial");

HistoryLimits limitesDelFichero()
{
    HistoryLimits limites;
    bool ok = false;
    const qint64 entradas = leerIniCadena(kSeccion, QStringLiteral("Máximo de entradas"), QString()).toLongLong(&ok);
    if (ok && entradas > 0)
        limites.maxEntries = entradas;
    const qint64 megas = leerIniCadena(kSeccion, QStringLiteral("Máximo de MB"), QString()).toLongLong(&ok);
    if (ok && megas > 0)
        limites.maxBytes = megas * 1024 * 1024;
    return limites;
}

} // namespace

Historial::Historial(Tmd *modulo)
    : QObject(modulo), m_modulo(modulo), m_almacen(new HistoryStore(rutaFichero(), limitesDelFichero(), this))
{
    vigilar(modulo->tabla, modulo->bd);
    vigilar(modulo->TC, modulo->bd);
    vigilar(modulo->tablaNativoOracle, modulo->bdNativoOracle);
    vigilar(modulo->tcNativoOracle, modulo->bdNativoOracle);
    vigilar(modulo->tablaNativoMySQL, modulo->bdNativoMySQL);
    vigilar(modulo->tcNativoMySQL, modulo->bdNativoMySQL);
    vigilarScript(modulo->tNativoMySQLScript);
}

QString Historial::rutaFichero()
{
    return QFileInfo(rutaFicheroIni()).absolutePath() + QStringLiteral("/historial.sqlite");
}

QString Historial::describir(const Connection *conexion) const
{
    if (conexion == m_modulo->bdNativoMySQL) {
        const MySqlConnection *c = m_modulo->bdNativoMySQL;
        QString texto = QStringLiteral("MySQL %1@%2").arg(c->user, c->hostName);
        if (c->port > 0)
            texto += u':' + QString::number(c->port);
        if (!c->database.isEmpty())
            texto += u'/' + c->database;
        return texto;
    }
    if (conexion == m_modulo->bdNativoOracle)
        return QStringLiteral("Oracle %1@%2").arg(m_modulo->bdNativoOracle->userName, m_modulo->bdNativoOracle->serverName);
    QString usuario;
    for (const QString &p : m_modulo->bd->params) {
        if (p.startsWith(QLatin1String("USER NAME=")))
            usuario = p.mid(10);
    }
    return QStringLiteral("ODBC %1@%2").arg(usuario, m_modulo->bd->aliasName);
}

QString Historial::conexionActual() const
{
    const QVector<Tmd::Tipo> tipos = m_modulo->tiposMarcados();
    return tipos.isEmpty() ? QString() : describir(tipos.constFirst().conexion);
}

void Historial::vigilar(Query *consulta, Connection *conexion)
{
    connect(consulta, &Query::started, this, [this, consulta, conexion] {
        EnCurso &e = m_enCurso[consulta];
        e.cuando = QDateTime::currentDateTime();
        e.reloj.start();
        e.conexion = describir(conexion);
        e.texto = consulta->sqlText();
    });
    connect(consulta, &Query::finished, this, [this, consulta] {
        anotar(consulta, true, consulta->active() ? consulta->rowCount() : consulta->rowsAffected(), QString());
    });
    connect(consulta, &Query::failed, this,
            [this, consulta](const QString &mensaje) { anotar(consulta, false, consulta->rowCount(), mensaje); });
    connect(consulta, &Query::cancelled, this, [this, consulta] {
        anotar(consulta, false, consulta->rowCount(), QStringLiteral("Cancelada"));
    });
    connect(consulta, &Query::abandoned, this, [this, consulta] {
        anotar(consulta, false, consulta->rowCount(), QStringLiteral("Abandonada"));
    });
}

void Historial::vigilarScript(MySqlScript *script)
{
    connect(script, &MySqlScript::started, this, [this, script] {
        EnCurso &e = m_enCurso[script];
        e.cuando = QDateTime::currentDateTime();
        e.reloj.start();
        e.conexion = describir(m_modulo->bdNativoMySQL);
        e.sentencias = -1;
        e.texto = script->firstLines(10);
    });
    connect(script, &MySqlScript::progress, this, [this, script](qint64, qint64, qint64, qint64 cuantas) {
        if (m_enCurso.contains(script))
            m_enCurso[script].sentencias = cuantas;
    });
    connect(script, &MySqlScript::finished, this, [this, script](qint64 hechas) { anotar(script, true, hechas, {}); });
    connect(script, &MySqlScript::failed, this,
            [this, script](const QString &mensaje) { anotar(script, false, -1, mensaje); });
    connect(script, &MySqlScript::cancelled, this,
            [this, script](qint64 hechas) { anotar(script, false, hechas, QStringLiteral("Cancelado")); });
}

void Historial::anotar(const QObject *origen, bool correcta, qint64 filas, const QString &error)
{
    const auto it = m_enCurso.constFind(origen);
    if (it == m_enCurso.cend())
        return;
    HistoryEntry entrada;
    entrada.when = it->cuando;
    entrada.durationMs = it->reloj.elapsed();
    entrada.connection = it->conexion;
    entrada.rows = filas;
    entrada.ok = correcta;
    entrada.error = error;
    entrada.text = it->texto;
    if (auto *script = qobject_cast<const MySqlScript *>(origen)) {
        const QString fichero = script->path().isEmpty() ? QStringLiteral("texto de la ventana") : script->path();
        const QString cuantas = it->sentencias == 1 ? QStringLiteral("1 sentencia")
                                                    : QStringLiteral("%1 sentencias").arg(it->sentencias);
        entrada.text = QStringLiteral("-- Script %1, %2\n").arg(fichero, cuantas) + entrada.text;
    }
    m_enCurso.erase(it);
    m_almacen->record(std::move(entrada));
}
