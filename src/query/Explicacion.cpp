/*
 * Asks the server how it would run, or did run, the statement at the caret, and hands back the
 * plan it reads from the answer. explicar() makes its checks and questions first, then gives the
 * session a job that goes to planOracle() or planMySQL(). Problems the job can explain travel in
 * Respuesta::error, while a DbError it lets through reaches the second callback given to run().
 * Each of these endings calls terminar() before emitting listo or fallido, so listeners find the
 * object free for another plan.
 */
#include "Explicacion.h"

#include "Ejecucion.h"

#include "connection/ConexionBD.h"
#include "connection/UnidadModuloDatos.h"
#include "mensajes/Mensajes.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Sentencias.h"
#include "platform/db/SmallResult.h"
#include "platform/db/SqlTokens.h"
#include "platform/editor/SqlEditor.h"

#include <QCoreApplication>
#include <QMessageBox>
#include <QRegularExpression>

#include <atomic>
#include <memory>

namespace {

// What the server answers when asked for a plan: the plan and, for MySQL, the tree in
// text beside the JSON.
struct Respuesta
{
    Plan plan;
    QString error;
};

QString textoDe(Session &sesion, const QString &sql, const CancelFlag &cancelar)
{
    // Only the first column is read, one line per row; an answer without rows gives an empty text.
    // A DbError from the session passes straight through to the caller.
    SmallResult r;
    sesion.execute(sql, &r, cancelar);
    QStringList filas;
    for (qint64 f = 0; f < r.rowCount(); ++f)
        filas << r.text(f, 0);
    return filas.join(u'\n');
}

// major * 10000 + minor * 100 + patch, from "8.0.36-log" or "10.11.6-MariaDB".
int numeroDeVersion(const QString &version)
{
    static const QRegularExpression partes(QStringLiteral("^(\\d+)\\.(\\d+)\\.(\\d+)"));
    const QRegularExpressionMatch m = partes.match(version);
    // "8.0.36-log" gives 80036 and "10.11.6-MariaDB" gives 101106. A version that does not start
    // with three numbers gives 0, which counts as older than any minimum.
    return m.hasMatch() ? m.captured(1).toInt() * 10000 + m.captured(2).toInt() * 100 + m.captured(3).toInt() : 0;
}

Respuesta planMySQL(const JobContext &contexto, const QString &sentencia, bool ejecutando)
{
    Session &sesion = contexto.openSession();
    const QString version = textoDe(sesion, QStringLiteral("SELECT VERSION()"), contexto.cancel());
    // MariaDB numbers its versions apart from MySQL, so 101106 says nothing about the MySQL limits
    // below; each of those tests looks at mariadb as well.
    const bool mariadb = version.contains(QLatin1String("MariaDB"), Qt::CaseInsensitive);
    const int numero = numeroDeVersion(version);
    Respuesta r;
    if (ejecutando && !mariadb && numero < 80018) {
        r.error = QStringLiteral("Explicar ejecutando necesita MariaDB o MySQL 8.0.18 o posterior (el servidor es %1).")
                      .arg(version);
        return r;
    }
    const auto dialecto = mariadb ? Explicacion::Dialecto::MariaDB : Explicacion::Dialecto::MySQL;
    const QString texto = textoDe(sesion, Explicacion::sentenciaDePlan(dialecto, ejecutando, sentencia), contexto.cancel());
    // MySQL answers EXPLAIN ANALYZE with a tree in text, while the other requests made here come
    // back as JSON, hence the two readers.
    if (ejecutando && !mariadb) {
        r.plan = leerPlanArbol(texto);
        return r;
    }
    QString error;
    r.plan = leerPlanJson(texto.toUtf8(), &error);
    if (!error.isEmpty())
        r.error = QStringLiteral("El servidor dio un plan que no se puede leer (%1).").arg(error);
    // MySQL's own tree, beside the JSON, where the server has it.
    if (!mariadb && numero >= 80016 && r.error.isEmpty()) {
        try {
            r.plan.texto += QStringLiteral("\n\n") + textoDe(sesion, QStringLiteral("EXPLAIN FORMAT=TREE ") + sentencia,
                                                             contexto.cancel());
        } catch (const DbError &e) {
            // The tree is an extra: an ordinary refusal leaves the plan already read as it is. A
            // cancellation or a lost connection has to go on up, or the job would end as if it had
            // succeeded.
            if (e.category() == DbError::Category::Cancelada || e.connectionLost())
                throw;
        }
    }
    return r;
}

Respuesta planOracle(const JobContext &contexto, const QString &sentencia)
{
    static std::atomic<int> siguiente{0};
    // Ours alone in PLAN_TABLE, which other sessions of this user may share.
    const QString id = QStringLiteral("TARVENIX_%1_%2").arg(QCoreApplication::applicationPid()).arg(++siguiente);
    Session &sesion = contexto.openSession();
    Respuesta r;
    try {
        // EXPLAIN PLAN returns no rows: it writes them into PLAN_TABLE under this id, and they are
        // read and deleted below.
        sesion.execute(Explicacion::sentenciaDePlan(Explicacion::Dialecto::Oracle, false, sentencia, id), nullptr,
                       contexto.cancel());
    } catch (const DbError &e) {
        if (e.category() == DbError::Category::Cancelada || e.connectionLost())
            throw;
        // Either code, or a message that names the table, adds the advice on creating it; the
        // server's own message stays in front.
        if (e.nativeCode() == 2402 || e.nativeCode() == 942 || e.message().contains(QLatin1String("PLAN_TABLE")))
            r.error = e.message()
                      + QStringLiteral("\n\nEste usuario no tiene PLAN_TABLE. Créela con el script de Oracle "
                                       "@?/rdbms/admin/utlxplan.sql, o pida al administrador un sinónimo público "
                                       "PLAN_TABLE y el permiso de escribir en ella.");
        else
            r.error = e.message();
        return r;
    }
    const QString donde = QStringLiteral(" FROM PLAN_TABLE WHERE STATEMENT_ID = '%1'").arg(id);
    try {
        SmallResult filas;
        sesion.execute(QStringLiteral("SELECT ID, PARENT_ID, OPERATION, OPTIONS, OBJECT_NAME, COST, CARDINALITY")
                           + donde + QStringLiteral(" ORDER BY ID"),
                       &filas, contexto.cancel());
        std::vector<FilaPlanOracle> leidas;
        for (qint64 f = 0; f < filas.rowCount(); ++f) {
            FilaPlanOracle fila;
            fila.id = filas.text(f, 0).toInt();
            // A null is turned into -1 because toInt() on an empty text would give 0, and 0 is the
            // ID of the plan's top step. Cost and row count get the same mark, so that an unknown
            // figure differs from a real zero.
            fila.padre = filas.isNull(f, 1) ? -1 : filas.text(f, 1).toInt();
            fila.operacion = filas.text(f, 2);
            fila.opciones = filas.text(f, 3);
            fila.objeto = filas.text(f, 4);
            fila.coste = filas.isNull(f, 5) ? -1 : filas.text(f, 5).toDouble();
            fila.filas = filas.isNull(f, 6) ? -1 : filas.text(f, 6).toDouble();
            leidas.push_back(fila);
        }
        r.plan = leerPlanOracle(leidas);
        // Oracle's own layout replaces the text when it can be had. If the package is refused or
        // gives only blanks, the plan keeps the text it came with.
        try {
            const QString xplan = textoDe(
                sesion,
                QStringLiteral("SELECT PLAN_TABLE_OUTPUT FROM TABLE(DBMS_XPLAN.DISPLAY('PLAN_TABLE', '%1', 'TYPICAL'))").arg(id),
                contexto.cancel());
            if (!xplan.trimmed().isEmpty())
                r.plan.texto = xplan;
        } catch (const DbError &e) {
            if (e.category() == DbError::Category::Cancelada || e.connectionLost())
                throw;
        }
    } catch (...) {
        // The rows of the plan go whatever happened while reading them.
        try {
            // A fresh flag, because the job's own may already be raised and would stop the DELETE
            // too. If this fails as well, its error is swallowed so that the first one is what
            // gets thrown.
            sesion.execute(QStringLiteral("DELETE") + donde, nullptr, CancelFlag());
        } catch (...) {
        }
        throw;
    }
    // Outside the try, so that a failure here does not send the same DELETE again; the error goes
    // to the caller in place of the plan.
    sesion.execute(QStringLiteral("DELETE") + donde, nullptr, contexto.cancel());
    return r;
}

} // namespace

