/*
 * Lets a result grid be edited and sends the edits back to the table they came from. When a query
 * ends, its fields and then the catalogue decide whether a row can be found again by a key, and
 * the answer is kept per model. Applying takes two jobs on the session's worker: one builds the
 * statements for a dialog, the next runs them in one transaction. The outcome is a new row store
 * or a list of conflicts for the grid. One apply runs at a time: empezarAplicar opens it,
 * terminarAplicar closes it, and worker callbacks check that their objects still exist.
 */
#include "EdicionRejilla.h"

#include "Ejecucion.h"
#include "UnidadAplicarCambios.h"
#include "connection/Catalogo.h"
#include "connection/ConexionBD.h"
#include "mensajes/Mensajes.h"
#include "platform/db/Connection.h"
#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "platform/db/RowStore.h"
#include "platform/db/SmallResult.h"
#include "platform/db/SqlTokens.h"

#include <QCryptographicHash>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <unordered_map>

namespace {

using Value = RowEdits::Value;
using Familia = Catalogo::Familia;

// Rows read back at a time by their keys.
constexpr size_t kFilasPorLectura = 200;

// A key's values as one text, to find a row read back by them.
QByteArray huella(const std::vector<Value> &valores)
{
    // The length before each value keeps the borders apart: "a","bc" gives 1:a2:bc while "ab","c"
    // gives 2:ab1:c. NULL gives N; and an empty text 0:, so these two differ as well.
    QByteArray h;
    for (const Value &v : valores) {
        if (!v) {
            h += "N;";
            continue;
        }
        h += QByteArray::number(v->size()) + ':' + *v;
    }
    return h;
}

// One row of a small result, by field position. A NULL cell becomes a Value that holds nothing,
// which is not the same as an empty text.
std::vector<Value> filaDe(SmallResult &r, qint64 fila, int columnas)
{
    std::vector<Value> valores;
    valores.reserve(size_t(columnas));
    for (int c = 0; c < columnas; ++c)
        valores.push_back(r.isNull(fila, c) ? Value() : Value(r.bytes(fila, c)));
    return valores;
}

// The rows of the given keys as the server has them now (nullopt: not there).
std::vector<std::optional<std::vector<Value>>> leerFilas(Session &sesion, const TablaEditable &tabla,
                                                         const std::vector<std::vector<Value>> &claves)
{
    const int columnas = int(tabla.columnas.size());
    // One slot per key, in the order of claves, as callers match rows to changes by index. A slot
    // stays nullopt when its key is empty or its row was not found.
    std::vector<std::optional<std::vector<Value>>> filas(claves.size());
    std::vector<size_t> sinLeer;
    // With 450 keys the stretches are 0 to 200, 200 to 400 and 400 to 450; hasta is one past the
    // last.
    for (size_t desde = 0; desde < claves.size(); desde += kFilasPorLectura) {
        const size_t hasta = std::min(claves.size(), desde + kFilasPorLectura);
        std::vector<std::vector<Value>> tramo;
        QHash<QByteArray, size_t> pedidas;
        for (size_t i = desde; i < hasta; ++i) {
            // An empty key asks for nothing: aplicarEnElTrabajador leaves it so for deleted rows.
            if (claves[i].empty())
                continue;
            tramo.push_back(claves[i]);
            // If two keys in a stretch are equal the later index replaces the earlier, which then
            // finds its slot empty and is read alone further down.
            pedidas.insert(huella(claves[i]), i);
        }
        // A stretch of nothing but empty keys would make a query without any key to look for.
        if (tramo.empty())
            continue;
        SmallResult leidas;
        sesion.executeEdit(CambiosTabla::lectura(tabla, tramo, sesion), &leidas);
        for (qint64 f = 0; f < leidas.rowCount(); ++f) {
            std::vector<Value> fila = filaDe(leidas, f, columnas);
            // Rows may come back in any order and some may be missing, so the key is taken out of
            // the row itself and looked up. tabla.clave holds positions within the row.
            std::vector<Value> clave;
            for (int campo : tabla.clave)
                clave.push_back(fila[size_t(campo)]);
            if (const auto it = pedidas.constFind(huella(clave)); it != pedidas.cend())
                filas[*it] = std::move(fila);
        }
        // Done once the whole stretch is read, when a slot still empty means that no returned key
        // matched byte for byte.
        for (size_t i = desde; i < hasta; ++i) {
            if (!claves[i].empty() && !filas[i])
                sinLeer.push_back(i);
        }
    }
    // A key the server writes otherwise (a number typed as "07", a case the collation
    // ignores) is asked for alone: its one row is the one.
    for (size_t i : sinLeer) {
        // No rows means the row is gone; more than one could not be told apart. Both leave the
        // slot at nullopt.
        SmallResult leida;
        sesion.executeEdit(CambiosTabla::lectura(tabla, {claves[i]}, sesion), &leida);
        if (leida.rowCount() == 1)
            filas[i] = filaDe(leida, 0, columnas);
    }
    return filas;
}

// The columns whose value the statement of a change asked the server about.
std::vector<int> comprobadas(const TablaEditable &tabla, const CambioFila &c)
{
    // An update is compared only on the columns it sets: if it sets column 2, a change by another
    // session in column 5 is no conflict. A deletion is compared on the whole row, except the row
    // identifier and the long columns.
    std::vector<int> columnas;
    if (c.tipo == CambioFila::Tipo::Actualizar) {
        for (const auto &[campo, v] : c.nuevos)
            columnas.push_back(campo);
    } else {
        for (int campo = 0; campo < int(tabla.columnas.size()); ++campo) {
            if (campo != tabla.rowid && !tabla.columnas[size_t(campo)].largo)
                columnas.push_back(campo);
        }
    }
    return columnas;
}

// A row that stopped the apply. Without servidor the row was not found, or it was a new row. With
// servidor and no columnas, its statement failed the count though no compared column differs. fila
// counts from 0; the messages add 1.
struct Conflicto
{
    qint64 fila;
    std::optional<std::vector<Value>> servidor;
    std::vector<int> columnas; // where the server holds something else than what was seen
};

// What the worker hands back to the window. filas is set only when everything was applied, and
// mostrarResultado tells success from conflict by it; in a conflict aplicadas stays at 0.
struct Resultado
{
    std::vector<Conflicto> conflictos;
    std::shared_ptr<RowStore> filas; // the result as it is now, when everything was applied
    qint64 aplicadas = 0;
};

// After a statement found other than one row: which rows changed on the server since
// they were read, always with the one that failed.
std::vector<Conflicto> buscarConflictos(Session &sesion, const TablaEditable &tabla,
                                        const std::vector<CambioFila> &cambios, size_t fallida)
{
    // Position k here goes with claves[k] and filas[k]. New rows have nothing on the server to
    // compare, so with an insertion at index 1 of three changes cuales is 0, 2.
    std::vector<size_t> cuales;
    std::vector<std::vector<Value>> claves;
    for (size_t i = 0; i < cambios.size(); ++i) {
        if (cambios[i].tipo == CambioFila::Tipo::Insertar)
            continue;
        cuales.push_back(i);
        claves.push_back(CambiosTabla::claveVista(tabla, cambios[i]));
    }
    // The caller has rolled back before this, so the rows read do not carry the changes that this
    // same apply had already sent.
    const auto filas = leerFilas(sesion, tabla, claves);
    std::vector<Conflicto> conflictos;
    for (size_t k = 0; k < cuales.size(); ++k) {
        const CambioFila &c = cambios[cuales[k]];
        // Starts with no columns; a row that is gone keeps it so, as there is nothing to compare
        // it with.
        Conflicto conflicto{c.fila, filas[k], {}};
        if (filas[k]) {
            for (int campo : comprobadas(tabla, c)) {
                if ((*filas[k])[size_t(campo)] != c.vistos[size_t(campo)])
                    conflicto.columnas.push_back(campo);
            }
        }
        // The failed change is listed even if its row looks the same as before, so a refused apply
        // never comes back with an empty list.
        if (!filas[k] || !conflicto.columnas.empty() || cuales[k] == fallida)
            conflictos.push_back(std::move(conflicto));
    }
    // A new row refused by the count (a trigger that removed it) is the one that failed.
    if (cambios[fallida].tipo == CambioFila::Tipo::Insertar)
        conflictos.push_back({cambios[fallida].fila, std::nullopt, {}});
    return conflictos;
}

// Copies one value into the store being built, keeping NULL apart from an empty text.
void anadir(RowStore &destino, const Value &v)
{
    if (v)
        destino.addCell(v->constData(), v->size());
    else
        destino.addNull();
}

// The result with the changes in it: deleted rows gone, changed rows as read back (or as
// the user left them when they could not be), new rows at the end.
std::shared_ptr<RowStore> fusionar(const RowStore &antes, const std::vector<CambioFila> &cambios,
                                   const std::vector<std::optional<std::vector<Value>>> &releidas)
{
    const int columnas = antes.columnCount();
    auto despues = std::make_shared<RowStore>(columnas);
    // From a row number in the old store to its index in cambios. Insertions stay out, since their
    // rows are not in that store.
    std::unordered_map<qint64, size_t> porFila;
    for (size_t i = 0; i < cambios.size(); ++i) {
        if (cambios[i].tipo != CambioFila::Tipo::Insertar)
            porFila.emplace(cambios[i].fila, i);
    }
    // Writes one changed row. If it could not be read back, each column takes the new value, else
    // the one seen, else NULL. A new row has no vistos, so one with only column 1 typed out of
    // three becomes NULL, value, NULL.
    const auto comoQuedo = [&](size_t i) {
        const CambioFila &c = cambios[i];
        if (releidas[i]) {
            for (const Value &v : *releidas[i])
                anadir(*despues, v);
        } else {
            for (int col = 0; col < columnas; ++col) {
                const auto nuevo = c.nuevos.find(col);
                anadir(*despues, nuevo != c.nuevos.end() ? nuevo->second
                                 : c.vistos.empty()    ? Value()
                                                       : c.vistos[size_t(col)]);
            }
        }
        despues->endRow();
    };
    RowStore::Reader lector(antes);
    while (lector.next()) {
        // Untouched rows are copied cell by cell and updated ones rewritten in place. A deleted
        // row enters neither branch, so those below move up: without row 3, the old row 4 becomes
        // row 3.
        const auto it = porFila.find(lector.row());
        if (it == porFila.end()) {
            for (int col = 0; col < columnas; ++col) {
                const RowStore::Cell &celda = lector[col];
                if (celda.null)
                    despues->addNull();
                else
                    despues->addCell(celda.bytes.data(), celda.bytes.size());
            }
            despues->endRow();
        } else if (cambios[it->second].tipo != CambioFila::Tipo::Borrar) {
            comoQuedo(it->second);
        }
    }
    // New rows go after the old ones, in the order of cambios, which is the order they had in the
    // grid.
    for (size_t i = 0; i < cambios.size(); ++i) {
        if (cambios[i].tipo == CambioFila::Tipo::Insertar)
            comoQuedo(i);
    }
    despues->publish();
    return despues;
}

// Only the text changes; category, codes and step are carried over, so whoever handles the error
// can still tell what kind it was.
DbError conPrefijo(const DbError &e, const QString &prefijo)
{
    return DbError(prefijo + e.message(), e.category(), e.nativeCode(), e.sqlState(), e.step());
}

// On the sheet's session: the statements in one transaction, each to touch one row.
Resultado aplicarEnElTrabajador(Session &sesion, const TablaEditable &tabla, const std::vector<CambioFila> &cambios,
                                const std::vector<EditStatement> &sentencias, const RowStore &antes,
                                const CancelFlag &parar, std::atomic<bool> &confirmando)
{
    Resultado r;
    // Runs parallel to cambios; only the entries of insertions get filled.
    std::vector<QByteArray> generados(cambios.size());
    // A stop, or a worker left behind whose call came back at last: nothing more is sent,
    // and what was sent is rolled back below.
    const auto siParar = [&] {
        // Thrown from inside the try block below, so that it goes through the same rollback as a
        // failed statement.
        if (parar.requested)
            throw DbError(QStringLiteral("Cancelado: no se ha aplicado ningún cambio"), DbError::Category::Cancelada);
    };
    // Outside the try block: if the transaction cannot be opened there is none to roll back.
    sesion.beginTransaction();
    try {
        for (size_t i = 0; i < sentencias.size(); ++i) {
            // Asked before each statement, so a stop takes effect between two of them instead of
            // after the whole list.
            siParar();
            qint64 tocadas = 0;
            try {
                tocadas = sesion.executeEdit(sentencias[i], nullptr);
            } catch (const DbError &e) {
                // A lost connection goes up as it is, because the outer handler gives it a message
                // of its own; prefixed here it would carry two.
                if (e.connectionLost())
                    throw;
                // Both numbers are shown from 1: i = 2 on row 9 reads "Sentencia 3 (fila 10)".
                throw conPrefijo(e, QStringLiteral("No se ha aplicado ningún cambio. Sentencia %1 (fila %2): ")
                                        .arg(i + 1)
                                        .arg(cambios[i].fila + 1));
            }
            // Zero means that the statement no longer matched its row, more than one that it
            // reached others too. Either undoes the whole batch, and the rollback goes first so
            // that the conflicts are read from the server's own state.
            if (tocadas != 1) {
                sesion.rollback();
                r.conflictos = buscarConflictos(sesion, tabla, cambios, i);
                return r;
            }
            // Read straight after its own insertion, before a later one can replace it.
            if (cambios[i].tipo == CambioFila::Tipo::Insertar)
                generados[i] = sesion.lastInsertId();
        }
        // The last point at which a stop still means that nothing was applied.
        siParar();
        // Set before the commit is sent. If the connection drops from here on, the server may have
        // committed without its answer arriving, so the message must not promise that nothing was
        // applied. sinRespuesta reads the same flag from outside the worker.
        confirmando = true;
        sesion.commit();
    } catch (const DbError &e) {
        // There is no session left to roll back on, so this only picks the message, by whether the
        // commit had been started.
        if (e.connectionLost()) {
            throw conPrefijo(e, confirmando ? QStringLiteral("Conexión perdida al confirmar los cambios: puede que se "
                                                                "hayan aplicado. Vuelva a ejecutar la consulta para verlo: ")
                                               : QStringLiteral("Conexión perdida: no se ha aplicado ningún cambio (la "
                                                                "transacción terminó con la sesión): "));
        }
        try {
            sesion.rollback();
        } catch (const DbError &) {
            // The failure told is the statement's.
        }
        throw;
    }
    r.aplicadas = qint64(cambios.size());
    // What the server made of them: defaults, triggers, generated columns, new keys.
    std::vector<std::vector<Value>> claves(cambios.size());
    // Deleted rows keep an empty key and are not read. An insertion passes on the identifier the
    // server gave it, as its key may not have been typed by the user.
    for (size_t i = 0; i < cambios.size(); ++i) {
        if (cambios[i].tipo != CambioFila::Tipo::Borrar)
            claves[i] = CambiosTabla::claveTrasCambio(tabla, cambios[i], generados[i]);
    }
    // leerFilas answers by the index of the key, which here is that of the change, as fusionar
    // expects.
    r.filas = fusionar(antes, cambios, leerFilas(sesion, tabla, claves));
    return r;
}

// True only for the same statements in the same order, with equal text and equal bound values,
// NULL and binary marks included. confirmar relies on it to run just what the dialog showed.
bool iguales(const std::vector<EditStatement> &a, const std::vector<EditStatement> &b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (a[i].sql != b[i].sql || a[i].values.size() != b[i].values.size())
            return false;
        for (size_t v = 0; v < a[i].values.size(); ++v) {
            const EditValue &x = a[i].values[v];
            const EditValue &y = b[i].values[v];
            if (x.null != y.null || x.binary != y.binary || x.bytes != y.bytes)
                return false;
        }
    }
    return true;
}

