/*
 * Sends the statement at the editor's caret to the sheet's queries and turns the signals they give
 * back into panel texts, figures and state changes. ejecutarSQL() fills m_enCurso and returns at
 * once; a query leaves that list through terminar() when it finishes, fails, is cancelled or
 * abandoned, or its session closes. The handlers first look for the query in the list, so a late
 * or unrelated signal does nothing. vigilar() must have followed a query before it is sent, or its
 * replies are not heard. Exports and copies run beside this, held by pointers that empty
 * themselves when the job is destroyed.
 */
#include "Ejecucion.h"

#include "CopiaRejilla.h"
#include "connection/ConexionBD.h"
#include "Exportacion.h"
#include "platform/db/Sentencias.h"
#include "connection/UnidadModuloDatos.h"
#include "mensajes/Mensajes.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/RowidSelect.h"
#include "platform/db/QueryModel.h"
#include "platform/editor/SqlEditor.h"
#include "settings/UnidadProcedimientos.h"

#include <QLocale>

Ejecucion::Ejecucion(Tmd *modulo, SqlEditor *editor, std::function<QVector<Query *>()> consultas,
                     std::function<QString()> panelActual, QObject *parent)
    : QObject(parent), m_modulo(modulo), m_editor(editor), m_consultas(std::move(consultas)),
      m_panelActual(std::move(panelActual))
{
}

QString Ejecucion::numero(qint64 n)
{
    QString texto = QString::number(n);
    // Working from the right keeps the positions still to visit valid: 1234567 gets its dots at 4
    // and then at 1. The limit of 1 for a negative number leaves -123 as it is, with no dot after
    // the sign.
    for (qsizetype i = texto.size() - 3; i > (n < 0 ? 1 : 0); i -= 3)
        texto.insert(i, u'.');
    return texto;
}

bool Ejecucion::llenando() const
{
    // A query destroyed since it was followed leaves a null entry until the next vigilar(), hence
    // the test before the call.
    return std::any_of(m_vigiladas.begin(), m_vigiladas.end(), [](const QPointer<Query> &q) { return q && q->filling(); });
}

void Ejecucion::vigilar(Query *tabla)
{
    m_vigiladas.removeAll(nullptr);
    m_vigiladas.append(tabla);
    connect(tabla, &Query::executed, this, [this, tabla] { alEjecutarse(tabla); });
    connect(tabla, &Query::rowsArrived, this, [this, tabla] { alLlegarFilas(tabla); });
    connect(tabla, &Query::finished, this, [this, tabla] { alTerminar(tabla); });
    connect(tabla, &Query::failed, this, [this, tabla] { alFallar(tabla); });
    connect(tabla, &Query::cancelled, this, [this, tabla] { alCancelarse(tabla); });
    connect(tabla, &Query::abandoned, this, [this, tabla] { alAbandonarse(tabla); });
    // m_enCurso holds plain pointers, so a query destroyed while it runs must leave the list here,
    // or cancelar() would call through a dangling one. The pointer is only compared, since the
    // Query part of the object is already gone.
    connect(tabla, &QObject::destroyed, this, [this, tabla] {
        if (m_enCurso.removeAll(tabla) > 0)
            emit estadoCambiado();
    });
    // These two connections are tied to the session the query has at this moment.
    Connection *sesion = tabla->connection();
    // Its session closed (F6, F5, the sheet closing): nothing more comes of the statement.
    connect(sesion, &Connection::beforeDisconnect, this, [this, tabla] {
        if (!m_enCurso.contains(tabla))
            return;
        emit panel(QStringLiteral("Sentencia cancelada al desconectar"));
        m_contarAlTerminar = false;
        terminar(tabla);
    });
    connect(sesion, &Connection::reconnected, this, [this, tabla] {
        if (!m_enCurso.contains(tabla))
            return;
        // Kept besides the message because a result with columns would empty the panel at its end;
        // alTerminar() then shows this text again.
        m_restablecida = true;
        emit panel(QStringLiteral("Conexión restablecida"));
    });
}

