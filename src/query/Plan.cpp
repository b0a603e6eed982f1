/*
 * Turns the execution plans of MySQL, MariaDB and Oracle into one kind of tree, made of NodoPlan.
 * leerPlanJson walks the JSON with leerMiembros, which stores plain values in the node at hand and
 * passes nested operations to leerHijo, which makes the child node and calls back. leerPlanArbol
 * rebuilds the tree from the column of each arrow, and leerPlanOracle from the parent id of each
 * row. Details without a field of their own go to otros as text. A negative cost or row count
 * means that the figure is unknown.
 */
#include "Plan.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <algorithm>
#include <map>

// Two things decide: whether the access reads a whole table or index, and whether either row
// count, estimated or real, reaches 1000. ALL with 50000 rows is Caro and with 20 Medio; a whole
// index is one step lighter, Medio and Barato. The rest is Barato whatever its rows.
NodoPlan::Peso NodoPlan::peso() const
{
    // Upper case lets "index" and "hash_ALL" match as the JSON formats write them. A tree plan
    // leaves acceso unset and is recognised by how operacion begins.
    const QString a = acceso.toUpper();
    const bool grande = filas >= 1000 || filasReales >= 1000;
    // MySQL: ALL; MariaDB's hash join reads the whole table too; Oracle: TABLE ACCESS FULL.
    const bool completo = a == QLatin1String("ALL") || a == QLatin1String("HASH_ALL")
                          || (a == QLatin1String("FULL") && operacion.startsWith(QLatin1String("TABLE ACCESS")))
                          || operacion.startsWith(QLatin1String("Table scan"));
    if (completo)
        return grande ? Peso::Caro : Peso::Medio;
    if (a == QLatin1String("INDEX") || a == QLatin1String("FULL SCAN") || a == QLatin1String("FAST FULL SCAN")
        || operacion.startsWith(QLatin1String("Index scan")))
        return grande ? Peso::Medio : Peso::Barato;
    return Peso::Barato;
}

// A cost of 0 is known and is used; only a negative one falls back on the larger row count. With
// coste -1, filas 40 and filasReales 900 the result is 900.
double NodoPlan::gasto() const
{
    return coste >= 0 ? coste : std::max(filasReales, filas);
}

int NodoPlan::cuenta() const
{
    int n = 1;
    for (const NodoPlan &h : hijos)
        n += h.cuenta();
    return n;
}

namespace {

// Gives -1 for a value that can't be read as a number, null included, which gasto then takes as
// unknown.
double numero(const QJsonValue &v)
{
    if (v.isDouble())
        return v.toDouble();
    // MySQL writes its costs as text: "1.25".
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? d : -1;
}

// The elements of an array are joined, so ["a","b"] gives "a, b". An array inside an array stays
// compact JSON, since once joined it could not be told from its neighbours.
QString comoTexto(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isBool())
        return v.toBool() ? QStringLiteral("sí") : QStringLiteral("no");
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 15);
    if (v.isArray()) {
        QStringList partes;
        for (const QJsonValue &e : v.toArray())
            partes << (e.isArray() ? QString::fromUtf8(QJsonDocument(e.toArray()).toJson(QJsonDocument::Compact))
                                   : comoTexto(e));
        return partes.join(QStringLiteral(", "));
    }
    if (v.isObject())
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    return QStringLiteral("null");
}

// Keys are compared with their case, as the servers write them. A type not listed still shows, as
// "Acceso" and its name, and a table without a type is just "Tabla".
QString operacionDeAcceso(const QString &acceso)
{
    static const QHash<QString, QString> nombres{
        {QStringLiteral("ALL"), QStringLiteral("Recorrido completo")},
        {QStringLiteral("hash_ALL"), QStringLiteral("Recorrido completo (hash join)")},
        {QStringLiteral("index"), QStringLiteral("Recorrido de índice")},
        {QStringLiteral("range"), QStringLiteral("Rango de índice")},
        {QStringLiteral("hash_range"), QStringLiteral("Rango de índice (hash join)")},
        {QStringLiteral("ref"), QStringLiteral("Búsqueda por índice")},
        {QStringLiteral("hash_ref"), QStringLiteral("Búsqueda por índice (hash join)")},
        {QStringLiteral("eq_ref"), QStringLiteral("Búsqueda por clave única")},
        {QStringLiteral("ref_or_null"), QStringLiteral("Búsqueda por índice o nulo")},
        {QStringLiteral("const"), QStringLiteral("Fila única")},
        {QStringLiteral("system"), QStringLiteral("Fila única")},
        {QStringLiteral("index_merge"), QStringLiteral("Fusión de índices")},
        {QStringLiteral("fulltext"), QStringLiteral("Índice de texto completo")},
        {QStringLiteral("unique_subquery"), QStringLiteral("Subconsulta por clave única")},
        {QStringLiteral("index_subquery"), QStringLiteral("Subconsulta por índice")},
    };
    return nombres.value(acceso, acceso.isEmpty() ? QStringLiteral("Tabla") : QStringLiteral("Acceso ") + acceso);
}