// A value for a message: one of 250 bytes shows the first 200 and an ellipsis. NULL goes without
// the «» marks, so it is not taken for a text that says NULL.
QString mostrado(const Value &v)
{
    if (!v)
        return QStringLiteral("NULL");
    QString texto = QString::fromUtf8(v->left(200));
    if (v->size() > 200)
        texto += u'…';
    return u'«' + texto + u'»';
}

// The answer of an apply on the grid: the result as the server has it now, or the
// rows in conflict and why.
void mostrarResultado(EdicionRejilla &edicion, QueryModel &modelo, const Resultado &resultado)
{
    if (resultado.filas) {
        modelo.query()->replaceStore(resultado.filas);
        emit edicion.panel(QStringLiteral("Cambios aplicados: %1").arg(Ejecucion::numero(resultado.aplicadas)));
        return;
    }
    QStringList detalles;
    for (const Conflicto &c : resultado.conflictos) {
        // Every conflict is marked on the grid; the limit below only shortens the message.
        modelo.setConflict(c.fila, c.servidor);
        // Checked once per row, not per line: with 9 lines written, a row that differs in 4
        // columns still adds all of them and the list ends at 13.
        if (detalles.size() >= 10)
            continue;
        if (!c.servidor) {
            detalles << QStringLiteral("Fila %1: ya no está en el servidor.").arg(c.fila + 1);
            continue;
        }
        for (int campo : c.columnas) {
            detalles << QStringLiteral("Fila %1, %2: el servidor tiene ahora %3.")
                            .arg(c.fila + 1)
                            .arg(modelo.query()->field(campo).name, mostrado((*c.servidor)[size_t(campo)]));
        }
        // The row is there and no compared column differs, yet its statement did not touch exactly
        // one row.
        if (c.columnas.empty())
            detalles << QStringLiteral("Fila %1: el servidor no la cambió como se esperaba.").arg(c.fila + 1);
    }
    // Counts all the rows in conflict, including those the list above left out.
    const qsizetype enConflicto = resultado.conflictos.size();
    emit edicion.panel(enConflicto == 1 ? QStringLiteral("Cambios sin aplicar: 1 fila en conflicto")
                                        : QStringLiteral("Cambios sin aplicar: %1 filas en conflicto")
                                              .arg(Ejecucion::numero(enConflicto)));
    Mensajes::mostrarError(
        QStringLiteral("No se ha aplicado ningún cambio: otra sesión cambió o borró filas desde que se "
                       "leyeron.\n\n%1\n\nLas filas en conflicto muestran ahora lo que tiene el servidor, con "
                       "sus cambios encima; «Aplicar cambios» los enviará contra esos valores")
            .arg(detalles.join(u'\n')));
}