void Ejecucion::ejecutarSQL()
{
    const QVector<ConexionBD *> marcadas = m_modulo->marcadas();
    // One connected entry among those marked is enough to go on.
    const bool conectado = std::any_of(marcadas.begin(), marcadas.end(),
                                       [](const ConexionBD *c) { return c->conexion()->connected(); });
    if (!conectado) {
        Mensajes::mostrarInformacion(QStringLiteral("Debe conectarse a la BD."));
        return;
    }
    const std::optional<QString> bloque = bloqueAEnviar(m_editor);
    if (!bloque)
        return;

    const QVector<Query *> tablas = m_consultas();
    // One decision for all the queries: open() or execSql(). It is also kept in m_devuelve, so
    // that alFallar() makes the same choice for a replacement query.
    const bool devuelve = devuelveRegistros(*bloque);
    // Query i is matched with marcadas[i], so both lists must come in the same order.
    for (int i = 0; i < tablas.size(); ++i) {
        Query *tabla = tablas[i];
        tabla->close();
        tabla->sql.clear();
        tabla->sql.append(*bloque);
        // An origin left by the previous statement would tie this one to the wrong table and
        // hidden column.
        tabla->origin.reset();
        // An Oracle query of one table also reads each row's ROWID, so the grid can change
        // its rows one by one; the history and "Última SQL ejecutada" keep what was typed.
        if (devuelve && i < marcadas.size() && marcadas[i]->familia() == Catalogo::Familia::Oracle) {
            // A rewritten text gives an origin whose last column, the ROWID, is hidden (the 1). A
            // refusal keeps the typed text with its reason and hides nothing. With neither, the
            // origin stays empty.
            const RowidSelect conRowid = withRowid(*bloque);
            if (!conRowid.text.isEmpty())
                tabla->origin = Query::Origin{conRowid.text, {}, conRowid.schema, conRowid.table, conRowid.columns, 1};
            else if (!conRowid.whyNot.isEmpty())
                tabla->origin = Query::Origin{*bloque, conRowid.whyNot, {}, {}, {}, 0};
        }
    }
    emit ultimaSQL(*bloque);

    // The statement runs on the connection's worker; the replies finish the command.
    m_panelAntes = m_panelActual();
    // The state of this run is set before the first query starts, because the handlers read it.
    m_contarAlTerminar = false;
    m_restablecida = false;
    m_enCurso.clear();
    m_reloj.start();
    m_devuelve = devuelve;
    for (Query *tabla : tablas) {
        // Listed before it is opened, since the replies of a query outside the list are ignored.
        m_enCurso.append(tabla);
        if (devuelve)
            tabla->open();
        else
            tabla->execSql();
    }
    emit panel(QStringLiteral("Ejecutando…"));
    emit estadoCambiado();
}

std::optional<QString> Ejecucion::bloqueAEnviar(SqlEditor *editor)
{
    if (editor->bytes().isEmpty()) {
        Mensajes::mostrarInformacion(QStringLiteral("Debe introducir una consulta SQL."));
        return std::nullopt;
    }
    // With a selection, the line that counts is the one where it starts.
    const BloqueSQL bloque = bloqueEnCursor([editor](int linea) { return editor->lineWithBreak(linea); },
                                            editor->lineCount(), editor->selectionStartLine());
    if (bloque.estado == BloqueSQL::CursorFuera) {
        Mensajes::mostrarInformacion(QStringLiteral("Sitúe el cursor en una sentencia SQL válida."));
        return std::nullopt;
    }
    if (bloque.estado == BloqueSQL::SinSentencia) {
        Mensajes::mostrarInformacion(
            QStringLiteral("Debe introducir una consulta SQL o situar el cursor en una existente."));
        return std::nullopt;
    }
    return bloque.texto;
}

// The focus is asked for on execution, without waiting for the rows to be read.
void Ejecucion::alEjecutarse(Query *tabla)
{
    if (m_enCurso.contains(tabla))
        emit enfocarEditor();
}

void Ejecucion::alLlegarFilas(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    // The figure is the total read so far, not the size of the last batch.
    emit panel(QStringLiteral("Leyendo… %1 registros").arg(numero(tabla->rowCount())));
    emit estadoCambiado();
}

void Ejecucion::alTerminar(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    // A result with columns empties the panel; a statement without one shows its count,
    // also when it was opened though it returns no rows.
    QString texto = tabla->active() ? QString()
                                    : QStringLiteral("Registros afectados: ") + QString::number(tabla->rowsAffected());
    // Only a result with columns leaves the text empty, so this notice does not hide a count of
    // affected rows.
    if (texto.isEmpty() && m_restablecida)
        texto = QStringLiteral("Conexión restablecida");
    emit panel(texto);
    // The clock started once for the whole run, so each query is timed from the common start. 1534
    // ms shows as "1,5", with the Spanish decimal comma.
    const QString segundos = QLocale(QLocale::Spanish).toString(m_reloj.elapsed() / 1000.0, 'f', 1);
    const qint64 filas = tabla->active() ? tabla->rowCount() : tabla->rowsAffected();
    const QString cuantos = numero(filas) + (filas == 1 ? QStringLiteral(" registro") : QStringLiteral(" registros"));
    emit resumen(tabla->active() ? QStringLiteral("%1 en %2 s").arg(cuantos, segundos)
                                 : QStringLiteral("%1 %2 en %3 s").arg(cuantos, filas == 1 ? QStringLiteral("afectado") : QStringLiteral("afectados"), segundos));
    terminar(tabla);
    // contarRegistros() raised the flag while rows were still arriving. It is lowered before the
    // box opens, so one request gives one box.
    if (m_contarAlTerminar && tabla->active()) {
        m_contarAlTerminar = false;
        mostrarNumeroRegistros(tabla);
    }
}

