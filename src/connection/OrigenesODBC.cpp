/*
 * Lists the ODBC data sources found in the registry view and reads the details of one. The
 * driver's name, stored under the list of sources, selects entries of the table kFamilias, and
 * each entry says which values to read from the source's own key and which field of the result
 * receives them. Supporting another driver means adding a table entry, with no change to the
 * reading loop.
 */
#include "OrigenesODBC.h"

#include "settings/UnidadProcedimientos.h"

namespace {

// Under this key each value is named after a data source and holds its driver's name, so it serves
// both for the list and for finding the driver.
const QString kOrigenes = QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources");
const QString kRaizOrigen = QStringLiteral("SOFTWARE\\ODBC\\ODBC.INI\\");

RegistryView::Root raizDe(bool deSistema)
{
    return deSistema ? RegistryView::Root::LocalMachine : RegistryView::Root::CurrentUser;
}

} // namespace

QStringList obtenerOrigenesODBC(bool deSistema)
{
    // A key that cannot be read gives an empty list, the same as having no sources.
    return RegistryView::valueNames(raizDe(deSistema), kOrigenes).value_or(QStringList());
}

namespace {

// One value a driver family reads, and where it goes; subclave names a key below the
// data source's own.
struct Lectura
{
    const char *valor;
    // A pointer to member, so the table can name the target field before any result exists. The
    // same field may hold different things by family: servidorOrigen gets "Server" for SQL Server
    // but "DefaultDir" for Excel.
    QString DatosOrigenODBC::*destino;
    const char *subclave = nullptr;
};

// The driver families, in the order they are tried: every family whose pattern is in
// the driver's name applies, a later one overwriting what it reads; the type goes last.
struct Familia
{
    // Patterns must be in capitals, because they are looked for in the driver's name after
    // toUpper.
    std::initializer_list<const char *> patrones;
    std::initializer_list<Lectura> lecturas;
    const char *tipo;
};

using D = DatosOrigenODBC;
// MariaDB's driver is the MySQL-compatible one on Linux.
const Familia kFamilias[] = {
    {{"ORACLE"},
     {{"Description", &D::descripcionOrigen}, {"Driver", &D::rutaControladorOrigen},
      {"ServerName", &D::nombreServidorOrigen}, {"UserID", &D::usuarioOrigen}},
     "Oracle"},
    {{"MYSQL", "MARIADB"},
     {{"DESCRIPTION", &D::descripcionOrigen}, {"DATABASE", &D::bdOrigen}, {"Driver", &D::rutaControladorOrigen},
      {"SERVER", &D::servidorOrigen}, {"UID", &D::usuarioOrigen}, {"PWD", &D::contrasenaOrigen}},
     "MySQL"},
    {{"ACCESS"},
     {{"Description", &D::descripcionOrigen}, {"DBQ", &D::bdOrigen}, {"Driver", &D::rutaControladorOrigen},
      {"UID", &D::usuarioOrigen}},
     "MS Access"},
    {{"DBASE"}, {{"Description", &D::descripcionOrigen}, {"Driver", &D::rutaControladorOrigen}}, "DBase"},
    {{"SQL SERVER"},
     {{"Description", &D::descripcionOrigen}, {"Driver", &D::rutaControladorOrigen}, {"Server", &D::servidorOrigen},
      {"LastUser", &D::usuarioOrigen}, {"Database", &D::bdOrigen}},
     "SQL Server"},
    {{"DB2"}, {{"Description", &D::descripcionOrigen}, {"Driver", &D::rutaControladorOrigen}}, "DB2"},
    {{"PARADOX"},
     {{"Description", &D::descripcionOrigen}, {"Driver", &D::rutaControladorOrigen}, {"DefaultDir", &D::bdOrigen},
      {"ParadoxNetPath", &D::servidorOrigen, "\\Engines\\Paradox"}, {"LastUser", &D::usuarioOrigen}},
     "Paradox"},
    {{"EXCEL"},
     {{"Description", &D::descripcionOrigen}, {"Driver", &D::rutaControladorOrigen}, {"DBQ", &D::bdOrigen},
      {"DefaultDir", &D::servidorOrigen}},
     "Excel"},
    {{"TEXT"}, {{"Description", &D::descripcionOrigen}, {"Driver", &D::rutaControladorOrigen}, {"DefaultDir", &D::bdOrigen}},
     "Text"},
};

} // namespace

// When no family matches, only controladorOrigen is set from the registry and tipoOrigen stays
// empty.
DatosOrigenODBC obtenerDatosODBC(const QString &nombreOrigen, bool deSistema)
{
    DatosOrigenODBC d;
    const auto raiz = raizDe(deSistema);
    d.controladorOrigen = leerCadenaRegistro(raiz, kOrigenes, nombreOrigen);
    const QString clave = kRaizOrigen + nombreOrigen;
    const QString controlador = d.controladorOrigen.toUpper();
    for (const Familia &familia : kFamilias) {
        // There is no break after a match, so several families can apply. "Microsoft Access Text
        // Driver" matches ACCESS and then TEXT: bdOrigen is read from DBQ and then again from
        // DefaultDir, usuarioOrigen keeps what UID gave, and the type ends as "Text".
        if (std::none_of(familia.patrones.begin(), familia.patrones.end(),
                         [&](const char *patron) { return controlador.contains(QLatin1String(patron)); }))
            continue;
        for (const Lectura &lectura : familia.lecturas)
            d.*lectura.destino = leerCadenaRegistro(raiz, clave + QLatin1String(lectura.subclave ? lectura.subclave : ""),
                                                    QLatin1String(lectura.valor));
        d.tipoOrigen = QLatin1String(familia.tipo);
    }
    return d;
}
