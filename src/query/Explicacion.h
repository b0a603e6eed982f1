#pragma once

#include "Plan.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>

class ConexionBD;
class Connection;
class SqlEditor;
class Tmd;

// The plan of the statement at the editor's caret, read on the sheet's own session (so
// its variables and temporary tables count), from exactly the text F9 would send.
class Explicacion : public QObject
{
    Q_OBJECT
public:
    // sesion gives the sheet's session of a connection kind, made if it was not yet.
    Explicacion(Tmd *modulo, SqlEditor *editor, std::function<Connection *(ConexionBD *)> sesion,
                QObject *parent = nullptr);

    // ejecutando measures it by running it (MariaDB's ANALYZE, MySQL's EXPLAIN ANALYZE),
    // after asking when it is not a query; padre is where that question shows.
    void explicar(bool ejecutando, QWidget *padre);
    void cancelar();
    bool explicando() const { return !m_sesion.isNull(); }

    // The statement as the server is asked for its plan: with the text F9 would send.
    enum class Dialecto { MySQL, MariaDB, Oracle };
    static QString sentenciaDePlan(Dialecto dialecto, bool ejecutando, const QString &sentencia,
                                   const QString &idOracle = {});
    // A block with more than one statement, whose plan would run the ones after the first.
    static bool variasSentencias(const QString &bloque, bool mysql);

signals:
    void empezado(const QString &sentencia, bool ejecutando);
    void listo(const Plan &plan);
    void fallido(const QString &mensaje);
    void estadoCambiado();

private:
    void terminar();

    Tmd *m_modulo;
    SqlEditor *m_editor;
    std::function<Connection *(ConexionBD *)> m_sesionDe;
    QPointer<Connection> m_sesion; // while a plan is read
    QList<QMetaObject::Connection> m_enlaces;
};
