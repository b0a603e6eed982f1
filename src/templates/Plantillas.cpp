/*
 * Builds the SQL statements of the templates by joining fixed text with the answers received, and
 * shows the input box that asks for one answer. The builders keep no state and run nothing; they
 * return text for the caller to place. Apart from values passed through literal, answers are
 * inserted unchanged, so a caller that needs a name quoted or escaped must do it beforehand. Some
 * templates put double quotes around names themselves and others do not, which decides how the
 * caller must prepare them.
 */
#include "Plantillas.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QStringList>

namespace {

// Breaks go between lines and not after the last one: three entries give two CR LF pairs, and an
// empty entry gives a blank line.
QString lineas(const QStringList &l)
{
    return l.join(QStringLiteral("\r\n"));
}

} // namespace

namespace Plantillas {

QString literal(const QString &valor)
{
    // Inner quotes are doubled before the outer ones are added, so the outer pair stays single:
    // O'Brien becomes 'O''Brien'.
    QString doblado = valor;
    doblado.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doblado + u'\'';
}

QString crearRol(const QString &rol)
{
    return QStringLiteral("CREATE ROLE ") + rol;
}

QString asignarPrivilegio(const QString &rol, const QString &privilegio)
{
    // The parameters come role first, but GRANT names the privilege first.
    return QStringLiteral("GRANT ") + privilegio + QStringLiteral(" TO ") + rol;
}

QString asignarRolUsuario(const QString &rol, const QString &usuario)
{
    return QStringLiteral("GRANT ") + rol + QStringLiteral(" TO ") + usuario;
}

QString eliminarRol(const QString &rol)
{
    return QStringLiteral("DROP ROLE ") + rol;
}

QString estadoBD()
{
    return lineas({QStringLiteral("SELECT * "), QStringLiteral("FROM V$INSTANCE")});
}

QString estadisticasUsuario()
{
    // v$sesstat holds the figures by session and statistic number; the joins add the user from
    // v$session and the statistic's name from v$statname. The type and USERNAME conditions leave
    // out Oracle's background sessions.
    return lineas({QStringLiteral("SELECT username, name, value "),
                   QStringLiteral("FROM v$statname n, v$session s, v$sesstat t "),
                   QStringLiteral("WHERE s.SID = t.SID AND n.STATISTIC# = t.STATISTIC# "),
                   QStringLiteral("AND s.type=") + literal(QStringLiteral("USER")) + QStringLiteral(" AND s.USERNAME IS NOT NULL "),
                   QStringLiteral("ORDER BY s.username, name")});
}

QString ultimasSQL()
{
    return lineas({QStringLiteral("SELECT * "), QStringLiteral("FROM V$SQLAREA")});
}

QString ficheroTableSpacePorDefecto(const QString &nombre)
{
    return QStringLiteral("C:\\ORACLE\\ORADATA\\") + nombre + QStringLiteral(".ORA");
}

QString crearTableSpace(const QString &nombre, const QString &fichero, const QString &tamano)
{
    // The three answers are written in three ways: the name inside double quotes, where Oracle
    // keeps its case; the path as a string literal; and the size bare, directly followed by M, so
    // it must be a plain number.
    return lineas({QStringLiteral("CREATE TABLESPACE \"") + nombre + QStringLiteral("\" LOGGING "),
                   QStringLiteral("DATAFILE ") + literal(fichero) + QStringLiteral(" SIZE ") + tamano + QStringLiteral("M "),
                   QStringLiteral("EXTENT MANAGEMENT LOCAL SEGMENT SPACE MANAGEMENT  AUTO")});
}

QString crearUsuario(const QString &usuario, const QString &contrasena, const QString &tableSpace)
{
    // The empty entries become blank lines that separate four statements: the CREATE USER and
    // three grants. The user name is repeated in each of them, with the same double quotes, so
    // that they refer to the same case-sensitive name.
    return lineas({QStringLiteral("CREATE USER \"") + usuario + QStringLiteral("\"  PROFILE \"DEFAULT\" "),
                   QStringLiteral("IDENTIFIED BY \"") + contrasena + QStringLiteral("\" DEFAULT TABLESPACE \"") + tableSpace
                       + QStringLiteral("\" "),
                   QStringLiteral("ACCOUNT UNLOCK "),
                   QString(),
                   QStringLiteral("GRANT \"CONNECT\" TO \"") + usuario + u'"',
                   QString(),
                   QStringLiteral("GRANT UNLIMITED TABLESPACE TO \"") + usuario + u'"',
                   QString(),
                   QStringLiteral("GRANT \"RESOURCE\" TO \"") + usuario + u'"'});
}

QString crearTabla(const QString &tabla, const QString &esquema, const QString &tableSpace)
{
    // The five sample columns are the ones insertarRegistro fills; renaming or retyping one here
    // means changing that template too.
    return lineas({QStringLiteral("CREATE TABLE \"") + esquema + QStringLiteral("\".\"") + tabla + QStringLiteral("\" ( "),
                   QStringLiteral("\"CAMPOPRIMARIO\" NUMBER(5) NOT NULL, "),
                   QStringLiteral("\"CAMPO1\" VARCHAR2(10) NOT NULL, "),
                   QStringLiteral("\"CAMPO2\" NUMBER(10) DEFAULT 0, "),
                   QStringLiteral("\"CAMPO3\" DATE DEFAULT SYSDATE, "),
                   QStringLiteral("\"CAMPO4\" LONG, "),
                   QStringLiteral("CONSTRAINT \"PK_CAMPOPRIMARI0_ ") + tabla
                       + QStringLiteral("\" PRIMARY KEY(\"CAMPOPRIMARIO\"))"),
                   QStringLiteral("TABLESPACE \"") + tableSpace + u'"'});
}

QString insertarRegistro(const QString &tabla, const QDate &hoy)
{
    // The values follow the order of the column list. Qt's mask needs capital MM for the month,
    // since mm means minutes there, while Oracle's mask ignores case: 5 March 2024 is written
    // '05/03/2024' and TO_DATE reads it back day first.
    return lineas({QStringLiteral("INSERT INTO \"") + tabla + QStringLiteral("\" ("),
                   QStringLiteral("\"CAMPOPRIMARIO\", \"CAMPO1\", \"CAMPO2\", \"CAMPO3\", \"CAMPO4\") "),
                   QStringLiteral("VALUES (1 , 'INSERCIÓN', 2, TO_DATE(") + literal(hoy.toString(QStringLiteral("dd/MM/yyyy")))
                       + QStringLiteral(", 'dd/mm/yyyy'), 'PRUEBA MEMO')")});
}

QString mostrarTablas()
{
    return QStringLiteral("SHOW TABLES");
}

QString describirTabla(const QString &tabla)
{
    return QStringLiteral("DESC ") + tabla;
}

} // namespace Plantillas