// ODBC may have any server behind it, so it gets the common dialect.
SqlDialect dialectoDe(Familia familia)
{
    switch (familia) {
    case Familia::MySQL:
        return SqlDialect::MySql;
    case Familia::Oracle:
        return SqlDialect::Oracle;
    case Familia::ODBC:
        break;
    }
    return SqlDialect::Common;
}

} // namespace

EdicionRejilla::EdicionRejilla(QObject *parent) : QObject(parent) {}

// Has to be called once for a model before its result can be edited: aplicar turns away a model
// that has no entry here.
void EdicionRejilla::vigilar(QueryModel *modelo, ConexionBD *conexion)
{
    m_modelos[modelo].conexion = conexion;
    Query *consulta = modelo->query();
    connect(consulta, &Query::started, this, [this, modelo] {
        Vigilado &v = m_modelos[modelo];
        // A new run makes the old answer stale. Raising the number also ends a wait for the key of
        // the previous result, which compares it before going on.
        ++v.resultado;
        v.tabla.reset();
    });
    connect(consulta, &Query::finished, this, [this, modelo] { Mensajes::proteger([&] { examinar(modelo); }); });
    // The pointer serves only as the map's key here, as the model is already being destroyed.
    connect(modelo, &QObject::destroyed, this, [this, modelo] { m_modelos.remove(modelo); });
    connect(modelo, &QueryModel::editsChanged, this, &EdicionRejilla::estadoCambiado);
    connect(modelo, &QueryModel::editableChanged, this, &EdicionRejilla::estadoCambiado);
}

