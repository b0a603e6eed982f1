#pragma once

#include <QDate>
#include <QString>

// The SQL templates, their lines joined by CR LF, with the user's answers in place.
namespace Plantillas {

// A value written as an SQL string literal: in single quotes, inner quotes doubled.
QString literal(const QString &valor);

QString crearRol(const QString &rol);
QString asignarPrivilegio(const QString &rol, const QString &privilegio);
QString asignarRolUsuario(const QString &rol, const QString &usuario);
QString eliminarRol(const QString &rol);
QString estadoBD();
QString estadisticasUsuario();
QString ultimasSQL();
QString ficheroTableSpacePorDefecto(const QString &nombre);
QString crearTableSpace(const QString &nombre, const QString &fichero, const QString &tamano);
QString crearUsuario(const QString &usuario, const QString &contrasena, const QString &tableSpace);
QString crearTabla(const QString &tabla, const QString &esquema, const QString &tableSpace);
// The date is always written as dd/mm/yyyy, the mask TO_DATE is given.
QString insertarRegistro(const QString &tabla, const QDate &hoy);
QString mostrarTablas();
QString describirTabla(const QString &tabla);

} // namespace Plantillas

// The input box of the templates: the longer text as title, the shorter as prompt,
// at most 255 characters; Cancelar gives the default.
QString pedirTexto(const QString &titulo, const QString &etiqueta, const QString &porDefecto, bool oculto = false);