// Members that hold operations under them, and the node each one makes.
const QHash<QString, QString> &estructuras()
{
    // llevaOperaciones takes the keys as the list of what nests, and leerHijo takes its titles
    // from the values, so both follow when an entry is added or removed.
    static const QHash<QString, QString> e{
        {QStringLiteral("nested_loop"), QStringLiteral("Bucle anidado (join)")},
        {QStringLiteral("filesort"), QStringLiteral("Ordenar (filesort)")},
        {QStringLiteral("ordering_operation"), QStringLiteral("Ordenar")},
        {QStringLiteral("grouping_operation"), QStringLiteral("Agrupar")},
        {QStringLiteral("duplicates_removal"), QStringLiteral("Quitar duplicados")},
        {QStringLiteral("temporary_table"), QStringLiteral("Tabla temporal")},
        {QStringLiteral("window_functions_computation"), QStringLiteral("Funciones de ventana")},
        {QStringLiteral("union_result"), QStringLiteral("Unión")},
        {QStringLiteral("subqueries"), QStringLiteral("Subconsultas")},
        {QStringLiteral("attached_subqueries"), QStringLiteral("Subconsultas")},
        {QStringLiteral("optimized_away_subqueries"), QStringLiteral("Subconsultas eliminadas")},
        {QStringLiteral("select_list_subqueries"), QStringLiteral("Subconsultas de la lista")},
        {QStringLiteral("order_by_subqueries"), QStringLiteral("Subconsultas del ORDER BY")},
        {QStringLiteral("group_by_subqueries"), QStringLiteral("Subconsultas del GROUP BY")},
        {QStringLiteral("having_subqueries"), QStringLiteral("Subconsultas del HAVING")},
        {QStringLiteral("update_value_subqueries"), QStringLiteral("Subconsultas de los valores")},
        {QStringLiteral("materialized"), QStringLiteral("Materializada")},
        {QStringLiteral("materialized_from_subquery"), QStringLiteral("Materializada")},
        {QStringLiteral("block-nl-join"), QStringLiteral("Join por bloques")},
        {QStringLiteral("expression_cache"), QStringLiteral("Caché de expresión")},
        {QStringLiteral("having_condition"), QStringLiteral("HAVING")},
        {QStringLiteral("buffer_result"), QStringLiteral("Resultado en búfer")},
    };
    return e;
}

// Members that only wrap the ones inside them (the last: a union's blocks).
bool envoltorio(const QString &clave)
{
    // The prefix takes in names such as query_specifications. These make no node, so what they
    // hold lands on the node above.
    return clave == QLatin1String("read_sorted_file") || clave == QLatin1String("subquery")
           || clave == QLatin1String("derived") || clave.startsWith(QLatin1String("query_spec"));
}

void leerMiembros(const QJsonObject &o, NodoPlan &n);