void EdicionRejilla::examinar(QueryModel *modelo)
{
    Vigilado &v = m_modelos[modelo];
    // Identifies this examination. elegirClave may come much later, and it goes on only if the
    // number is still the same.
    const quint64 resultado = ++v.resultado;
    // Until a key is found there is no table, and without one aplicar does nothing.
    v.tabla.reset();
    const Query *consulta = modelo->query();
    if (!consulta->active())
        return;
    // A reason recorded with the query is final only if no hidden columns were added to it;
    // otherwise the fields below decide.
    if (consulta->origin && consulta->origin->hiddenTail == 0 && !consulta->origin->whyNot.isEmpty()) {
        modelo->setEditable(false, consulta->origin->whyNot);
        return;
    }
    TablaEditable tabla;
    tabla.familia = v.conexion->familia();
    // An ODBC driver without identifier quotes reports a blank, which trimming turns into an empty
    // text.
    tabla.comilla = consulta->connection()->identifierQuote().trimmed();
    const int visibles = consulta->visibleFieldCount();
    for (int i = 0; i < consulta->fieldCount(); ++i) {
        const Field &f = consulta->field(i);
        TablaEditable::Columna columna;
        columna.nombre = f.hidden ? QString() : f.baseColumn;
        columna.tipo = f.kind;
        // Long columns are left out when a deleted row is compared with the server. Binary ones
        // count as long except in MySQL.
        columna.largo = f.memo || (f.kind == FieldKind::Binary && tabla.familia != Familia::MySQL);
        columna.automatica = f.autoIncrement;
        // Added before any of the checks, hidden fields too, so that a position in tabla.columnas
        // is the field's position in the query.
        tabla.columnas.push_back(columna);
        if (f.hidden) {
            tabla.rowid = i;
            continue;
        }
        // One column that does not come straight from a table, such as a sum, makes the whole
        // result read-only.
        if (f.baseTable.isEmpty() || f.baseColumn.isEmpty()) {
            modelo->setEditable(false, calculada());
            return;
        }
        // The first field sets the table and the later visible ones must agree with it, so a join
        // that shows columns of two tables stops here.
        if (i == 0) {
            tabla.esquema = f.baseSchema;
            tabla.tabla = f.baseTable;
        } else if (f.baseTable != tabla.tabla || f.baseSchema != tabla.esquema) {
            modelo->setEditable(false, variasTablas());
            return;
        }
    }
    if (visibles == 0)
        return;
    // The hidden row identifier is key enough by itself, with no need to ask the catalogue.
    if (tabla.rowid >= 0) {
        tabla.clave = {tabla.rowid};
        v.tabla = tabla;
        modelo->setEditable(true);
        return;
    }
    // Without its hidden identifier an Oracle result is not editable; no primary key is looked
    // for.
    if (tabla.familia == Familia::Oracle) {
        modelo->setEditable(false, sinClave());
        return;
    }
    // The key is the catalogue's: the table's primary key or a unique one that is never NULL.
    // ODBC names the current catalog's tables without a schema.
    if (tabla.familia == Familia::ODBC)
        tabla.esquema.clear();
    Catalogo *catalogo = v.conexion->catalogo();
    const Catalogo::Estado estado = catalogo->pedirDetalle(tabla.esquema, tabla.tabla);
    // A failed read goes on as well, since elegirClave is what tells the user why.
    if (estado == Catalogo::Estado::Listo || estado == Catalogo::Estado::Fallido) {
        elegirClave(modelo, resultado, tabla);
        return;
    }
    modelo->setEditable(false, QStringLiteral("se está leyendo la clave de la tabla…"));
    // Exists only to own the two connections below: deleting it drops both, so the wait ends
    // whichever signal comes first.
    auto *espera = new QObject(this);
    const QPointer<QueryModel> m(modelo);
    const auto intentar = [this, espera, m, resultado, tabla, catalogo] {
        // The model is gone or has a newer result, so this answer is for nobody.
        if (!m || m_modelos.value(m).resultado != resultado) {
            espera->deleteLater();
            return;
        }
        // The signal does not tell this handler which table arrived, so the state of this one is
        // asked for; while it is still loading the wait goes on.
        const Catalogo::Estado e = catalogo->estadoDetalle(tabla.esquema, tabla.tabla);
        if (e == Catalogo::Estado::Cargando)
            return;
        // Deferred, because this code runs from a connection that espera holds.
        espera->deleteLater();
        Mensajes::proteger([&] { elegirClave(m, resultado, tabla); });
    };
    connect(catalogo, &Catalogo::llegado, espera, intentar);
    // Starts again from the fields, which asks the catalogue for the detail once more.
    connect(catalogo, &Catalogo::olvidado, espera, [this, espera, m, resultado] {
        espera->deleteLater();
        if (m && m_modelos.value(m).resultado == resultado)
            Mensajes::proteger([&] { examinar(m); });
    });
}

