/*
 * Lists the sessions of a MySQL or Oracle server and stops one of them, or just its running
 * statement, through jobs on the connection's control session. leer() settles the dialect first,
 * then its job fills a Lectura with leerMySQL or leerOracle and posts it back to listo. enviar()
 * builds the statement before queueing its job, which asks sigueAhi about the confirmed session
 * before executing anything. What a job learns about PROCESSLIST stays in m_columnas for later
 * readings, while m_leyendo keeps a second reading from starting. The callbacks hold a QPointer,
 * since the object may be gone when they run.
 */
#include "SesionesServidor.h"

#include "ConexionBD.h"
#include "platform/Registro.h"
#include "platform/db/Connection.h"
#include "platform/db/SmallResult.h"

#include <QElapsedTimer>
#include <QSet>

namespace {

using Dialecto = SesionesServidor::Dialecto;

// Runs sql on the job's session into filas; a lost link or a cancel ends the job, any
// other refusal comes back as the server's message.
QString consultar(const JobContext &contexto, const QString &sql, SmallResult &filas)
{
    // openSession() stays inside the try, so a DbError raised while getting the session is sorted
    // like one raised by the statement.
    try {
        contexto.openSession().execute(sql, &filas, contexto.cancel());
        return {};
    } catch (const DbError &error) {
        // These two concern the whole job and not just this query, so they pass through the
        // callers. A refusal such as a missing grant is returned instead, which is what lets
        // leerOracle go on to its second view.
        if (error.connectionLost() || error.category() == DbError::Category::Cancelada)
            throw;
        return error.message();
    }
}

qint64 entero(SmallResult &r, qint64 fila, int columna)
{
    // Text that is not a whole number, the empty one included, reads as 0, because toLongLong is
    // not asked whether it succeeded.
    return r.text(fila, columna).toLongLong();
}

void leerMySQL(const JobContext &contexto, bool tiempoMs, bool progreso, SesionesServidor::Lectura &lectura)
{
    // These eight columns hold positions 0 to 7, and the optional ones are appended after them:
    // TIME_MS is then 8, and PROGRESS is 9 behind TIME_MS or 8 without it. A column added in the
    // middle would shift the indexes used in the loop.
    QString sql = QStringLiteral("SELECT ID, USER, HOST, DB, COMMAND, TIME, STATE, INFO");
    if (tiempoMs)
        sql += QStringLiteral(", TIME_MS");
    if (progreso)
        sql += QStringLiteral(", PROGRESS");
    sql += QStringLiteral(" FROM information_schema.PROCESSLIST");
    SmallResult r;
    QElapsedTimer reloj;
    reloj.start();
    lectura.error = consultar(contexto, sql, r);
    // Nanoseconds to milliseconds with the fraction kept: 2500000 ns gives 2.5. The clock covers
    // the whole call and not only the server's own work.
    lectura.msServidor = reloj.nsecsElapsed() / 1e6;
    const qint64 n = r.rowCount();
    lectura.sesiones.reserve(size_t(n));
    for (qint64 f = 0; f < n; ++f) {
        SesionServidor s;
        s.id = entero(r, f, 0);
        s.usuario = r.text(f, 1);
        s.host = r.text(f, 2);
        s.bd = r.text(f, 3);
        s.comando = r.text(f, 4);
        // TIME_MS may carry decimals, which toLongLong would turn into 0, so it goes through a
        // double: "1534.27" gives 1534. TIME is in whole seconds: 12 gives 12000.
        s.tiempoMs = tiempoMs ? qint64(r.text(f, 8).toDouble()) : entero(r, f, 5) * 1000;
        s.estado = r.text(f, 6);
        // Decoded from the raw bytes: a statement holding bytes that are not valid UTF-8 gets
        // replacement characters and does not fail the reading.
        s.sentencia = QString::fromUtf8(r.bytes(f, 7));
        if (progreso && !r.isNull(f, tiempoMs ? 9 : 8)) {
            // 37.46 shows as "37.5 %"; a progress of 0 leaves the text empty, the same as a NULL.
            const double p = r.text(f, tiempoMs ? 9 : 8).toDouble();
            if (p > 0)
                s.progreso = QString::number(p, 'f', 1) + QStringLiteral(" %");
        }
        // Sleep is MySQL's command for a connection waiting for its client; pasaFiltro hides these
        // unless asked for.
        s.inactiva = s.comando.compare(QLatin1String("Sleep"), Qt::CaseInsensitive) == 0;
        lectura.sesiones.push_back(std::move(s));
    }
}

// Both texts return the same ten columns in the same order, so leerOracle reads either with the
// same indexes. The LEFT JOIN keeps the sessions that run no statement. Across instances the join
// also needs INST_ID, as the same SQL_ID and child number can exist on several of them.
QString sqlOracle(bool global)
{
    // SERIAL# is quoted: the same name for the server, and a plain identifier for
    // readers that do not take # in names.
    if (global)
        return QStringLiteral(
            "SELECT s.INST_ID, s.SID, s.\"SERIAL#\", s.USERNAME, s.STATUS, s.MACHINE, s.PROGRAM, s.LAST_CALL_ET, "
            "s.TYPE, q.SQL_FULLTEXT FROM GV$SESSION s LEFT JOIN GV$SQL q ON q.INST_ID = s.INST_ID "
            "AND q.SQL_ID = s.SQL_ID AND q.CHILD_NUMBER = s.SQL_CHILD_NUMBER");
    // The constant 0 fills the place of INST_ID, and clave(), sentencia() and sigueAhi() take 0 to
    // mean that no instance is known.
    return QStringLiteral(
        "SELECT 0 AS INST_ID, s.SID, s.\"SERIAL#\", s.USERNAME, s.STATUS, s.MACHINE, s.PROGRAM, s.LAST_CALL_ET, "
        "s.TYPE, q.SQL_FULLTEXT FROM V$SESSION s LEFT JOIN V$SQL q "
        "ON q.SQL_ID = s.SQL_ID AND q.CHILD_NUMBER = s.SQL_CHILD_NUMBER");
}

void leerOracle(const JobContext &contexto, SesionesServidor::Lectura &lectura)
{
    SmallResult r;
    QElapsedTimer reloj;
    reloj.start();
    lectura.error = consultar(contexto, sqlOracle(true), r);
    if (!lectura.error.isEmpty()) {
        // The refused attempt must leave neither rows nor time behind: the result starts empty and
        // msServidor measures the second query alone.
        r = SmallResult();
        reloj.restart();
        const QString local = consultar(contexto, sqlOracle(false), r);
        // True only when the second view could be read; if both are refused, the error carries the
        // message for V$SESSION.
        lectura.sinInstancias = local.isEmpty();
        lectura.error = local.isEmpty() ? QString()
                                        : QStringLiteral("No se pudo leer GV$SESSION ni V$SESSION (hace falta el "
                                                         "permiso SELECT sobre una de ellas): ")
                                              + local;
    }
    lectura.msServidor = reloj.nsecsElapsed() / 1e6;
    const qint64 n = r.rowCount();
    lectura.sesiones.reserve(size_t(n));
    QSet<QString> vistas;
    for (qint64 f = 0; f < n; ++f) {
        SesionServidor s;
        // These three are read before the rest because clave() is built from them, and a repeated
        // row is dropped before its other columns are read.
        s.instancia = int(entero(r, f, 0));
        s.id = entero(r, f, 1);
        s.serie = entero(r, f, 2);
        // A statement with several plans comes once per plan: the first one counts.
        if (const QString clave = s.clave(); !vistas.contains(clave))
            vistas.insert(clave);
        else
            continue;
        s.usuario = r.text(f, 3);
        s.estado = r.text(f, 4);
        s.host = r.text(f, 5);
        s.bd = r.text(f, 6);
        // LAST_CALL_ET counts seconds: 90 gives 90000.
        s.tiempoMs = entero(r, f, 7) * 1000;
        s.comando = r.text(f, 8);
        s.sentencia = QString::fromUtf8(r.bytes(f, 9));
        // Any status other than ACTIVE counts as inactive. Oracle's background processes do too,
        // although they usually show as ACTIVE, so that the filter hides them along with the idle
        // sessions.
        s.inactiva = s.estado.compare(QLatin1String("ACTIVE"), Qt::CaseInsensitive) != 0
                     || s.comando.compare(QLatin1String("BACKGROUND"), Qt::CaseInsensitive) == 0;
        lectura.sesiones.push_back(std::move(s));
    }
}

// Whether the server still has the session the user confirmed; empty when it does.
QString sigueAhi(const JobContext &contexto, Dialecto dialecto, const SesionServidor &s)
{
    // Any text returned here stops enviar() before it sends, whether it is the server's refusal or
    // the reason the session no longer matches.
    SmallResult r;
    if (dialecto == Dialecto::MySQL) {
        const QString error = consultar(
            contexto, QStringLiteral("SELECT USER, HOST FROM information_schema.PROCESSLIST WHERE ID = %1").arg(s.id), r);
        if (!error.isEmpty())
            return error;
        if (r.rowCount() == 0)
            return QStringLiteral("La sesión %1 ya terminó: no se envió nada.").arg(s.id);
        // A connection id alone does not prove identity, as the numbering starts again with the
        // server. On TCP links HOST normally includes the client's port, so a new link by the same
        // user from the same machine differs as well.
        if (r.text(0, 0) != s.usuario || r.text(0, 1) != s.host)
            return QStringLiteral("La sesión %1 ya no es la que se confirmó (ahora es de %2 desde %3): no se envió nada.")
                .arg(s.id)
                .arg(r.text(0, 0), r.text(0, 1));
        return {};
    }
    // The check asks the view the list came from: with an instance it needs GV$SESSION, with 0 the
    // local one. Oracle changes SERIAL# when a SID is used again, so finding a row for the pair is
    // enough and the name it returns is not compared.
    const QString sql = s.instancia
                            ? QStringLiteral("SELECT USERNAME FROM GV$SESSION WHERE SID = %1 AND \"SERIAL#\" = %2 "
                                             "AND INST_ID = %3")
                                  .arg(s.id)
                                  .arg(s.serie)
                                  .arg(s.instancia)
                            : QStringLiteral("SELECT USERNAME FROM V$SESSION WHERE SID = %1 AND \"SERIAL#\" = %2")
                                  .arg(s.id)
                                  .arg(s.serie);
    const QString error = consultar(contexto, sql, r);
    if (!error.isEmpty())
        return error;
    if (r.rowCount() == 0)
        return QStringLiteral("La sesión SID %1, serie %2 ya terminó (su SID puede ser ahora de otra sesión): "
                              "no se envió nada.")
            .arg(s.id)
            .arg(s.serie);
    return {};
}

} // namespace