QString pedirTexto(const QString &titulo, const QString &etiqueta, const QString &porDefecto, bool oculto)
{
    QInputDialog caja(QApplication::activeWindow());
    caja.setObjectName(QStringLiteral("cajaEntrada"));
    caja.setInputMode(QInputDialog::TextInput);
    caja.setWindowTitle(titulo);
    caja.setLabelText(etiqueta);
    // Password mode changes how the text is shown, not what textValue returns.
    caja.setTextEchoMode(oculto ? QLineEdit::Password : QLineEdit::Normal);
    caja.setTextValue(porDefecto);
    caja.setOkButtonText(QStringLiteral("Aceptar"));
    caja.setCancelButtonText(QStringLiteral("Cancelar"));
    // 255 characters is a limit for typing: a longer starting text is kept whole.
    if (auto *entrada = caja.findChild<QLineEdit *>()) {
        // QLineEdit cuts its text to the maximum length, so the limit is set before the text and
        // raised when needed: a default of 300 characters makes it 300. Selecting the text lets
        // the first key typed replace the default.
        entrada->setMaxLength(std::max<int>(255, int(porDefecto.size())));
        entrada->setText(porDefecto);
        entrada->selectAll();
    }
    // Accepting an emptied box returns empty text, while closing it by any other way returns
    // porDefecto. The caller cannot tell a cancelled box from an accepted default.
    return caja.exec() == QDialog::Accepted ? caja.textValue() : porDefecto;
}
