/*
 * Turns a menu command into SQL text in the editor: a command gathers its answers, has Plantillas
 * build the statement and passes it to colocarPlantilla. Commands that offer pick lists use
 * pedirDatos, which leaves the answers in the global datosPedidos and the lists shown in a local
 * ListasOfrecidas; the others call pedirTexto once per answer or ask nothing. The lists matter
 * after the dialog closes, because comoNombre compares the answer with them to choose between
 * quoting it and leaving it as typed.
 */
#include "ComandosPlantillas.h"

#include "connection/NombresSQL.h"
#include "Plantillas.h"
#include "UnidadPeticionDatos.h"
#include "platform/TextCodec.h"
#include "platform/editor/SqlEditor.h"
#include "settings/UnidadProcedimientos.h"

#include <QDate>

#include <functional>

namespace {

using namespace NombresSQL;

// An answer the user picked from what the server listed is a name read from the
// server, written the server's way; one typed goes in as typed.
QString comoNombre(const QString &respuesta, const QStringList &ofrecidos,
                   const std::function<QString(const QString &)> &escribir)
{
    // The match is exact, including case: with "VENTAS" in the list, typing "ventas" counts as
    // typed text and passes unchanged. An empty list, as when nothing could be read, leaves the
    // answer untouched.
    return ofrecidos.contains(respuesta) ? escribir(respuesta) : respuesta;
}

} // namespace

// The function is kept rather than an editor, so the target is looked up when a template is
// placed, after its questions have been answered.
ComandosPlantillas::ComandosPlantillas(std::function<SqlEditor *()> editor, QObject *parent)
    : QObject(parent), m_editor(std::move(editor))
{
}

void ComandosPlantillas::colocarPlantilla(const QString &texto)
{
    // Each template lands as a block of its own below what the editor holds, with the
    // editor's line breaks.
    QString plantilla = TextCodec::normalizeBreaks(texto);
    // Works on single LF breaks; a CR LF still present here would turn into CR CR LF.
    plantilla.replace(u'\n', QStringLiteral("\r\n"));
    SqlEditor *editor = m_editor();
    // An empty editor takes the template alone, without blank lines around it, and the caret goes
    // to its start.
    if (editor->bytes().isEmpty()) {
        editor->setText(plantilla);
        editor->setCursorPosition(0, 0);
        return;
    }
    // Must be measured before the append. The 4 stands for the two CR LF pairs put in front: with
    // 20 bytes in the editor, the template starts at position 24. Scintilla counts positions in
    // bytes, not characters.
    const long inicio = editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH) + 4;
    editor->append(QStringLiteral("\r\n\r\n") + plantilla + QStringLiteral("\r\n"));
    // The caret goes into the statement placed, so F9 runs it straight away.
    editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(inicio));
}

void ComandosPlantillas::actSQLRolCrearExecute()
{
    // Declared before the call because the dialog fills it while it is open; fila1 holds what the
    // first box offered and fila2 what the second did.
    ListasOfrecidas ofrecidas;
    pedirDatos(QStringLiteral("Nombre del rol"), {}, {}, {}, {}, {}, QStringLiteral("OBTENERORACLEROLES"), {}, {}, {},
               {}, {}, ofrecidas);
    // The dialect decides how a picked name is written, and the lambda borrows d by reference,
    // which holds because comoNombre calls it before this statement block ends.
    const Dialecto d = dialectoActual();
    colocarPlantilla(Plantillas::crearRol(
        comoNombre(datosPedidos.dato1, ofrecidas.fila1, [&d](const QString &n) { return identificador(n, d); })));
}

void ComandosPlantillas::actSQLRolAsignarPrivExecute()
{
    ListasOfrecidas ofrecidas;
    pedirDatos(QStringLiteral("Nombre del rol"), QStringLiteral("Privilegios"), {}, {}, {}, {},
               QStringLiteral("OBTENERORACLEROLES"), QStringLiteral("OBTENERORACLEPRIVILEGIOSROLES"), {}, {}, {}, {},
               ofrecidas);
    const Dialecto d = dialectoActual();
    // The two answers need different writers: a role is a name that may be quoted, while a
    // privilege such as CREATE SESSION is made of SQL keywords.
    colocarPlantilla(Plantillas::asignarPrivilegio(
        comoNombre(datosPedidos.dato1, ofrecidas.fila1, [&d](const QString &n) { return identificador(n, d); }),
        comoNombre(datosPedidos.dato2, ofrecidas.fila2, [&d](const QString &n) { return privilegio(n, d); })));
}

void ComandosPlantillas::actSQLRolAsignarRolUsuarioExecute()
{
    // No list is offered here, so both names go into the statement exactly as typed, without
    // comoNombre. Cancelling one box does not end the command: that answer is its default, here
    // empty.
    const QString rol = pedirTexto(QStringLiteral("Introduzca el nombre del rol:"), QStringLiteral("Nombre del rol"), {});
    const QString usuario =
        pedirTexto(QStringLiteral("Introduzca el nombre del usuario:"), QStringLiteral("Nombre del usuario"), {});
    colocarPlantilla(Plantillas::asignarRolUsuario(rol, usuario));
}

