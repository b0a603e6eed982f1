#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

// One operation of an execution plan: a table read, a join, a sort, a temporary table,
// a subquery. A figure the server did not give is negative.
struct NodoPlan
{
    enum class Peso { Barato, Medio, Caro };

    QString operacion;
    QString objeto; // the table, index or view it reads
    QString acceso; // how: ALL, range, ref… or Oracle's options (FULL, RANGE SCAN…)
    QString clave;  // the index used
    double filas = -1;
    double coste = -1;
    // After running it.
    double filasReales = -1;
    double bucles = -1;
    double tiempoMs = -1;
    // What the reader does not know, as "member: value", so nothing the server said is lost.
    QStringList otros;
    std::vector<NodoPlan> hijos;

    // How costly its access is: a full scan of a large table stands out.
    Peso peso() const;
    // Its own cost, or failing that its rows: what decides which path is the costliest.
    double gasto() const;
    int cuenta() const; // it and everything under it
};

struct Plan
{
    std::vector<NodoPlan> raices;
    // What the server gave, as it came (JSON, a tree in text, DBMS_XPLAN's lines).
    QString texto;
};

// The MySQL family's JSON plans: MariaDB's EXPLAIN and ANALYZE FORMAT=JSON, MySQL
// 5.7 and 8.x (format 1) and MySQL's format 2 ("operation" and "inputs"). An empty
// plan and the reason when the text is not JSON.
Plan leerPlanJson(const QByteArray &json, QString *error = nullptr);
// MySQL's FORMAT=TREE and EXPLAIN ANALYZE: one "-> operation (cost=… rows=…)" per line,
// nested by indentation.
Plan leerPlanArbol(const QString &texto);

// A row of Oracle's PLAN_TABLE.
struct FilaPlanOracle
{
    int id = 0;
    int padre = -1; // PARENT_ID; -1 for the root
    QString operacion;
    QString opciones;
    QString objeto;
    double coste = -1;
    double filas = -1;
};
// The rows of one statement, in any order, as a tree by ID and PARENT_ID.
Plan leerPlanOracle(const std::vector<FilaPlanOracle> &filas);
