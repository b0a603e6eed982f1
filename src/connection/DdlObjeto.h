#pragma once

#include "Catalogo.h"
#include "NombresSQL.h"

#include <functional>

// What the object browser reads of one object beyond the catalog's lists: its DDL as
// the server would recreate it, and its rows counted. Both run quietly on the catalog's
// connection and answer on the window's thread.
namespace DdlObjeto {

struct Texto
{
    QString texto;
    // Put together from the catalog because the server would not give the DDL itself.
    bool reconstruido = false;
};

NombresSQL::Dialecto dialecto(const Catalogo &catalogo);
// The object's name as it goes into a statement: "schema.name" with each part quoted
// when it must be; without a schema, the name alone.
QString nombreCompleto(const QString &esquema, const QString &nombre, const NombresSQL::Dialecto &dialecto);
// The same after every part of calificacion (Catalogo::calificacion's).
QString nombreCompleto(const QStringList &calificacion, const QString &nombre, const NombresSQL::Dialecto &dialecto);
// The statement that reads the first rows of a table or view, in the server's dialect
// (an ODBC source of the Oracle kind too).
QString primerasFilas(const QString &nombreCompleto, const NombresSQL::Dialecto &dialecto, int filas);
// A CREATE TABLE put together from a table's detail.
// clavesDentro: the foreign keys inside the CREATE TABLE, for servers that add none later
// (SQLite); else one ALTER TABLE each after it.
QString crearTabla(const QString &nombreCompleto, const Catalogo::Detalle &detalle, const NombresSQL::Dialecto &dialecto,
                   bool clavesDentro = false);

using Listo = std::function<void(const Texto &texto)>;
using Contado = std::function<void(qint64 filas)>;
using Fallo = std::function<void(const QString &mensaje)>;
void leer(Catalogo &catalogo, const QString &esquema, const Catalogo::Objeto &objeto, Listo listo, Fallo fallo);
void contarFilas(Catalogo &catalogo, const QString &esquema, const QString &tabla, Contado listo, Fallo fallo);

} // namespace DdlObjeto
