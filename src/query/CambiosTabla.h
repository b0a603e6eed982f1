#pragma once

#include "connection/Catalogo.h"
#include "platform/db/RowEdits.h"
#include "platform/db/Session.h"

#include <QString>

#include <map>
#include <vector>

// Where a result's rows live and how one of them is named: the table, the result's
// columns that are its columns, and the key that picks out exactly one row (its primary
// key, a unique key over columns that are never NULL, or Oracle's ROWID).
struct TablaEditable
{
    Catalogo::Familia familia = Catalogo::Familia::MySQL;
    QString esquema; // empty: the session's own
    QString tabla;
    QString comilla; // how the server quotes a name; empty when it does not
    struct Columna
    {
        QString nombre; // empty: not a column of the table (the key's ROWID is named below)
        FieldKind tipo = FieldKind::Text;
        bool largo = false; // a long value (LOB, LONG, TEXT): never compared
        bool automatica = false; // the server fills it on an INSERT
    };
    std::vector<Columna> columnas; // one per field of the result, in order
    std::vector<int> clave;        // the fields that make the key
    int rowid = -1;                // the field that holds Oracle's ROWID, when the key is it
};

// One row's change, as the user saw it and left it.
struct CambioFila
{
    enum class Tipo { Actualizar, Borrar, Insertar };
    Tipo tipo = Tipo::Actualizar;
    qint64 fila = 0; // in the grid
    std::vector<RowEdits::Value> vistos;       // every field, as read (empty for a new row)
    std::map<int, RowEdits::Value> nuevos;     // the fields changed or typed
};

// The statements that carry changes to a table, made on the worker with the session that
// will run them: values are literals of its client library where it makes them (MySQL),
// else bound to markers. An UPDATE sets only what changed and finds its row by the key's
// value as read and every changed column still holding what the user saw; a DELETE, by
// the key and every value that is not long. Names are always quoted.
namespace CambiosTabla {

std::vector<EditStatement> sentencias(const TablaEditable &tabla, const std::vector<CambioFila> &cambios, Session &sesion);

// Reads the rows whose keys are given (each as the key's fields in order), all the result's
// fields in order: one statement for all of them.
EditStatement lectura(const TablaEditable &tabla, const std::vector<std::vector<RowEdits::Value>> &claves,
                      Session &sesion);

// The key of a row as the user saw it.
std::vector<RowEdits::Value> claveVista(const TablaEditable &tabla, const CambioFila &cambio);

// The key of a row after its change: the key's values as changed or typed, or, for a new
// row whose one key column the server fills, the value it gave (empty: not known).
std::vector<RowEdits::Value> claveTrasCambio(const TablaEditable &tabla, const CambioFila &cambio,
                                             const QByteArray &idGenerado);

// The statements as the window shows them before they go: each one's text as sent, and
// under it the values bound to its markers, as comments that are not sent.
QString vistaPrevia(const std::vector<EditStatement> &sentencias);

} // namespace CambiosTabla
