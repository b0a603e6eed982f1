#pragma once

#include <QObject>
#include <QString>

#include <functional>

class SqlEditor;

// The thirteen template commands: each asks what it needs and places its template
// into the editor as a block of its own, below what the editor holds. None runs
// anything.
class ComandosPlantillas : public QObject
{
    Q_OBJECT
public:
    // editor gives the editor a template goes to: that of the SQL sheet on top.
    explicit ComandosPlantillas(std::function<SqlEditor *()> editor, QObject *parent = nullptr);

    void actSQLRolCrearExecute();
    void actSQLRolAsignarPrivExecute();
    void actSQLRolAsignarRolUsuarioExecute();
    void actSQLRolEliminarExecute();
    void actSQLAdEstadoBDExecute();
    void actSQLAdEstadisticasUsuarioExecute();
    void actSQLAdUltimasSQLExecute();
    void actSQLCrearTableSpaceExecute();
    void actSQLCreacionUsuarioExecute();
    void actSQLCreacionTablaExecute();
    void actSQLInsertarRegistroTablaExecute();
    void actSQLMySQLMostrarTablasExecute();
    void actSQLMySQLDescripcionTablaExecute();

    // Puts a template into the editor as a block of its own.
    void colocarPlantilla(const QString &texto);

private:
    std::function<SqlEditor *()> m_editor;
};