// Gives n new children, or merges the member into n when it stands for no operation of its own: a
// wrapper, or a join of one table. Plain values inside a merged member are then stored in n too
// and can replace those read before.
void leerHijo(const QString &clave, const QJsonValue &v, NodoPlan &n)
{
    if (clave == QLatin1String("query_block")) {
        NodoPlan hijo;
        const QJsonObject b = v.toObject();
        hijo.operacion = b.contains(QLatin1String("select_id"))
                             ? QStringLiteral("Consulta #%1").arg(comoTexto(b.value(QLatin1String("select_id"))))
                             : QStringLiteral("Consulta");
        leerMiembros(b, hijo);
        n.hijos.push_back(std::move(hijo));
    } else if (clave == QLatin1String("table")) {
        NodoPlan hijo;
        const QJsonObject t = v.toObject();
        hijo.operacion = operacionDeAcceso(t.value(QLatin1String("access_type")).toString());
        leerMiembros(t, hijo);
        n.hijos.push_back(std::move(hijo));
    } else if (clave == QLatin1String("inputs")) {
        // MySQL's format 2: every input is an operation of its own.
        for (const QJsonValue &e : v.toArray()) {
            NodoPlan hijo;
            leerMiembros(e.toObject(), hijo);
            n.hijos.push_back(std::move(hijo));
        }
    } else if (envoltorio(clave)) {
        if (v.isArray()) {
            for (const QJsonValue &e : v.toArray())
                leerMiembros(e.toObject(), n);
        } else {
            leerMiembros(v.toObject(), n);
        }
    } else if (clave == QLatin1String("nested_loop") && v.toArray().size() == 1) {
        // A join of one table is that table.
        leerMiembros(v.toArray().first().toObject(), n);
    } else {
        NodoPlan hijo;
        hijo.operacion = estructuras().value(clave);
        if (v.isArray()) {
            for (const QJsonValue &e : v.toArray()) {
                if (e.isObject())
                    leerMiembros(e.toObject(), hijo);
            }
        } else {
            const QJsonObject s = v.toObject();
            // Both flags go into the title: an ordering_operation with the two set becomes
            // "Ordenar (filesort) con tabla temporal".
            if (s.value(QLatin1String("using_filesort")).toBool())
                hijo.operacion += QStringLiteral(" (filesort)");
            if (s.value(QLatin1String("using_temporary_table")).toBool())
                hijo.operacion += QStringLiteral(" con tabla temporal");
            leerMiembros(s, hijo);
        }
        n.hijos.push_back(std::move(hijo));
    }
}

// A member that nests operations, by its name or by what it holds.
bool llevaOperaciones(const QString &clave, const QJsonValue &v)
{
    // A known key with a plain value is refused: a having_condition given as text goes to otros of
    // the node that has it, instead of making an empty node.
    if (clave == QLatin1String("query_block") || clave == QLatin1String("table") || estructuras().contains(clave))
        return v.isObject() || v.isArray();
    if (clave == QLatin1String("inputs"))
        return v.isArray();
    if (envoltorio(clave))
        return v.isObject() || v.isArray();
    return false;
}

void leerMiembros(const QJsonObject &o, NodoPlan &n)
{
    // QJsonObject gives its members sorted by key, not as the server wrote them. When two keys
    // feed the same field, the later one in that order wins, and sibling nodes from different keys
    // come in it too; inside arrays the server's order stays.
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString clave = it.key();
        const QJsonValue v = it.value();
        if (llevaOperaciones(clave, v)) {
            leerHijo(clave, v, n);
            continue;
        }
        if (clave == QLatin1String("table_name"))
            n.objeto = v.toString();
        else if (clave == QLatin1String("access_type"))
            n.acceso = v.toString();
        else if (clave == QLatin1String("key") || clave == QLatin1String("index_name"))
            n.clave = v.toString();
        else if (clave == QLatin1String("operation"))
            n.operacion = v.toString();
        else if (clave == QLatin1String("rows") || clave == QLatin1String("rows_examined_per_scan")
                 || clave == QLatin1String("estimated_rows"))
            n.filas = numero(v);
        else if (clave == QLatin1String("cost") || clave == QLatin1String("query_cost")
                 || clave == QLatin1String("estimated_total_cost"))
            n.coste = numero(v);
        else if (clave == QLatin1String("cost_info")) {
            const QJsonObject c = v.toObject();
            // The first name found wins, so with a prefix_cost of 1.25 and a read_cost of 0.25,
            // coste is 1.25. The whole object goes to otros as well, which keeps the other figures
            // in view.
            for (const char *nombre : {"query_cost", "prefix_cost", "read_cost", "sort_cost"}) {
                if (c.contains(QLatin1String(nombre))) {
                    n.coste = numero(c.value(QLatin1String(nombre)));
                    break;
                }
            }
            n.otros << clave + QStringLiteral(": ") + comoTexto(v);
        } else if (clave == QLatin1String("r_rows") || clave == QLatin1String("actual_rows"))
            n.filasReales = numero(v);
        else if (clave == QLatin1String("r_loops") || clave == QLatin1String("actual_loops"))
            n.bucles = numero(v);
        // MariaDB times a table's own reads apart; the block's total, read after it, wins.
        else if (clave == QLatin1String("r_total_time_ms") || clave == QLatin1String("r_table_time_ms")
                 || clave == QLatin1String("actual_last_row_ms"))
            n.tiempoMs = numero(v);
        else if (clave != QLatin1String("select_id") && clave != QLatin1String("using_filesort")
                 && clave != QLatin1String("using_temporary_table"))
            n.otros << clave + QStringLiteral(": ") + comoTexto(v);
    }
}

} // namespace

