#pragma once

#include <QString>
#include <QStringList>

// The details of one ODBC data source as its definition gives them.
struct DatosOrigenODBC
{
    QString bdOrigen;
    QString controladorOrigen;
    QString descripcionOrigen;
    QString rutaControladorOrigen;
    QString servidorOrigen;
    QString nombreServidorOrigen;
    QString usuarioOrigen;
    QString tipoOrigen;
    QString contrasenaOrigen;
};

// deSistema: the machine's data sources; otherwise the user's.
QStringList obtenerOrigenesODBC(bool deSistema);
// The nine outputs, in their order, as the fields of the result.
DatosOrigenODBC obtenerDatosODBC(const QString &nombreOrigen, bool deSistema);
