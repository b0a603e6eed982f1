#pragma once

#include "platform/RegistryView.h"

#include <QString>

#include <optional>

// The current connection's settings, written only by the login dialog.
struct DatosConexion
{
    QString usuario;
    QString contrasena;
    QString servidor;
    QString servicio;
    QString tipoBD;
    QString odbc;
    QString protocolo;
    qint32 puerto = 0;
    bool nativoOracle = false;
    bool nativoMySQL = false;
    bool conexionODBC = false;
};

// The six answers of the last data request.
struct DatosPedidos
{
    QString dato1;
    QString dato2;
    QString dato3;
    QString dato4;
    QString dato5;
    QString dato6;
};

extern DatosConexion conexionActual;
extern DatosPedidos datosPedidos;

// Where the program keeps its settings and last statement: its own folder, or the
// user's configuration folder when its own cannot be written (an installed program).
QString carpetaDelPrograma();
// The settings file there: opened, used once and released on every call.
QString rutaFicheroIni();
QString leerIniCadena(const QString &seccion, const QString &clave, const QString &porDefecto);
bool leerIniBool(const QString &seccion, const QString &clave, bool porDefecto);
void escribirIniCadena(const QString &seccion, const QString &clave, const QString &valor);
void escribirIniBool(const QString &seccion, const QString &clave, bool valor);

// One text value of the registry; empty text when the key or value is missing.
QString leerCadenaRegistro(RegistryView::Root raiz, const QString &rutaClave, const QString &nombreValor);

// An integer read the way the settings file's boolean entries are: optional sign,
// decimal, "$" hexadecimal, or "0x" hexadecimal when longer than two characters.
std::optional<qint32> textoAEntero(const QString &texto);