// Only a lost connection gets wording of its own, chosen by the step where it was lost: before the
// statement was sent nothing can have run, while afterwards the user must be told that it may
// have.
QString Ejecucion::mensajeDeFallo(const Query *tabla) const
{
    const DbError &error = tabla->error();
    if (!error.connectionLost())
        return error.message();
    switch (error.step()) {
    case DbError::Step::Leer:
        return QStringLiteral("Conexión perdida al leer filas, tras %1 registros: %2")
            .arg(numero(tabla->rowCount()), error.message());
    case DbError::Step::Enviar:
        return QStringLiteral("Conexión perdida al enviar la sentencia: %1").arg(error.message());
    case DbError::Step::Esperar:
        return QStringLiteral("Conexión perdida tras enviar la sentencia: puede que se haya ejecutado: %1")
            .arg(error.message());
    case DbError::Step::Conectar:
        return QStringLiteral("Conexión perdida al conectar: %1").arg(error.message());
    default:
        return error.message();
    }
}

// A failure ends in one of three ways: the same query goes again as typed, another query takes the
// statement over, or the error is shown. In the first two the list keeps an entry for the
// statement, so ejecutando() stays true.
void Ejecucion::alFallar(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    // A view whose rows have no ROWID of their own: the query goes again as it was typed.
    static const int sinRowid[] = {1445, 1446};
    // Only a rewritten statement has a hidden column. The new origin sets that count to 0, so a
    // second failure with the same code passes this test by and the retry cannot loop.
    if (tabla->origin && tabla->origin->hiddenTail > 0
        && std::find(std::begin(sinRowid), std::end(sinRowid), tabla->error().nativeCode()) != std::end(sinRowid)) {
        tabla->origin = Query::Origin{tabla->sqlText(), QStringLiteral("sus filas no tienen ROWID"), {}, {}, {}, 0};
        tabla->open();
        return;
    }
    // Never sent: the server refused the session, so it waits its turn on another.
    if (Query *otra = m_otraConsulta ? m_otraConsulta(tabla) : nullptr) {
        // The replacement takes the same place in the list, with no moment in between when nothing
        // seems to run. It must be a query vigilar() already follows, or its end would go
        // unnoticed.
        m_enCurso.replace(m_enCurso.indexOf(tabla), otra);
        otra->close();
        otra->sql = tabla->sql;
        // The origin travels with the text, so a ROWID rewrite and its possible retry work on the
        // new query too.
        otra->origin = tabla->origin;
        if (m_devuelve)
            otra->open();
        else
            otra->execSql();
        emit panel(QStringLiteral("Esperando sesión: %1").arg(tabla->error().message()));
        emit estadoCambiado();
        return;
    }
    emit panel(m_panelAntes);
    m_contarAlTerminar = false;
    // The window looks free again before the box asks for attention.
    terminar(tabla);
    Mensajes::mostrarError(mensajeDeFallo(tabla));
}

void Ejecucion::alCancelarse(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    // Rows already read tell a stop during the reading from one before the first row.
    emit panel(tabla->rowCount() > 0
                   ? QStringLiteral("Cancelado: %1 registros leídos").arg(numero(tabla->rowCount()))
                   : QStringLiteral("Sentencia cancelada"));
    // A count asked for earlier is dropped: it was to wait for the whole result, which will not
    // come.
    m_contarAlTerminar = false;
    terminar(tabla);
}

// Ends the run as alCancelarse() does, under other words.
void Ejecucion::alAbandonarse(Query *tabla)
{
    if (!m_enCurso.contains(tabla))
        return;
    emit panel(tabla->rowCount() > 0
                   ? QStringLiteral("Abandonada: %1 registros leídos").arg(numero(tabla->rowCount()))
                   : QStringLiteral("Sentencia abandonada"));
    m_contarAlTerminar = false;
    terminar(tabla);
}