QString SesionServidor::clave() const
{
    // MySQL id 42 gives "42"; SID 17 with serial 3051 gives "17,3051,@2" on instance 2 and
    // "17,3051,@0" when read from V$SESSION.
    if (serie == 0 && instancia == 0)
        return QString::number(id);
    return QStringLiteral("%1,%2,@%3").arg(id).arg(serie).arg(instancia);
}

// Compares every field, tiempoMs included, so a session whose time has moved on is no longer
// equal; whether two rows are the same session is for clave() to say. A field added to the struct
// has to be added here too.
bool SesionServidor::operator==(const SesionServidor &o) const
{
    return id == o.id && serie == o.serie && instancia == o.instancia && usuario == o.usuario && host == o.host
           && bd == o.bd && comando == o.comando && estado == o.estado && tiempoMs == o.tiempoMs
           && progreso == o.progreso && sentencia == o.sentencia && inactiva == o.inactiva && propia == o.propia;
}

SesionesServidor::SesionesServidor(ConexionBD *conexion, QObject *parent)
    : QObject(parent), m_conexion(conexion), m_columnas(std::make_shared<Columnas>())
{
    // Another session may be of another user, or the server another version.
    const auto olvidar = [this] { m_columnas = std::make_shared<Columnas>(); };
    // A new object is put in place and the old flags are not reset: a job queued earlier holds its
    // own pointer to the old Columnas, so it cannot mark the new one as known with what it learnt
    // before.
    connect(conexion->conexion(), &Connection::opened, this, olvidar);
    connect(conexion->control(), &Connection::reconnected, this, olvidar);
}

