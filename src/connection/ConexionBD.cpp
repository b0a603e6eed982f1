/*
 * Gathers the objects one connection works with and picks, by m_familia, the query class, flag and
 * description of its kind. The constructor hangs a control session on the main connection; the
 * auxiliary query and the catalogue read through it, while the statement query comes from the
 * caller. The kind never changes afterwards, and the casts in descripcion() hold only if the
 * connection passed in is of that kind.
 */
#include "ConexionBD.h"

#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "platform/db/SiblingConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/oci/OciQuery.h"
#include "platform/db/odbc/OdbcQuery.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/oci/OciConnection.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "settings/UnidadProcedimientos.h"

// nuevaConsulta() runs while the members are still being set, so m_familia and m_control must stay
// declared before m_tc.
ConexionBD::ConexionBD(Familia familia, Connection *conexion, Query *tabla, QObject *parent)
    : QObject(parent), m_familia(familia), m_conexion(conexion), m_tabla(tabla),
      m_control(new SiblingConnection(conexion, this)), m_tc(nuevaConsulta(m_control, this)),
      m_modelo(new QueryModel(tabla, this)), m_catalogo(new Catalogo(conexion, familia, this, m_control))
{
    conexion->setParent(this);
    tabla->setParent(this);
}

// Defined here because the header only forward declares SiblingConnection, and the conversion to
// its base needs the whole class.
Connection *ConexionBD::control() const
{
    return m_control;
}

Connection *ConexionBD::nuevaSesion(QObject *parent) const
{
    return new SiblingConnection(m_conexion, parent);
}

Query *ConexionBD::nuevaConsulta(Connection *sesion, QObject *parent) const
{
    switch (m_familia) {
    case Familia::ODBC:
        return new OdbcQuery(sesion, parent);
    case Familia::Oracle:
        return new OciQuery(sesion, parent);
    case Familia::MySQL:
        return new MySqlQuery(sesion, parent);
    }
    return nullptr;
}

bool ConexionBD::marcada() const
{
    switch (m_familia) {
    case Familia::ODBC:
        return conexionActual.conexionODBC;
    case Familia::Oracle:
        return conexionActual.nativoOracle;
    case Familia::MySQL:
        return conexionActual.nativoMySQL;
    }
    return false;
}

QString ConexionBD::descripcion() const
{
    switch (m_familia) {
    case Familia::MySQL: {
        const auto *c = static_cast<const MySqlConnection *>(m_conexion);
        QString texto = QStringLiteral("MySQL %1@%2").arg(c->user, c->hostName);
        // Port 0 and an empty database are left out: "MySQL ana@db".
        if (c->port > 0)
            texto += u':' + QString::number(c->port);
        if (!c->database.isEmpty())
            texto += u'/' + c->database;
        return texto;
    }
    case Familia::Oracle: {
        const auto *c = static_cast<const OciConnection *>(m_conexion);
        return QStringLiteral("Oracle %1@%2").arg(c->userName, c->serverName);
    }
    case Familia::ODBC: {
        const auto *c = static_cast<const OdbcConnection *>(m_conexion);
        QString usuario;
        // mid(10) skips the prefix, so "USER NAME=ana" gives "ana"; without such an entry the user
        // stays empty.
        for (const QString &p : c->params) {
            if (p.startsWith(QLatin1String("USER NAME=")))
                usuario = p.mid(10);
        }
        return QStringLiteral("ODBC %1@%2").arg(usuario, c->aliasName);
    }
    }
    return {};
}

void ConexionBD::cerrar()
{
    m_tabla->close();
    m_tc->close();
    // Its other sessions close with it.
    m_conexion->close();
}