// The query leaves the list before the signal goes out, because whoever hears it asks ejecutando()
// again.
void Ejecucion::terminar(Query *tabla)
{
    m_enCurso.removeAll(tabla);
    emit estadoCambiado();
}

// Only asks for the stop. Nothing is taken out of m_enCurso here: each query leaves it when its
// own signal arrives.
void Ejecucion::cancelar()
{
    if (m_exportacion)
        m_exportacion->cancelar();
    if (m_copia)
        m_copia->cancelar();
    // Only this sheet's sessions: the other sheets run on.
    for (Query *tabla : std::as_const(m_enCurso))
        tabla->connection()->cancel();
}

void Ejecucion::contarRegistros()
{
    for (Query *tabla : m_consultas()) {
        if (!tabla->active())
            continue;
        // A result still being read is counted once it is whole.
        if (tabla->filling()) {
            // alTerminar() shows the count when the result is complete.
            m_contarAlTerminar = true;
            continue;
        }
        mostrarNumeroRegistros(tabla);
    }
}

void Ejecucion::mostrarNumeroRegistros(Query *tabla)
{
    Mensajes::mostrarInformacion(QStringLiteral("Número de registros: %1").arg(tabla->recordCount()));
}

void Ejecucion::exportar(QWidget *ventana, QueryModel *rejilla)
{
    Query *consulta = rejilla ? rejilla->query() : nullptr;
    // A statement that returned no columns is not active, so it has nothing to export either.
    if (!consulta || !consulta->active()) {
        Mensajes::mostrarInformacion(QStringLiteral("No hay ningún resultado que exportar."));
        return;
    }
    // Null when the user closes the dialog without choosing a file; nothing has changed then.
    Exportacion *exportacion = Exportacion::pedirYEmpezar(ventana, consulta);
    if (!exportacion)
        return;
    m_exportacion = exportacion;
    const QString antes = m_panelActual();
    connect(exportacion, &Exportacion::progreso, this, [this](qint64 filas) {
        emit panel(QStringLiteral("Exportando… %1 registros").arg(numero(filas)));
    });
    connect(exportacion, &Exportacion::terminada, this, [this](qint64 filas) {
        emit panel(QStringLiteral("Exportados %1 registros").arg(numero(filas)));
    });
    connect(exportacion, &Exportacion::cancelada, this, [this] { emit panel(QStringLiteral("Exportación cancelada")); });
    // The panel text from before the export is captured by value and put back. The pointer is
    // cleared by hand because the export is deleted only later, and exportando() would still be
    // true while the box is open.
    connect(exportacion, &Exportacion::fallida, this, [this, antes](const QString &mensaje) {
        emit panel(antes);
        // The window looks free again before the box asks for attention.
        m_exportacion = nullptr;
        emit estadoCambiado();
        Mensajes::mostrarError(mensaje);
    });
    // A QPointer is already null when this signal is emitted, so exportando() answers false to
    // whoever listens.
    connect(exportacion, &QObject::destroyed, this, [this] { emit estadoCambiado(); });
    emit estadoCambiado();
}

void Ejecucion::copiar(QWidget *ventana, const QueryModel *rejilla, const QItemSelection &seleccion, bool cabeceras)
{
    // One copy at a time: a second Ctrl+C replaces the first, which says nothing more.
    if (m_copia) {
        // Cut before the cancel, so that neither "Copia cancelada" nor late progress overwrites
        // the panel text of the new copy.
        disconnect(m_copia, nullptr, this, nullptr);
        m_copia->cancelar();
    }
    CopiaRejilla *copia = CopiaRejilla::empezar(ventana, rejilla, seleccion, cabeceras);
    if (!copia)
        return;
    // Goes with this object: its thread is stopped and waited for, never left behind.
    copia->setParent(this);
    m_copia = copia;
    connect(copia, &CopiaRejilla::progreso, this, [this](qint64 hechas, qint64 filas) {
        emit panel(QStringLiteral("Copiando… %1 de %2 registros").arg(numero(hechas), numero(filas)));
    });
    connect(copia, &CopiaRejilla::terminada, this, [this](qint64 filas) {
        emit panel(QStringLiteral("Copiados %1 registros").arg(numero(filas)));
    });
    connect(copia, &CopiaRejilla::cancelada, this, [this] { emit panel(QStringLiteral("Copia cancelada")); });
    connect(copia, &QObject::destroyed, this, [this] { emit estadoCambiado(); });
    // Shown at once, before the first progress report.
    emit panel(QStringLiteral("Copiando… 0 de %1 registros").arg(numero(copia->filas())));
    emit estadoCambiado();
}
