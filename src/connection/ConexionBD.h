#pragma once

#include "Catalogo.h"

#include <QObject>
#include <QString>

class Connection;
class Query;
class SiblingConnection;
class QueryModel;

// One connection kind, whole: its connection, the statement query and the auxiliary
// query on it, the grid's model of the statement's result and what its server holds.
// The data module owns one per kind; everything else asks it for the current one and
// reads what it needs here, never which kind it is.
class ConexionBD : public QObject
{
    Q_OBJECT
public:
    using Familia = Catalogo::Familia;

    // Takes conexion and tabla as its children.
    ConexionBD(Familia familia, Connection *conexion, Query *tabla, QObject *parent = nullptr);

    Familia familia() const { return m_familia; }
    Connection *conexion() const { return m_conexion; }
    // The statement the user runs, and its result as the grid shows it.
    Query *tabla() const { return m_tabla; }
    QueryModel *modelo() const { return m_modelo; }
    // Everything else (pick lists, the catalogue) runs on the control session: another
    // session of the same connection, opened when first needed, so it never waits
    // behind a user's statement.
    Connection *control() const;
    Query *tc() const { return m_tc; }
    Catalogo *catalogo() const { return m_catalogo; }

    // One more session of this connection, for an SQL sheet of its own; it opens on its
    // first statement and closes with the connection.
    Connection *nuevaSesion(QObject *parent) const;
    // A statement query of this kind on one of its sessions.
    Query *nuevaConsulta(Connection *sesion, QObject *parent) const;

    // Its flag in conexionActual is set.
    bool marcada() const;
    // Who and where, as the history records it: "MySQL ana@db:3306/ventas".
    QString descripcion() const;
    // Its queries close, then its connection.
    void cerrar();

private:
    const Familia m_familia;
    Connection *m_conexion;
    Query *m_tabla;
    SiblingConnection *m_control;
    Query *m_tc;
    QueryModel *m_modelo;
    Catalogo *m_catalogo;
};
