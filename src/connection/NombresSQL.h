#pragma once

#include <QString>

// How names read from a server go into SQL: as they are when they are plain
// identifiers of the server's dialect, otherwise quoted as identifiers, so a name
// can never end the statement or start another. What the user types is not a name
// read from the server: it goes into the templates as typed.
namespace NombresSQL {

struct Dialecto
{
    enum class Familia { MySQL, Oracle, Otra };
    Familia familia = Familia::Otra;
    QString comilla = QStringLiteral("\""); // the server's identifier quote
};

// The dialect of the connection the pick lists read from, as conexionActual names it.
Dialecto dialectoActual();

// The name between the dialect's identifier quotes, a quote inside it doubled.
QString entreComillas(const QString &nombre, const Dialecto &dialecto);
// The name as an identifier of the dialect: as it is when plain, else quoted.
QString identificador(const QString &nombre, const Dialecto &dialecto);
// The name as it goes into a statement: as it is when plain and not a keyword of the
// dialect, else quoted.
QString nombre(const QString &nombre, const Dialecto &dialecto);
// The name for a place the template already puts between double quotes.
QString entreComillasDobles(const QString &nombre);
// A privilege: words the server knows ("CREATE SESSION") go as they are; anything
// else is quoted, so it fails as a name rather than running as SQL.
QString privilegio(const QString &nombre, const Dialecto &dialecto);

} // namespace NombresSQL