void EdicionRejilla::elegirClave(QueryModel *modelo, quint64 resultado, TablaEditable tabla)
{
    Vigilado &v = m_modelos[modelo];
    if (v.resultado != resultado)
        return;
    Catalogo *catalogo = v.conexion->catalogo();
    const Catalogo::Detalle *detalle = catalogo->detalle(tabla.esquema, tabla.tabla);
    if (!detalle || detalle->columnas.empty()) {
        const QString aviso = catalogo->avisoDetalle(tabla.esquema, tabla.tabla);
        modelo->setEditable(false, aviso.isEmpty() ? sinClave()
                                                   : QStringLiteral("no se pudo leer la clave de la tabla: %1").arg(aviso));
        return;
    }
    // A unique index lets several rows in with NULL in it, so a column that may be NULL cannot
    // single out a row. A column the detail does not list counts as one that may be.
    const auto nuncaNula = [&](const QString &columna) {
        return std::any_of(detalle->columnas.begin(), detalle->columnas.end(), [&](const Catalogo::ColumnaDetalle &c) {
            return !c.nula && c.nombre.compare(columna, Qt::CaseInsensitive) == 0;
        });
    };
    // Points into detalle, so it is used up before this method returns. The primary key goes to
    // the front: indexes u1, primary, u2 are tried as primary, u1, u2.
    std::vector<const Catalogo::Indice *> candidatas;
    for (const Catalogo::Indice &i : detalle->indices) {
        if (i.nombre == detalle->clavePrimaria && i.unico)
            candidatas.insert(candidatas.begin(), &i);
        else if (i.unico && std::all_of(i.columnas.begin(), i.columnas.end(), nuncaNula))
            candidatas.push_back(&i);
    }
    const Query *consulta = modelo->query();
    for (const Catalogo::Indice *indice : candidatas) {
        // Each key column is looked for among the visible fields, and the first match is taken if
        // it was selected twice. A key on (a, b) with only a and c selected finds one of two and
        // is passed over for the next candidate.
        std::vector<int> clave;
        for (const QString &columna : indice->columnas) {
            for (int i = 0; i < consulta->visibleFieldCount(); ++i) {
                if (consulta->field(i).baseColumn.compare(columna, Qt::CaseInsensitive) == 0) {
                    clave.push_back(i);
                    break;
                }
            }
        }
        if (!indice->columnas.isEmpty() && clave.size() == size_t(indice->columnas.size())) {
            tabla.clave = std::move(clave);
            v.tabla = tabla;
            modelo->setEditable(true);
            return;
        }
    }
    modelo->setEditable(false, sinClave());
}