SesionesServidor::Dialecto SesionesServidor::dialecto() const
{
    // m_conexion is a QPointer and turns null when the connection object is destroyed.
    if (!m_conexion)
        return Dialecto::Ninguno;
    switch (m_conexion->familia()) {
    case ConexionBD::Familia::MySQL:
        return Dialecto::MySQL;
    case ConexionBD::Familia::Oracle:
        return Dialecto::Oracle;
    case ConexionBD::Familia::ODBC:
        // The ODBC session learns its id only from a server of the MySQL family.
        return m_conexion->conexion()->serverId().isEmpty() ? Dialecto::Ninguno : Dialecto::MySQL;
    }
    return Dialecto::Ninguno;
}

bool SesionesServidor::leer(std::function<void(const Lectura &)> listo)
{
    if (m_leyendo || !m_conexion)
        return false;
    const Dialecto d = dialecto();
    // Here listo runs inside this call, before leer() returns true, and m_leyendo is never set;
    // the caller must be ready for that.
    if (d == Dialecto::Ninguno) {
        Lectura lectura;
        lectura.error = QStringLiteral("La lista de sesiones no está disponible para este controlador.");
        listo(lectura);
        return true;
    }
    m_leyendo = true;
    const QPointer<SesionesServidor> yo(this);
    // The job takes the dialect and the shared columns by value and uses yo only in the callbacks,
    // so it does not depend on this object still existing.
    m_conexion->control()->runQuietly(
        [yo, d, columnas = m_columnas, listo](const JobContext &contexto) {
            auto lectura = std::make_shared<Lectura>();
            if (d == Dialecto::MySQL) {
                if (!columnas->conocidas) {
                    SmallResult r;
                    // MariaDB's PROCESSLIST has TIME_MS and PROGRESS and stock MySQL's does not;
                    // naming a missing column would make the whole list fail, so they are looked
                    // up first. If this look-up is refused, both flags stay false and the list is
                    // read with its eight basic columns.
                    consultar(contexto,
                              QStringLiteral("SELECT COLUMN_NAME FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = "
                                             "'information_schema' AND TABLE_NAME = 'PROCESSLIST'"),
                              r);
                    for (qint64 f = 0; f < r.rowCount(); ++f) {
                        const QString nombre = r.text(f, 0).toUpper();
                        columnas->tiempoMs |= nombre == QLatin1String("TIME_MS");
                        columnas->progreso |= nombre == QLatin1String("PROGRESS");
                    }
                    // Granted to this very login, not to anyone the user may see.
                    SmallResult p;
                    // GRANTEE is stored with quotes around each half, so app@% from CURRENT_USER()
                    // is rebuilt as 'app'@'%' to compare equal.
                    consultar(contexto,
                              QStringLiteral("SELECT COUNT(*) FROM information_schema.USER_PRIVILEGES WHERE "
                                             "PRIVILEGE_TYPE = 'PROCESS' AND GRANTEE = CONCAT('''', "
                                             "SUBSTRING_INDEX(CURRENT_USER(), '@', 1), '''@''', "
                                             "SUBSTRING_INDEX(CURRENT_USER(), '@', -1), '''')"),
                              p);
                    columnas->proceso = p.text(0, 0).toInt() > 0;
                    columnas->conocidas = true;
                }
                leerMySQL(contexto, columnas->tiempoMs, columnas->progreso, *lectura);
                lectura->soloPropias = !columnas->proceso;
            } else {
                leerOracle(contexto, *lectura);
            }
            contexto.reply([yo, lectura, listo] {
                if (!yo)
                    return;
                // Cleared before listo runs, so that listo may itself call leer() again.
                yo->m_leyendo = false;
                listo(*lectura);
            });
        },
        [yo, listo](const DbError &error) {
            if (!yo)
                return;
            yo->m_leyendo = false;
            Lectura lectura;
            lectura.error = error.message();
            // Tells a lost link from a cancel, the other error that consultar lets through; the
            // list is empty in both cases.
            lectura.conexionPerdida = error.connectionLost();
            listo(lectura);
        });
    return true;
}

