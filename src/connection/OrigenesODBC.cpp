#include "OrigenesODBC.h"

#include "settings/UnidadProcedimientos.h"

namespace {

const QString kOrigenes = QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources");
const QString kRaizOrigen = QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI\\");

RegistryView::Root raizDe(bool deSistema)
{
    return deSistema ? RegistryView::Root::LocalMachine : RegistryView::Root::CurrentUser;
}

} // namespace

QStringList obtenerOrigenesODBC(bool deSistema)
{
    return RegistryView::valueNames(raizDe(deSistema), kOrigenes).value_or(QStringList());
}

DatosOrigenODBC obtenerDatosODBC(const QString &nombreOrigen, bool deSistema)
{
    DatosOrigenODBC d;
    const auto raiz = raizDe(deSistema);
    d.controladorOrigen = leerCadenaRegistro(raiz, kOrigenes, nombreOrigen);
    const QString clave = kRaizOrigen + nombreOrigen;
    const auto leer = [&](const QString &valor) { return leerCadenaRegistro(raiz, clave, valor); };
    const QString controlador = d.controladorOrigen.toUpper();

    if (controlador.contains(QLatin1String("ORACLE"))) {
        d.descripcionOrigen = leer(QStringLiteral("Description"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.nombreServidorOrigen = leer(QStringLiteral("ServerName"));
        d.usuarioOrigen = leer(QStringLiteral("UserID"));
        d.tipoOrigen = QStringLiteral("Oracle");
    }
    // MariaDB's driver is the MySQL-compatible one on Linux.
    if (controlador.contains(QLatin1String("MYSQL")) || controlador.contains(QLatin1String("MARIADB"))) {
        d.descripcionOrigen = leer(QStringLiteral("DESCRIPTION"));
        d.bdOrigen = leer(QStringLiteral("DATABASE"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.servidorOrigen = leer(QStringLiteral("SERVER"));
        d.usuarioOrigen = leer(QStringLiteral("UID"));
        d.contrasenaOrigen = leer(QStringLiteral("PWD"));
        d.tipoOrigen = QStringLiteral("MySQL");
    }
    if (controlador.contains(QLatin1String("ACCESS"))) {
        d.descripcionOrigen = leer(QStringLiteral("Description"));
        d.bdOrigen = leer(QStringLiteral("DBQ"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.usuarioOrigen = leer(QStringLiteral("UID"));
        d.tipoOrigen = QStringLiteral("MS Access");
    }
    if (controlador.contains(QLatin1String("DBASE"))) {
        d.descripcionOrigen = leer(QStringLiteral("Description"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.tipoOrigen = QStringLiteral("DBase");
    }
    if (controlador.contains(QLatin1String("SQL SERVER"))) {
        d.descripcionOrigen = leer(QStringLiteral("Description"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.servidorOrigen = leer(QStringLiteral("Server"));
        d.usuarioOrigen = leer(QStringLiteral("LastUser"));
        d.bdOrigen = leer(QStringLiteral("Database"));
        d.tipoOrigen = QStringLiteral("SQL Server");
    }
    if (controlador.contains(QLatin1String("DB2"))) {
        d.descripcionOrigen = leer(QStringLiteral("Description"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.tipoOrigen = QStringLiteral("DB2");
    }
    if (controlador.contains(QLatin1String("PARADOX"))) {
        d.descripcionOrigen = leer(QStringLiteral("Description"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.bdOrigen = leer(QStringLiteral("DefaultDir"));
        d.servidorOrigen = leerCadenaRegistro(raiz, clave + QStringLiteral("\\Engines\\Paradox"),
                                              QStringLiteral("ParadoxNetPath"));
        d.usuarioOrigen = leer(QStringLiteral("LastUser"));
        d.tipoOrigen = QStringLiteral("Paradox");
    }
    if (controlador.contains(QLatin1String("EXCEL"))) {
        d.descripcionOrigen = leer(QStringLiteral("Description"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.bdOrigen = leer(QStringLiteral("DBQ"));
        d.servidorOrigen = leer(QStringLiteral("DefaultDir"));
        d.tipoOrigen = QStringLiteral("Excel");
    }
    if (controlador.contains(QLatin1String("TEXT"))) {
        d.descripcionOrigen = leer(QStringLiteral("Description"));
        d.rutaControladorOrigen = leer(QStringLiteral("Driver"));
        d.bdOrigen = leer(QStringLiteral("DefaultDir"));
        d.tipoOrigen = QStringLiteral("Text");
    }
    return d;
}