// The edits of the grid as a list apart from the model, for the worker to use: changed and deleted
// rows first, added ones last.
std::vector<CambioFila> EdicionRejilla::cambiosDe(const QueryModel *modelo) const
{
    std::vector<CambioFila> cambios;
    const RowEdits *e = modelo->edits();
    if (!e)
        return cambios;
    const int campos = e->columnCount();
    for (qint64 fila : e->changedRows()) {
        CambioFila c;
        c.fila = fila;
        c.tipo = e->deleted(fila) ? CambioFila::Tipo::Borrar : CambioFila::Tipo::Actualizar;
        c.vistos.reserve(size_t(campos));
        // All the columns are kept, not just the changed ones, because vistos is looked up by
        // column position when comparing and merging.
        for (int col = 0; col < campos; ++col)
            c.vistos.push_back(e->original(fila, col));
        if (c.tipo == CambioFila::Tipo::Actualizar) {
            for (int col : e->changedColumns(fila))
                c.nuevos.emplace(col, e->value(fila, col));
        }
        cambios.push_back(std::move(c));
    }
    // Added rows are numbered after the stored ones: with 100 stored and 2 added they are 100 and
    // 101. Only typed columns go in, and vistos stays empty.
    for (qint64 fila = e->storeRows(); fila < e->rowCount(); ++fila) {
        CambioFila c;
        c.fila = fila;
        c.tipo = CambioFila::Tipo::Insertar;
        for (int col : e->typedColumns(fila))
            c.nuevos.emplace(col, e->value(fila, col));
        cambios.push_back(std::move(c));
    }
    return cambios;
}