// On bad input the plan has no roots but keeps the text, and error, which may be null, gets the
// reason. On success error is not touched.
Plan leerPlanJson(const QByteArray &json, QString *error)
{
    Plan plan;
    plan.texto = QString::fromUtf8(json);
    QJsonParseError fallo;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &fallo);
    if (!doc.isObject()) {
        if (error)
            *error = fallo.error != QJsonParseError::NoError ? fallo.errorString()
                                                             : QStringLiteral("el plan no es un objeto JSON");
        return plan;
    }
    NodoPlan raiz;
    leerMiembros(doc.object(), raiz);
    // A plan of format 2 is itself the first operation.
    if (!raiz.operacion.isEmpty() || raiz.hijos.empty()) {
        // The title can be empty here only when there are no children either: {} gives a single
        // node "Plan", so any JSON object yields at least one root.
        if (raiz.operacion.isEmpty())
            raiz.operacion = QStringLiteral("Plan");
        plan.raices.push_back(std::move(raiz));
    } else {
        // The holder read no operation of its own, so its children become the roots: a lone
        // query_block gives the one root "Consulta".
        plan.raices = std::move(raiz.hijos);
        // What the top level held besides its operations.
        if (!raiz.otros.isEmpty() && !plan.raices.empty())
            plan.raices.front().otros += raiz.otros;
    }
    return plan;
}

Plan leerPlanArbol(const QString &texto)
{
    // The cost is one figure or a range, whose end is kept: "(cost=0.35..2.5 rows=10)" gives coste
    // 2.5 and filas 10.
    static const QRegularExpression coste(QStringLiteral("\\(cost=([0-9.e+]+)(?:\\.\\.([0-9.e+]+))? rows=([0-9.e+]+)\\)"));
    // "(actual time=0.05..0.12 rows=7 loops=3)" gives tiempoMs 0.12, filasReales 7 and bucles 3. A
    // line without these figures leaves the three fields as they were.
    static const QRegularExpression real(
        QStringLiteral("\\(actual time=([0-9.e+]+)\\.\\.([0-9.e+]+) rows=([0-9.e+]+) loops=([0-9.e+]+)\\)"));
    Plan plan;
    plan.texto = texto;
    // The nodes being filled, by depth: each line goes under the last one shallower.
    std::vector<std::pair<int, NodoPlan *>> pila;
    NodoPlan raiz;
    // Depth -1 is shallower than any arrow, so this entry stays at the bottom and every operation
    // finds a parent.
    pila.push_back({-1, &raiz});
    for (const QString &linea : texto.split(u'\n')) {
        // The arrow's column is the depth. With arrows at columns 0, 4 and 4, the third line takes
        // the second off the stack and goes under the first.
        const int flecha = linea.indexOf(QLatin1String("-> "));
        if (flecha < 0) {
            // A condition or an index's detail continues the line above.
            if (!linea.trimmed().isEmpty() && pila.size() > 1)
                pila.back().second->otros << linea.trimmed();
            continue;
        }
        NodoPlan nodo;
        QString resto = linea.mid(flecha + 3);
        const QRegularExpressionMatch c = coste.match(resto);
        if (c.hasMatch()) {
            nodo.coste = c.captured(2).isEmpty() ? c.captured(1).toDouble() : c.captured(2).toDouble();
            nodo.filas = c.captured(3).toDouble();
        }
        const QRegularExpressionMatch r = real.match(resto);
        if (r.hasMatch()) {
            nodo.tiempoMs = r.captured(2).toDouble();
            nodo.filasReales = r.captured(3).toDouble();
            nodo.bucles = r.captured(4).toDouble();
        }
        // Two spaces set the figures apart from parentheses of the operation itself: "Filter: (t.a
        // > 1)  (cost=2.5 rows=10)" leaves "Filter: (t.a > 1)".
        const int parentesis = resto.indexOf(QLatin1String("  ("));
        nodo.operacion = (parentesis >= 0 ? resto.left(parentesis) : resto).trimmed();
        // "Index lookup on t using idx_a (a=3)" gives objeto "t" and clave "idx_a"; each is cut at
        // its first space, which drops what follows the name.
        const int sobre = nodo.operacion.indexOf(QLatin1String(" on "));
        if (sobre >= 0) {
            QString objeto = nodo.operacion.mid(sobre + 4);
            const int usando = objeto.indexOf(QLatin1String(" using "));
            if (usando >= 0) {
                nodo.clave = objeto.mid(usando + 7).section(u' ', 0, 0);
                objeto = objeto.left(usando);
            }
            nodo.objeto = objeto.section(u' ', 0, 0);
        }
        // The stack must be cut back before the append below: adding to hijos may move the
        // siblings already there, and by then no pointer to them is left on the stack.
        while (pila.size() > 1 && pila.back().first >= flecha)
            pila.pop_back();
        NodoPlan *padre = pila.back().second;
        padre->hijos.push_back(std::move(nodo));
        pila.push_back({flecha, &padre->hijos.back()});
    }
    plan.raices = std::move(raiz.hijos);
    return plan;
}

