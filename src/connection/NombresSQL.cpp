/*
 * Decides how a name is written into SQL for a given dialect. dialectoActual derives the family
 * and quote character from the current connection, and the other functions take that value as a
 * parameter. nombre checks the keywords first and falls back to identificador, which checks the
 * characters; both quote through entreComillas when the name does not pass.
 */
#include "NombresSQL.h"

#include "UnidadModuloDatos.h"
#include "ConexionBD.h"
#include "platform/db/Connection.h"
#include "platform/editor/SqlLexer.h"
#include "settings/UnidadProcedimientos.h"

#include <QRegularExpression>

namespace NombresSQL {

Dialecto dialectoActual()
{
    Dialecto d;
    // ODBC goes first because its family comes from the source's type and its quote from the
    // driver. With no kind of connection set, the defaults stay: the family Otra and a double
    // quote.
    if (conexionActual.conexionODBC) {
        d.familia = conexionActual.tipoBD == QLatin1String("MySQL")    ? Dialecto::Familia::MySQL
                    : conexionActual.tipoBD == QLatin1String("Oracle") ? Dialecto::Familia::Oracle
                                                                      : Dialecto::Familia::Otra;
        // The driver's own quote; a driver without one gets the standard's.
        const QString comilla = md ? md->conexionODBC->conexion()->identifierQuote().trimmed() : QString();
        // A driver that cannot quote identifiers reports a blank, which trimming has turned into
        // an empty text.
        d.comilla = comilla.isEmpty() ? QStringLiteral("\"") : comilla;
    } else if (conexionActual.nativoMySQL) {
        d.familia = Dialecto::Familia::MySQL;
        d.comilla = QStringLiteral("`");
    } else if (conexionActual.nativoOracle) {
        // The quote is left at its default, the double quote, which is Oracle's own.
        d.familia = Dialecto::Familia::Oracle;
    }
    return d;
}

// Keywords are not checked here. For Oracle, EMP goes as it is and Emp is quoted; an empty name
// matches no pattern and comes out as a pair of quotes.
QString identificador(const QString &nombre, const Dialecto &dialecto)
{
    // Oracle folds an unquoted name to capitals: only a name already in capitals is plain.
    static const QRegularExpression mysql(QStringLiteral("^[A-Za-z_][A-Za-z0-9_$]*$"));
    static const QRegularExpression oracle(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
    static const QRegularExpression otra(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    const QRegularExpression &llano = dialecto.familia == Dialecto::Familia::MySQL    ? mysql
                                      : dialecto.familia == Dialecto::Familia::Oracle ? oracle
                                                                                      : otra;
    return llano.match(nombre).hasMatch() ? nombre : entreComillas(nombre, dialecto);
}

QString nombre(const QString &nombre, const Dialecto &dialecto)
{
    const auto palabras = [](SqlDialect d) {
        QStringList lista = QString::fromLatin1(SqlLexer::keywordList(d)).toUpper().split(u' ', Qt::SkipEmptyParts);
        // The binary search below needs the list sorted, and in capitals like the name it looks
        // up.
        lista.sort();
        return lista;
    };
    // Each list is built once, on the first call, and kept.
    static const QStringList mysql = palabras(SqlDialect::MySql);
    static const QStringList oracle = palabras(SqlDialect::Oracle);
    static const QStringList comun = palabras(SqlDialect::Common);
    const QStringList &claves = dialecto.familia == Dialecto::Familia::MySQL    ? mysql
                                : dialecto.familia == Dialecto::Familia::Oracle ? oracle
                                                                                : comun;
    // A name that is also a keyword would be read as the keyword.
    if (std::binary_search(claves.cbegin(), claves.cend(), nombre.toUpper()))
        return entreComillas(nombre, dialecto);
    return identificador(nombre, dialecto);
}

QString entreComillas(const QString &nombre, const Dialecto &dialecto)
{
    QString dentro = nombre;
    // With a backtick as quote, a`b becomes `a``b`.
    dentro.replace(dialecto.comilla, dialecto.comilla + dialecto.comilla);
    return dialecto.comilla + dentro + dialecto.comilla;
}

QString entreComillasDobles(const QString &nombre)
{
    QString dentro = nombre;
    // Only the inner quotes are doubled, a"b to a""b; adding outer ones would double those of the
    // template.
    return dentro.replace(u'"', QStringLiteral("\"\""));
}

QString privilegio(const QString &nombre, const Dialecto &dialecto)
{
    // Words of capitals and underscores, separated by exactly one space. "CREATE  SESSION" with
    // two spaces fails, and as no identifier may hold a space, it ends up quoted.
    static const QRegularExpression palabras(QStringLiteral("^[A-Z_]+( [A-Z_]+)*$"));
    return palabras.match(nombre).hasMatch() ? nombre : identificador(nombre, dialecto);
}

} // namespace NombresSQL