Explicacion::Explicacion(Tmd *modulo, SqlEditor *editor, std::function<Connection *(ConexionBD *)> sesion,
                         QObject *parent)
    : QObject(parent), m_modulo(modulo), m_editor(editor), m_sesionDe(std::move(sesion))
{
}

QString Explicacion::sentenciaDePlan(Dialecto dialecto, bool ejecutando, const QString &sentencia, const QString &idOracle)
{
    switch (dialecto) {
    case Dialecto::MariaDB:
        // MariaDB puts ANALYZE in the place of EXPLAIN, while MySQL writes it after.
        return (ejecutando ? QStringLiteral("ANALYZE FORMAT=JSON ") : QStringLiteral("EXPLAIN FORMAT=JSON ")) + sentencia;
    case Dialecto::MySQL:
        return (ejecutando ? QStringLiteral("EXPLAIN ANALYZE ") : QStringLiteral("EXPLAIN FORMAT=JSON ")) + sentencia;
    case Dialecto::Oracle:
        // arg() is applied to the prefix alone, before the statement is joined, so a %1 inside the
        // user's SQL is left as written. Oracle takes no account of ejecutando; explicar() has
        // turned that case away before.
        return QStringLiteral("EXPLAIN PLAN SET STATEMENT_ID = '%1' FOR ").arg(idOracle) + sentencia;
    }
    return sentencia;
}