void ComandosPlantillas::actSQLRolEliminarExecute()
{
    colocarPlantilla(Plantillas::eliminarRol(
        pedirTexto(QStringLiteral("Introduzca el nombre del rol:"), QStringLiteral("Nombre del rol"), {})));
}

void ComandosPlantillas::actSQLAdEstadoBDExecute()
{
    colocarPlantilla(Plantillas::estadoBD());
}

void ComandosPlantillas::actSQLAdEstadisticasUsuarioExecute()
{
    colocarPlantilla(Plantillas::estadisticasUsuario());
}

void ComandosPlantillas::actSQLAdUltimasSQLExecute()
{
    colocarPlantilla(Plantillas::ultimasSQL());
}

void ComandosPlantillas::actSQLCrearTableSpaceExecute()
{
    // The name is asked first because the suggested data file is built from it: "DATOS" suggests
    // C:\ORACLE\ORADATA\DATOS.ORA.
    const QString nombre = pedirTexto(QStringLiteral("Nombre del TableSpace:"), QStringLiteral("Nombre TableSpace"), {});
    const QString fichero = pedirTexto(QStringLiteral("Ruta y nombre del fichero de datos:"),
                                       QStringLiteral("Fichero de datos"), Plantillas::ficheroTableSpacePorDefecto(nombre));
    // The size stays text and the template adds the unit, so the default "100" becomes SIZE 100M.
    // An answer with its own unit would get a second one.
    const QString tamano =
        pedirTexto(QStringLiteral("Tamaño inicial (en MB):"), QStringLiteral("Tamaño inicial"), QStringLiteral("100"));
    colocarPlantilla(Plantillas::crearTableSpace(nombre, fichero, tamano));
}

void ComandosPlantillas::actSQLCreacionUsuarioExecute()
{
    const QString usuario = pedirTexto(QStringLiteral("Nombre del usuario:"), QStringLiteral("Nombre usuario"), {});
    // The last argument makes the box hide what is typed.
    const QString contrasena =
        pedirTexto(QStringLiteral("Contraseña del usuario:"), QStringLiteral("Contraseña usuario"), {}, true);
    const QString tableSpace =
        pedirTexto(QStringLiteral("TableSpace:"), QStringLiteral("TableSpace"), QStringLiteral("USERS"));
    colocarPlantilla(Plantillas::crearUsuario(usuario, contrasena, tableSpace));
}

void ComandosPlantillas::actSQLCreacionTablaExecute()
{
    const QString tabla = pedirTexto(QStringLiteral("Nombre de la tabla:"), QStringLiteral("Nombre tabla"), {});
    const QString esquema = pedirTexto(QStringLiteral("Nombre del esquema propietario (usuario):"),
                                       QStringLiteral("Nombre usuario"), {});
    const QString tableSpace =
        pedirTexto(QStringLiteral("TableSpace:"), QStringLiteral("TableSpace"), QStringLiteral("USERS"));
    // The template takes the table before its schema, though the SQL writes them the other way
    // round, as "schema"."table". Both are plain strings, so the compiler would not notice a swap.
    colocarPlantilla(Plantillas::crearTabla(tabla, esquema, tableSpace));
}

void ComandosPlantillas::actSQLInsertarRegistroTablaExecute()
{
    // No dialect is needed for this command: its template has fixed double quotes, so a picked
    // name gets the matching quote treatment instead of identificador, which could add quotes of
    // its own.
    ListasOfrecidas ofrecidas;
    pedirDatos(QStringLiteral("Nombre de la tabla"), {}, {}, {}, {}, {}, QStringLiteral("OBTENERORACLETABLASTODAS"), {},
               {}, {}, {}, {}, ofrecidas);
    // The template puts the table between double quotes itself.
    colocarPlantilla(Plantillas::insertarRegistro(comoNombre(datosPedidos.dato1, ofrecidas.fila1, &entreComillasDobles),
                                                  QDate::currentDate()));
}

void ComandosPlantillas::actSQLMySQLMostrarTablasExecute()
{
    colocarPlantilla(Plantillas::mostrarTablas());
}

void ComandosPlantillas::actSQLMySQLDescripcionTablaExecute()
{
    ListasOfrecidas ofrecidas;
    pedirDatos(QStringLiteral("Nombre de la tabla"), {}, {}, {}, {}, {}, QStringLiteral("OBTENERMYSQLTABLAS"), {}, {},
               {}, {}, {}, ofrecidas);
    // DESC takes the name without adding quotes, so a picked table must arrive already written for
    // the current dialect.
    const Dialecto d = dialectoActual();
    colocarPlantilla(Plantillas::describirTabla(
        comoNombre(datosPedidos.dato1, ofrecidas.fila1, [&d](const QString &n) { return identificador(n, d); })));
}