QString SesionesServidor::sentencia(Dialecto dialecto, Accion accion, const SesionServidor &s)
{
    const bool cancelar = accion == Accion::CancelarSentencia;
    switch (dialecto) {
    case Dialecto::MySQL:
        // KILL QUERY stops what the session is running and leaves it connected; KILL CONNECTION
        // ends the session.
        return (cancelar ? QStringLiteral("KILL QUERY %1") : QStringLiteral("KILL CONNECTION %1")).arg(s.id);
    case Dialecto::Oracle: {
        // This piece, with its space, serves only the cancel form: SID 17, serial 3051 on instance
        // 2 gives '17, 3051, @2'. The kill form below builds its own as '17,3051,@2', and both
        // leave the instance out when it is 0.
        const QString instancia = s.instancia ? QStringLiteral(", @%1").arg(s.instancia) : QString();
        if (cancelar)
            return QStringLiteral("ALTER SYSTEM CANCEL SQL '%1, %2%3'").arg(s.id).arg(s.serie).arg(instancia);
        return QStringLiteral("ALTER SYSTEM KILL SESSION '%1,%2%3' IMMEDIATE")
            .arg(s.id)
            .arg(s.serie)
            .arg(s.instancia ? QStringLiteral(",@%1").arg(s.instancia) : QString());
    }
    case Dialecto::Ninguno:
        break;
    }
    return {};
}

