/*
 * Turns the life of each watched query or script into one entry in the history store. A start
 * signal opens a record in m_enCurso, keyed by the sender, with the text, the connection's
 * description and a running clock; whichever ending signal comes first hands it to anotar, which
 * builds the entry, removes the record and stores it. Later endings of the same run find no record
 * and do nothing, so the many ending signals can overlap without writing an entry twice.
 */
#include "Historial.h"

#include "ConexionBD.h"
#include "UnidadModuloDatos.h"
#include "platform/Registro.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/mysql/MySqlScript.h"
#include "settings/UnidadProcedimientos.h"

#include <QFileInfo>

namespace {

const QString kSeccion = QStringLiteral("Historial");

// Each limit is replaced only by a whole number above zero; other text, zero or a negative number
// leaves the default of HistoryLimits.
HistoryLimits limitesDelFichero()
{
    HistoryLimits limites;
    bool ok = false;
    const qint64 entradas = leerIniCadena(kSeccion, QStringLiteral("Máximo de entradas"), QString()).toLongLong(&ok);
    if (ok && entradas > 0)
        limites.maxEntries = entradas;
    const qint64 megas = leerIniCadena(kSeccion, QStringLiteral("Máximo de MB"), QString()).toLongLong(&ok);
    // The setting is in megabytes and the limit in bytes: 50 becomes 52,428,800.
    if (ok && megas > 0)
        limites.maxBytes = megas * 1024 * 1024;
    return limites;
}

} // namespace

Historial::Historial(Tmd *modulo)
    : QObject(modulo), m_modulo(modulo), m_almacen(new HistoryStore(rutaFichero(), limitesDelFichero(), this))
{
    for (const ConexionBD *conexion : modulo->conexiones()) {
        // The statement query of each kind is the first sheet's.
        vigilar(conexion->tabla(), conexion, [] { return QStringLiteral("SQL"); });
        vigilar(conexion->tc(), conexion);
    }
    vigilarScript(modulo->tNativoMySQLScript, modulo->conexionNativoMySQL);
}

// The folder is that of the settings file: for /a/b.ini the history is /a/historial.sqlite.
QString Historial::rutaFichero()
{
    return QFileInfo(rutaFicheroIni()).absolutePath() + QStringLiteral("/historial.sqlite");
}

// Several kinds may be marked; the first one names the connection, and with none marked the result
// is empty.
QString Historial::conexionActual() const
{
    const QVector<ConexionBD *> tipos = m_modulo->marcadas();
    return tipos.isEmpty() ? QString() : tipos.constFirst()->descripcion();
}

void Historial::vigilar(Query *consulta, const ConexionBD *conexion, std::function<QString()> hoja)
{
    connect(consulta, &Query::started, this, [this, consulta, conexion, hoja] {
        // One record per query: a new start reuses the key and overwrites what was there.
        EnCurso &e = m_enCurso[consulta];
        e.cuando = QDateTime::currentDateTime();
        e.reloj.start();
        e.conexion = conexion->descripcion();
        e.texto = consulta->sqlText();
        // The sheet is asked for at the start of each run, not when the watch is set up, so the
        // entry carries the name hoja gives at that moment.
        e.hoja = hoja ? hoja() : QString();
        if (lcDb().isDebugEnabled())
            qCDebug(lcDb).noquote() << e.conexion << e.hoja << HistoryStore::maskSecrets(e.texto);
    });
    // A statement whose sheet closes, or whose session closes, while it runs.
    connect(consulta, &QObject::destroyed, this,
            [this, consulta] { anotar(consulta, false, -1, QStringLiteral("Cancelada al cerrar la pestaña")); });
    connect(consulta->connection(), &Connection::beforeDisconnect, this, [this, consulta] {
        anotar(consulta, false, consulta->rowCount(), QStringLiteral("Cancelada al desconectar"));
    });
    connect(consulta, &Query::finished, this, [this, consulta] {
        // A query still active has rows to count; otherwise the figure is the rows the statement
        // affected.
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

void Historial::vigilarScript(MySqlScript *script, const ConexionBD *conexion)
{
    connect(script, &MySqlScript::started, this, [this, script, conexion] {
        EnCurso &e = m_enCurso[script];
        e.cuando = QDateTime::currentDateTime();
        e.reloj.start();
        e.conexion = conexion->descripcion();
        e.sentencias = -1;
        e.texto = script->firstLines(10);
    });
    connect(script, &MySqlScript::progress, this, [this, script](qint64, qint64, qint64, qint64 cuantas) {
        // Without this check, operator[] would create a record with no start time or text, and the
        // next ending would store it.
        if (m_enCurso.contains(script))
            m_enCurso[script].sentencias = cuantas;
    });
    // For a script the rows field of the entry carries the count given by the signal.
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
    entrada.sheet = it->hoja;
    if (auto *script = qobject_cast<const MySqlScript *>(origen)) {
        const QString fichero = script->path().isEmpty() ? QStringLiteral("texto de la ventana") : script->path();
        const QString cuantas = it->sentencias == 1 ? QStringLiteral("1 sentencia")
                                                    : QStringLiteral("%1 sentencias").arg(it->sentencias);
        // A header line goes before the script's first lines, such as "-- Script /a/b.sql, 3
        // sentencias".
        entrada.text = QStringLiteral("-- Script %1, %2\n").arg(fichero, cuantas) + entrada.text;
    }
    m_enCurso.erase(it);
    m_almacen->record(std::move(entrada));
}