bool Explicacion::variasSentencias(const QString &bloque, bool mysql)
{
    // Works on tokens rather than on the raw text, so a semicolon within a comment does not
    // separate anything.
    const QVector<SqlToken> palabras = sqlTokens(bloque, mysql ? SqlDialect::MySql : SqlDialect::Oracle);
    bool trasPuntoYComa = false;
    for (const SqlToken &p : palabras) {
        if (p.kind == SqlToken::Comment || p.kind == SqlToken::LineComment)
            continue;
        // The semicolon alone is not enough; something other than a comment must follow. "SELECT
        // 1; -- fin" is one statement, "SELECT 1; SELECT 2" is several, and so is "SELECT 1;;", as
        // the second semicolon follows the first.
        if (trasPuntoYComa)
            return true;
        trasPuntoYComa = p.kind == SqlToken::Punct && p.value == QLatin1String(";");
    }
    return false;
}

void Explicacion::explicar(bool ejecutando, QWidget *padre)
{
    // One plan at a time: a second request is ignored while the first is out.
    if (explicando())
        return;
    ConexionBD *conexion = m_modulo->actual();
    if (!conexion || !conexion->conexion()->connected()) {
        Mensajes::mostrarInformacion(QStringLiteral("Debe conectarse a la BD."));
        return;
    }
    // The very block F9 would send, with what F9 says when there is none.
    const std::optional<QString> bloque = Ejecucion::bloqueAEnviar(m_editor);
    if (!bloque)
        return;
    const bool oracle = conexion->familia() == ConexionBD::Familia::Oracle;
    // Through ODBC, the MySQL family is known by its sessions' ids.
    if (conexion->familia() == ConexionBD::Familia::ODBC && conexion->conexion()->serverId().isEmpty()) {
        Mensajes::mostrarInformacion(QStringLiteral("El plan de ejecución no está disponible para este controlador."));
        return;
    }
    if (ejecutando && oracle) {
        Mensajes::mostrarInformacion(
            QStringLiteral("Explicar ejecutando está disponible para MariaDB y MySQL 8.0.18 o posterior."));
        return;
    }
    // The words put in front to ask for the plan would apply only to the first statement of the
    // block.
    if (variasSentencias(*bloque, !oracle)) {
        Mensajes::mostrarInformacion(QStringLiteral(
            "El plan se lee de una sola sentencia y el bloque del cursor tiene varias: sepárelas con una línea vacía."));
        return;
    }
    // Asked last, once nothing else can turn the request away, and only for statements that return
    // no rows, since those are the ones taken to make changes.
    if (ejecutando && !devuelveRegistros(*bloque)
        && QMessageBox::question(padre, Mensajes::tituloAplicacion(),
                                 QStringLiteral("Explicar ejecutando ejecuta la sentencia en el servidor y sus cambios "
                                                "se hacen. ¿Ejecutarla?"))
               != QMessageBox::Yes)
        return;

    Connection *sesion = m_sesionDe(conexion);
    m_sesion = sesion;
    // A session that lets go of its worker (a stop that did not arrive, a close) never
    // answers: the plan ends there.
    const auto abandonar = [this] {
        if (!explicando())
            return;
        terminar();
        emit fallido(QStringLiteral("Plan abandonado: el servidor no contestó a tiempo."));
    };
    // Kept so that terminar() can cut them: the session may serve many plans, and each would
    // otherwise leave another pair of connections behind.
    m_enlaces << connect(sesion, &Connection::abandoned, this, abandonar)
              << connect(sesion, &Connection::beforeDisconnect, this, abandonar);
    emit empezado(*bloque, ejecutando);
    emit estadoCambiado();
    // The answer can come after this object is gone. The job carries this guarded pointer and its
    // own copy of the statement, and both callbacks check the pointer before using it.
    const QPointer<Explicacion> yo(this);
    const QString sentencia = *bloque;
    sesion->run(
        [yo, sentencia, ejecutando, oracle](const JobContext &contexto) {
            auto respuesta = std::make_shared<Respuesta>(oracle ? planOracle(contexto, sentencia)
                                                                : planMySQL(contexto, sentencia, ejecutando));
            contexto.reply([yo, respuesta] {
                if (!yo)
                    return;
                yo->terminar();
                if (respuesta->error.isEmpty())
                    emit yo->listo(respuesta->plan);
                else
                    emit yo->fallido(respuesta->error);
            });
        },
        [yo](const DbError &error) {
            if (!yo)
                return;
            yo->terminar();
            emit yo->fallido(error.category() == DbError::Category::Cancelada ? QStringLiteral("Plan cancelado.")
                                                                            : error.message());
        });
}

void Explicacion::cancelar()
{
    // Asks the session to stop and changes nothing here; the plan ends when the job reports the
    // cancellation or the session lets go.
    if (m_sesion)
        m_sesion->cancel();
}

void Explicacion::terminar()
{
    // The list is emptied before the links are cut, and m_sesion is cleared before the signal, so
    // whoever reacts to estadoCambiado sees no trace of the finished plan.
    for (const QMetaObject::Connection &enlace : std::exchange(m_enlaces, {}))
        disconnect(enlace);
    m_sesion = nullptr;
    emit estadoCambiado();
}