void EdicionRejilla::aplicar(QWidget *ventana, QueryModel *modelo)
{
    if (!modelo || !modelo->hasEdits())
        return;
    const auto it = m_modelos.constFind(modelo);
    if (it == m_modelos.cend() || !it->tabla || !modelo->editable())
        return;
    Connection *sesion = modelo->query()->connection();
    // The session is idle while the dialog is open, so being busy is not enough to keep out a
    // second apply.
    if (sesion->busy() || aplicando()) {
        Mensajes::mostrarInformacion(QStringLiteral("Espere a que termine lo que se está ejecutando en esta pestaña."));
        return;
    }
    // A copy, since the entry loses its table as soon as the query runs again.
    const TablaEditable tabla = *it->tabla;
    std::vector<CambioFila> cambios = cambiosDe(modelo);
    // Before the job is queued, so that the session is already watched if it closes or is
    // abandoned with the job pending.
    empezarAplicar(sesion);
    emit panel(QStringLiteral("Preparando los cambios…"));
    const QPointer<EdicionRejilla> yo(this);
    const QPointer<QueryModel> m(modelo);
    const QPointer<QWidget> v(ventana);
    sesion->run(
        [yo, m, v, tabla, cambios = std::move(cambios)](const JobContext &contexto) {
            // The statements are written on the worker because building them takes the open
            // session. This first job sends no changes.
            Session &s = contexto.openSession();
            std::vector<EditStatement> previstas = CambiosTabla::sentencias(tabla, cambios, s);
            contexto.reply([yo, m, v, tabla, cambios, previstas = std::move(previstas)]() mutable {
                if (!yo)
                    return;
                // The dialog waits for the user: shown from an event of its own.
                QTimer::singleShot(0, yo, [yo, m, v, tabla, cambios = std::move(cambios),
                                           previstas = std::move(previstas)]() mutable {
                    Mensajes::proteger([&] { yo->confirmar(v, m, tabla, std::move(cambios), std::move(previstas)); });
                });
            });
        },
        [yo](const DbError &error) {
            // Ends the apply here too; otherwise every later one would be turned away as still
            // running.
            if (!yo)
                return;
            yo->terminarAplicar();
            emit yo->panel(QString());
            Mensajes::proteger([&] { Mensajes::mostrarError(error.message()); });
        });
}

void EdicionRejilla::confirmar(QWidget *ventana, QPointer<QueryModel> modelo, const TablaEditable &tabla,
                               std::vector<CambioFila> cambios, std::vector<EditStatement> previstas)
{
    // A session closed or left behind meanwhile ended the apply already.
    if (!m_aplicando)
        return;
    if (!modelo || !modelo->query()->active()) {
        terminarAplicar();
        return;
    }
    // Tells the dialog whether some statement carries values apart from its text.
    const bool ligados = std::any_of(previstas.begin(), previstas.end(),
                                     [](const EditStatement &s) { return !s.values.empty(); });
    TformAplicarCambios dialogo(ventana);
    dialogo.mostrar(CambiosTabla::vistaPrevia(previstas), int(previstas.size()), ligados, int(dialectoDe(tabla.familia)));
    // The dialog runs its own event loop, in which the model may be destroyed or its result
    // closed, so both are checked again after it.
    if (dialogo.exec() != QDialog::Accepted || !modelo || !modelo->query()->active()) {
        terminarAplicar();
        emit panel(QStringLiteral("Cambios sin aplicar"));
        return;
    }
    emit panel(QStringLiteral("Aplicando %1 cambios…").arg(Ejecucion::numero(qint64(cambios.size()))));
    Query *consulta = modelo->query();
    // Holding the store keeps the old rows alive for the worker to merge, whatever the query does
    // meanwhile.
    const std::shared_ptr<const RowStore> antes = consulta->store();
    const QPointer<EdicionRejilla> yo(this);
    // The worker gets its own hold on the flag. If it is left behind and another apply starts with
    // a new flag, it goes on writing to the old one.
    const std::shared_ptr<std::atomic<bool>> confirmando = m_confirmando;
    consulta->connection()->run(
        [yo, modelo, tabla, cambios = std::move(cambios), previstas = std::move(previstas), antes,
         confirmando](const JobContext &contexto) {
            Session &s = contexto.openSession();
            // What runs is what was shown, or nothing: a session made again meanwhile could
            // write its literals otherwise.
            if (!iguales(CambiosTabla::sentencias(tabla, cambios, s), previstas))
                throw DbError(QStringLiteral("No se ha enviado nada: la sesión cambió y las sentencias ya no serían "
                                             "las que se mostraron. Vuelva a aplicar los cambios."));
            auto resultado = std::make_shared<Resultado>(
                aplicarEnElTrabajador(s, tabla, cambios, previstas, *antes, contexto.cancel(), *confirmando));
            contexto.reply([yo, modelo, resultado] {
                if (!yo)
                    return;
                // Closed before the result is shown, so that the apply is not still marked as
                // running while a message waits for the user.
                yo->terminarAplicar();
                if (modelo)
                    Mensajes::proteger([&] { mostrarResultado(*yo, *modelo, *resultado); });
            });
        },
        [yo](const DbError &error) {
            if (!yo)
                return;
            yo->terminarAplicar();
            emit yo->panel(QStringLiteral("Cambios sin aplicar"));
            Mensajes::proteger([&] { Mensajes::mostrarError(error.message()); });
        });
}