void SesionesServidor::enviar(Accion accion, const SesionServidor &confirmada,
                              std::function<void(const QString &error)> hecho)
{
    const Dialecto d = dialecto();
    const QString sql = sentencia(d, accion, confirmada);
    // The text is empty for Ninguno, which is also what dialecto() answers once the connection is
    // gone. hecho then runs before enviar() returns.
    if (sql.isEmpty() || !m_conexion) {
        hecho(QStringLiteral("La lista de sesiones no está disponible para este controlador."));
        return;
    }
    const QPointer<SesionesServidor> yo(this);
    m_conexion->control()->runQuietly(
        [yo, d, sql, accion, confirmada, hecho](const JobContext &contexto) {
            // A lost link or a cancel during this check leaves the job by exception and reaches
            // hecho through the second callback, with nothing sent.
            QString error = sigueAhi(contexto, d, confirmada);
            if (error.isEmpty()) {
                Session &sesion = contexto.openSession();
                // True when the row to stop is the control session itself, recognised by its MySQL
                // connection id.
                const bool esEsta = sesion.serverId() == QString::number(confirmada.id) && d == Dialecto::MySQL;
                try {
                    sesion.execute(sql, nullptr, contexto.cancel());
                    qCWarning(lcDb).noquote() << "Enviado desde la lista de sesiones:" << sql << "a la sesión de"
                                              << confirmada.usuario << "desde" << confirmada.host;
                } catch (const DbError &e) {
                    // Ending the list's own session ends the statement that ended it.
                    if (!(esEsta && accion == Accion::TerminarSesion && e.connectionLost())) {
                        error = e.message();
                        if (d == Dialecto::Oracle && accion == Accion::CancelarSentencia
                            && e.category() == DbError::Category::Sintaxis)
                            error = QStringLiteral("El servidor no tiene ALTER SYSTEM CANCEL SQL (Oracle 18c o "
                                                   "posterior): ")
                                    + e.message();
                    }
                    // The exception was caught here, so the job has to report the dead session
                    // itself. That holds as well when the list ended its own session, which counts
                    // as a success but still leaves no link.
                    if (e.connectionLost())
                        contexto.sessionLost();
                }
            }
            contexto.reply([yo, error, hecho] {
                if (yo)
                    hecho(error);
            });
        },
        [yo, hecho](const DbError &error) {
            if (yo)
                hecho(error.message());
        });
}

bool SesionesServidor::pasaFiltro(const SesionServidor &s, const QString &texto, bool mostrarInactivas)
{
    // Tested before the text, so a match does not bring a hidden session back.
    if (s.inactiva && !mostrarInactivas)
        return false;
    const QString t = texto.trimmed();
    if (t.isEmpty())
        return true;
    // Only these four fields are searched: typing a session's id or its state finds nothing unless
    // one of them contains it.
    for (const QString *campo : {&s.usuario, &s.host, &s.bd, &s.sentencia}) {
        if (campo->contains(t, Qt::CaseInsensitive))
            return true;
    }
    return false;
}