Plan leerPlanOracle(const std::vector<FilaPlanOracle> &filas)
{
    Plan plan;
    std::map<int, std::vector<const FilaPlanOracle *>> porPadre;
    for (const FilaPlanOracle &f : filas)
        porPadre[f.padre].push_back(&f);
    // The lambda receives itself as yo because it can't name itself, and its return type is
    // written out because the recursive call needs it before any return is seen.
    const auto nodoDe = [&](const auto &yo, const FilaPlanOracle &f, int profundidad) -> NodoPlan {
        NodoPlan n;
        // "TABLE ACCESS" with the option "FULL" becomes "TABLE ACCESS FULL" with acceso "FULL",
        // the pair that peso looks for.
        n.operacion = f.opciones.isEmpty() ? f.operacion : f.operacion + u' ' + f.opciones;
        n.acceso = f.opciones;
        n.objeto = f.objeto;
        n.coste = f.coste;
        n.filas = f.filas;
        // Ids loop back only in a damaged table: never deeper than its rows.
        if (profundidad < int(filas.size())) {
            auto hijos = porPadre.find(f.id);
            if (hijos != porPadre.end()) {
                std::vector<const FilaPlanOracle *> orden = hijos->second;
                std::sort(orden.begin(), orden.end(), [](auto *a, auto *b) { return a->id < b->id; });
                for (const FilaPlanOracle *h : orden) {
                    if (h->id != f.id)
                        n.hijos.push_back(yo(yo, *h, profundidad + 1));
                }
            }
        }
        return n;
    };
    // The root has no parent; a parent that is not in the table makes a root too.
    std::vector<const FilaPlanOracle *> raices;
    QHash<int, bool> ids;
    for (const FilaPlanOracle &f : filas)
        ids.insert(f.id, true);
    for (const FilaPlanOracle &f : filas) {
        if (f.padre < 0 || !ids.contains(f.padre))
            raices.push_back(&f);
    }
    std::sort(raices.begin(), raices.end(), [](auto *a, auto *b) { return a->id < b->id; });
    for (const FilaPlanOracle *r : raices)
        plan.raices.push_back(nodoDe(nodoDe, *r, 0));
    // DBMS_XPLAN's own text comes apart; without it, the table as Oracle keeps it.
    QStringList lineas{QStringLiteral("ID  PADRE  OPERACIÓN  OBJETO  COSTE  FILAS")};
    // Rows keep the order they came in, and negative figures are left blank: id 2 under 1, TABLE
    // ACCESS FULL on EMP, with cost 3 and no row count, reads "2  1  TABLE ACCESS FULL  EMP  3"
    // and then an empty last column.
    for (const FilaPlanOracle &f : filas) {
        lineas << QStringLiteral("%1  %2  %3 %4  %5  %6  %7")
                      .arg(f.id)
                      .arg(f.padre < 0 ? QString() : QString::number(f.padre))
                      .arg(f.operacion, f.opciones, f.objeto)
                      .arg(f.coste < 0 ? QString() : QString::number(f.coste, 'g', 15))
                      .arg(f.filas < 0 ? QString() : QString::number(f.filas, 'g', 15));
    }
    plan.texto = lineas.join(u'\n');
    return plan;
}