void EdicionRejilla::empezarAplicar(Connection *sesion)
{
    m_aplicando = true;
    m_sesion = sesion;
    // A new flag for each apply, so that it starts as not yet confirming.
    m_confirmando = std::make_shared<std::atomic<bool>>(false);
    // A session that lets go of its worker, or closes, never answers the job.
    m_vigilancia << connect(sesion, &Connection::abandoned, this, [this] { sinRespuesta(true); })
                 << connect(sesion, &Connection::beforeDisconnect, this, [this] { sinRespuesta(false); });
    emit estadoCambiado();
}

void EdicionRejilla::terminarAplicar()
{
    // Once the apply has ended, closing its session must no longer be told as an apply without an
    // answer.
    for (const QMetaObject::Connection &c : std::as_const(m_vigilancia))
        disconnect(c);
    m_vigilancia.clear();
    m_sesion.clear();
    m_aplicando = false;
    emit estadoCambiado();
}

// Ends an apply whose job will not answer. A session left behind gets a message besides the
// panel's text; one being disconnected gets only the text.
void EdicionRejilla::sinRespuesta(bool abandonada)
{
    if (!m_aplicando)
        return;
    // Decides between "may have been applied" and "not applied", by whether the worker had reached
    // the commit.
    const bool confirmando = m_confirmando && *m_confirmando;
    terminarAplicar();
    emit panel(QStringLiteral("Cambios sin aplicar"));
    if (!abandonada)
        return;
    Mensajes::proteger([&] {
        Mensajes::mostrarError(
            confirmando ? QStringLiteral("El servidor no contestó al confirmar los cambios: puede que se hayan aplicado. "
                                         "Vuelva a ejecutar la consulta para verlo.")
                        : QStringLiteral("El servidor no contestó: los cambios siguen en la rejilla sin aplicar."));
    });
}

// Only asks the session to stop. The apply stays open until its job answers or fails, and that
// closes it.
void EdicionRejilla::cancelar()
{
    if (m_aplicando && m_sesion)
        m_sesion->cancel();
}

void EdicionRejilla::descartar(QueryModel *modelo)
{
    if (modelo && modelo->hasEdits()) {
        modelo->discardEdits();
        emit panel(QStringLiteral("Cambios descartados"));
    }
}

// Whether the caller may go on and lose the edits: true if there are none or the user chose to
// discard them. It does not discard them itself.
bool EdicionRejilla::puedenPerderse(QWidget *ventana, const QueryModel *modelo, const QString &hoja)
{
    if (!modelo || !modelo->hasEdits())
        return true;
    const qint64 cuantos = modelo->edits()->changeCount();
    QMessageBox caja(QMessageBox::Question, Mensajes::tituloAplicacion(),
                     QStringLiteral("La rejilla de «%1» tiene %2 sin aplicar. ¿Descartarlos?")
                         .arg(hoja, cuantos == 1 ? QStringLiteral("un cambio")
                                                 : QStringLiteral("%1 cambios").arg(Ejecucion::numero(cuantos))),
                     QMessageBox::NoButton, ventana);
    QPushButton *descartar = caja.addButton(QStringLiteral("&Descartar"), QMessageBox::DestructiveRole);
    // Enter keeps the changes.
    caja.setDefaultButton(caja.addButton(QStringLiteral("&Cancelar"), QMessageBox::RejectRole));
    // With buttons of its own the box is judged by the button clicked, not by what exec returns.
    // Esc counts as Cancelar, so it keeps the changes.
    caja.exec();
    return caja.clickedButton() == descartar;
}
