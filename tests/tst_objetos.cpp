// The object browser against the real server: the tree read level by level through the
// connection's catalog, the filter, what each action does with hostile names, the DDL
// that recreates every object exactly, and the tree of an ODBC data source.
#include "app/Aplicacion.h"
#include "app/UnidadMenuPrincipal.h"
#include "comun/Ayudas.h"
#include "comun/Entorno.h"
#include "connection/Catalogo.h"
#include "connection/DdlObjeto.h"
#include "connection/UnidadModuloDatos.h"
#include "objetos/ModeloObjetos.h"
#include "objetos/PanelObjetos.h"
#include "objetos/UnidadDdl.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "query/HojaSQL.h"
#include "query/HojasSQL.h"
#include "settings/UnidadProcedimientos.h"

#include <QAbstractItemModelTester>
#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QSignalSpy>
#include <QSplitter>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QTreeView>

namespace {

using Clase = ModeloObjetos::Clase;

// The round-trip test drops and rebuilds this schema, so it must not name one that holds anything
// else. nombresHostiles also writes the name out literally, in the text it expects and in its
// information_schema query, so those two strings change together with this one.
const QString kEsquema = QStringLiteral("tarvenix_ddl");
// Holds just camino_b and otra_b. Its name contains neither "camino" nor "cami", so when a filter
// on those words shows it, the reason is a table inside it and not the schema's own name.
const QString kEsquemaB = QStringLiteral("tarvenix_ddl_b");
// A table name that is quotes, a statement and letters of other scripts at once.
const QString kHostil = QStringLiteral("x`; DROP TABLE tipos; -- año \"ñ\" 'q'");

// The objects of the fixture, in an order they can be made in, with the kind SHOW
// CREATE names them by.
struct Fijo
{
    // Goes into SHOW CREATE as it stands, and ddlDirecto also derives the name of the result
    // column from it, so it must be the upper-case SQL keyword.
    const char *tipo;
    QString nombre;
    // The kind the program's catalog must report for the same object; ddlIdaYVuelta compares the
    // two.
    Catalogo::Tipo enCatalogo;
};

// The names must match the ones kFixture creates, and the order is the one in which ddlIdaYVuelta
// runs the DDL again: padres before hijos because of the foreign key, tables before the views and
// triggers that use them. The list also fixes the counts that nivelesDelArbol expects: 13 tables,
// 5 views, 3 procedures, 2 functions, 1 sequence, 3 triggers and 2 events.
QList<Fijo> fijos()
{
    using T = Catalogo::Tipo;
    QList<Fijo> l;
    // Read as UTF-8 because of "camión"; the lists further down are plain ASCII, for which Latin-1
    // gives the same text.
    for (const char *t : {"tipos", "generadas", "padres", "hijos", "particionada", "camión", "t_defectos",
                          "t_sin_clave", "t_comentada", "t_utf8", "t_ancha", "t_unica"})
        l.append({"TABLE", QString::fromUtf8(t), T::Tabla});
    l.append({"TABLE", kHostil, T::Tabla});
    l.append({"SEQUENCE", QStringLiteral("secuencia"), T::Secuencia});
    for (const char *v : {"v_merge", "v_temptable", "v_check", "v_invoker", "v_union"})
        l.append({"VIEW", QString::fromLatin1(v), T::Vista});
    for (const char *p : {"p_simple", "p_cuerpo", "p raro"})
        l.append({"PROCEDURE", QString::fromLatin1(p), T::Procedimiento});
    for (const char *f : {"f_doble", "f_texto"})
        l.append({"FUNCTION", QString::fromLatin1(f), T::Funcion});
    for (const char *d : {"d_antes", "d_despues", "d_otra"})
        l.append({"TRIGGER", QString::fromLatin1(d), T::Disparador});
    for (const char *e : {"e_diario", "e_una_vez"})
        l.append({"EVENT", QString::fromLatin1(e), T::Evento});
    return l;
}

// One entry per object, run in order by crearFixture with the schema as the current one, so the
// names carry no schema. Adding an entry means adding it to fijos() as well, and a new table also
// moves the "de 13" texts of filtro_data and the sizes the filter tests compare with 13.
const char *const kFixture[] = {
    "CREATE TABLE tipos (a TINYINT, b SMALLINT UNSIGNED ZEROFILL, c MEDIUMINT, d INT NOT NULL, e BIGINT, "
    "f DECIMAL(12,3), g FLOAT, h DOUBLE, i BIT(5), j BOOLEAN, k CHAR(3), l VARCHAR(50) CHARACTER SET latin1, "
    "m BINARY(4), n VARBINARY(10), o TINYTEXT, p TEXT, q MEDIUMTEXT, r LONGTEXT, s BLOB, t LONGBLOB, u DATE, "
    "v TIME(3), w DATETIME(6), x TIMESTAMP NULL, y YEAR, z ENUM('a','b','c'), aa SET('x','y'), bb JSON, "
    "cc POINT, dd INET6, ee UUID, PRIMARY KEY (d)) ENGINE=InnoDB",
    "CREATE TABLE generadas (id INT AUTO_INCREMENT PRIMARY KEY, precio DECIMAL(10,2), cantidad INT, "
    "total DECIMAL(12,2) AS (precio * cantidad) VIRTUAL, total_p DECIMAL(12,2) AS (precio * cantidad) PERSISTENT, "
    "oculta INT INVISIBLE DEFAULT 7, alta DATETIME DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP, "
    "codigo CHAR(36) DEFAULT uuid(), dia DATE DEFAULT (curdate() + INTERVAL 1 DAY))",
    "CREATE TABLE padres (a INT, b VARCHAR(10), nombre VARCHAR(30), PRIMARY KEY (a, b))",
    "CREATE TABLE hijos (id INT PRIMARY KEY, pa INT, pb VARCHAR(10), cuenta INT DEFAULT 0, UNIQUE KEY u_hijos (pa, id), "
    "KEY k_cuenta (cuenta), CONSTRAINT fk_padre FOREIGN KEY (pa, pb) REFERENCES padres (a, b) ON DELETE CASCADE "
    "ON UPDATE SET NULL)",
    "CREATE TABLE particionada (id INT, anio INT) PARTITION BY RANGE (anio) (PARTITION p0 VALUES LESS THAN (2000), "
    "PARTITION p1 VALUES LESS THAN (2020), PARTITION p2 VALUES LESS THAN MAXVALUE)",
    "CREATE TABLE `camión` (matrícula VARCHAR(10) PRIMARY KEY)",
    "CREATE TABLE t_defectos (a VARCHAR(10) DEFAULT 'it''s', b INT DEFAULT -1, c DOUBLE DEFAULT 1e3, d TEXT DEFAULT 'x')",
    "CREATE TABLE t_sin_clave (a INT, b INT)",
    "CREATE TABLE t_comentada (a INT COMMENT 'una ''columna''') COMMENT='la tabla'",
    "CREATE TABLE t_utf8 (a VARCHAR(10) CHARACTER SET utf8mb4 COLLATE utf8mb4_bin) DEFAULT CHARSET=utf8mb4",
    "CREATE TABLE t_ancha (id BIGINT UNSIGNED AUTO_INCREMENT PRIMARY KEY, texto VARCHAR(200)) AUTO_INCREMENT=1000",
    "CREATE TABLE t_unica (a INT NOT NULL, b INT NOT NULL, UNIQUE KEY (a, b), FULLTEXT KEY ft (c), c TEXT)",
    "CREATE TABLE `x``; DROP TABLE tipos; -- año \"ñ\" 'q'` (`sel``ect` INT, `dos palabras` INT)",
    "CREATE SEQUENCE secuencia START WITH 10 INCREMENT BY 5 MAXVALUE 1000 CYCLE",
    "CREATE ALGORITHM=MERGE VIEW v_merge AS SELECT a, nombre FROM padres WHERE a > 0",
    "CREATE ALGORITHM=TEMPTABLE VIEW v_temptable AS SELECT pa, COUNT(*) AS n FROM hijos GROUP BY pa",
    "CREATE VIEW v_check AS SELECT id, cuenta FROM hijos WHERE cuenta >= 0 WITH CASCADED CHECK OPTION",
    "CREATE SQL SECURITY INVOKER VIEW v_invoker AS SELECT * FROM `camión`",
    "CREATE VIEW v_union AS SELECT a FROM t_sin_clave UNION ALL SELECT b FROM t_sin_clave",
    "CREATE PROCEDURE p_simple() SELECT 1",
    "CREATE PROCEDURE p_cuerpo(IN x INT, OUT y VARCHAR(20)) COMMENT 'con cuerpo' BEGIN DECLARE z INT DEFAULT 0; "
    "WHILE z < x DO SET z = z + 1; END WHILE; SET y = CONCAT('n=', z); END",
    "CREATE PROCEDURE `p raro`() SQL SECURITY INVOKER SELECT 'a;b'",
    "CREATE FUNCTION f_doble(x INT) RETURNS INT DETERMINISTIC RETURN x * 2",
    "CREATE FUNCTION f_texto(t VARCHAR(20)) RETURNS VARCHAR(40) CHARSET utf8mb4 NO SQL RETURN CONCAT(t, t)",
    "CREATE TRIGGER d_antes BEFORE INSERT ON hijos FOR EACH ROW SET NEW.cuenta = IFNULL(NEW.cuenta, 0) + 1",
    "CREATE TRIGGER d_despues AFTER UPDATE ON hijos FOR EACH ROW BEGIN UPDATE padres SET nombre = 'x' WHERE a = NEW.pa; END",
    "CREATE TRIGGER d_otra BEFORE DELETE ON padres FOR EACH ROW FOLLOWS d_nada SET @borrado = OLD.a",
    "CREATE EVENT e_diario ON SCHEDULE EVERY 1 DAY STARTS '2030-01-01 00:00:00' DISABLE DO DELETE FROM t_sin_clave",
    "CREATE EVENT e_una_vez ON SCHEDULE AT '2031-06-01 12:00:00' ON COMPLETION PRESERVE DISABLE COMMENT 'una' "
    "DO INSERT INTO t_sin_clave VALUES (1, 2)",
};

// The server's own text for an object, read over a session apart from the program's, so it can be
// the reference for what the program shows. The column is "SQL Original Statement" for a trigger
// and "Create Table" for a sequence; for the rest the keyword is recased, so "VIEW" gives "Create
// View".
QString ddlDirecto(MySqlSession &s, const Fijo &f)
{
    // The column that holds the statement, by kind.
    const QString columna = QString::fromLatin1(f.tipo) == QLatin1String("TRIGGER") ? QStringLiteral("SQL Original Statement")
                            : QString::fromLatin1(f.tipo) == QLatin1String("SEQUENCE")
                                ? QStringLiteral("Create Table")
                                : QStringLiteral("Create ") + QString::fromLatin1(f.tipo).left(1)
                                      + QString::fromLatin1(f.tipo).mid(1).toLower();
    // Keeps the result in memory: begin notes the columns and creates the store that the rows are
    // written to. Until begin has run filas is null, so the reading below depends on the statement
    // having returned a result set.
    struct Recogida : ResultSink
    {
        std::unique_ptr<RowStore> filas;
        QVector<Field> campos;
        RowStore &begin(const QVector<Field> &c, qint64) override
        {
            campos = c;
            filas = std::make_unique<RowStore>(int(c.size()));
            return *filas;
        }
        void rowsAdded() override {}
    } r;
    // A copy, because QString::replace changes the string in place and f is const. Doubling the
    // backquotes turns x` into x``, which inside the quotes of the statement is one literal
    // backquote.
    QString nombre = f.nombre;
    const CancelFlag nada;
    // The three values go in through a single arg call, which replaces the markers in one pass;
    // chained calls would look for markers again inside a name already inserted.
    s.execute(QStringLiteral("SHOW CREATE %1 `%2`.`%3`").arg(QString::fromLatin1(f.tipo), kEsquema,
                                                             nombre.replace(u'`', QStringLiteral("``"))),
              &r, nada);
    r.filas->publish();
    // Searched by name because the position differs by kind: SHOW CREATE TABLE has the statement
    // in its second column, while SHOW CREATE PROCEDURE puts sql_mode before it.
    for (int c = 0; c < r.campos.size(); ++c) {
        if (r.campos[c].name == columna)
            return QString::fromUtf8(r.filas->cell(0, c).bytes);
    }
    // A text that names the missing column, so that the comparison with the program's DDL fails
    // with a readable reason instead of an empty string.
    return QStringLiteral("(sin columna %1)").arg(columna);
}

// Rebuilds the schema from nothing, so what an earlier run left behind does not count. The session
// must be able to drop and create databases, and it ends with the service's database as the
// current one again.
void crearFixture(MySqlSession &s)
{
    sql(s, QStringLiteral("DROP DATABASE IF EXISTS ") + kEsquema);
    sql(s, QStringLiteral("CREATE DATABASE ") + kEsquema);
    sql(s, QStringLiteral("USE ") + kEsquema);
    for (const char *sentencia : kFixture) {
        // Among the fixture's statements only d_otra carries this clause; the others pass through
        // the replacement unchanged.
        QString t = QString::fromUtf8(sentencia);
        // A trigger may name one that follows it only once that one exists.
        t.replace(QLatin1String(" FOLLOWS d_nada"), QString());
        sql(s, t);
    }
    // The table starts its counter at 1000, so with the server's default step the two rows take
    // 1000 and 1001 and SHOW CREATE then reports AUTO_INCREMENT=1002: the counter is part of the
    // text that has to survive the round trip.
    sql(s, QStringLiteral("INSERT INTO t_ancha (texto) VALUES ('uno'), ('dos')"));
    sql(s, QStringLiteral("USE ") + Ayudas::servicio("TARVENIX_MYSQL_DATABASE"));
}

// The row under padre whose text is texto, or starts with it and a count.
QModelIndex fila(const QAbstractItemModel *m, const QModelIndex &padre, const QString &texto)
{
    // An invalid padre stands for the top level in Qt's models, so a chain of calls whose first
    // lookup fails goes on searching among the connections and normally ends in another invalid
    // index.
    for (int r = 0; r < m->rowCount(padre); ++r) {
        const QModelIndex i = m->index(r, 0, padre);
        // The count is accepted only after a space and a parenthesis: "Tablas" finds both "Tablas
        // (13)" and "Tablas (2 de 13)", but "tarvenix_ddl" does not find "tarvenix_ddl_b".
        const QString t = i.data().toString();
        if (t == texto || t.startsWith(texto + QStringLiteral(" (")))
            return i;
    }
    return {};
}

// Direct children only, in the model's order. With an invalid padre it lists the top level, so
// callers that may hold an invalid index check it first or allow for those rows.
QStringList textos(const QAbstractItemModel *m, const QModelIndex &padre)
{
    QStringList t;
    for (int r = 0; r < m->rowCount(padre); ++r)
        t << m->index(r, 0, padre).data().toString();
    return t;
}

// Expands a row as the user does and waits for its level: the texts of its rows.
QStringList abrir(QTreeView *arbol, const QModelIndex &i)
{
    // Expanding is what starts the reading of a level. Until the answer arrives the level has no
    // rows or a single "Leyendo…" row, and the wait keeps the event loop running so that it can
    // arrive.
    arbol->expand(i);
    const auto *m = arbol->model();
    (void)QTest::qWaitFor([&] {
        return m->rowCount(i) > 0 && m->index(0, 0, i).data().toString() != QStringLiteral("Leyendo…");
    }, 20000);
    // The result of the wait is discarded on purpose: after 20 seconds the texts are returned as
    // they are, and the caller's comparison shows what was there. A level that stays without rows
    // therefore costs the full 20 seconds and gives an empty list.
    return textos(m, i);
}

// Looked up at each call instead of kept, since each test builds its own Programa and the window
// changes with it. It needs a living main window.
PanelObjetos *panel()
{
    return formMenuPrincipal->findChild<PanelObjetos *>();
}

// The rows the view shows, walked as the arrow keys walk them, and the rows the model
// holds under what the view has open: the same when the view followed every change.
QStringList filasDeLaVista(QTreeView *arbol)
{
    // indexBelow follows the view's own layout, collapsed rows skipped, so a view that missed a
    // change of the model gives a different list from filasDelModelo.
    QStringList t;
    for (QModelIndex i = arbol->model()->index(0, 0); i.isValid(); i = arbol->indexBelow(i))
        t << i.data().toString();
    return t;
}

// Only the expanded state comes from the view; the rows and their order come from the model, depth
// first, which is the order in which a tree view lays them out.
QStringList filasDelModelo(QTreeView *arbol, const QModelIndex &padre = {})
{
    QStringList t;
    const QAbstractItemModel *m = arbol->model();
    for (int r = 0; r < m->rowCount(padre); ++r) {
        const QModelIndex i = m->index(r, 0, padre);
        t << i.data().toString();
        if (arbol->isExpanded(i))
            t << filasDelModelo(arbol, i);
    }
    return t;
}

void mostrarVentana(Programa &p)
{
    cancelarInicioSesion();
    p.ventana->show();
    p.ventana->activateWindow();
    // QVERIFY inside a helper returns from the helper only. The test is marked as failed, but the
    // caller goes on with its next line.
    QVERIFY(QTest::qWaitForWindowActive(p.ventana.get()));
}

// The browser shown as Ver ▸ Objetos shows it, the tree of the connection opened.
QModelIndex mostrarArbol()
{
    // The action is a toggle, so triggering it with the panel already shown would hide it. That
    // can happen within a test that calls here twice, and at the start of one, because the
    // visibility is remembered between windows.
    if (panel()->isHidden())
        formMenuPrincipal->accion(QStringLiteral("actObjetos"))->trigger();
    const QModelIndex conexion = panel()->modelo()->index(0, 0);
    abrir(panel()->arbol(), conexion);
    return conexion;
}

// Gives an invalid index when the tree has no such schema. Calling it again for another schema is
// harmless: the panel stays shown, and the levels already open stay open.
QModelIndex abrirEsquema(const QString &esquema)
{
    const QModelIndex conexion = mostrarArbol();
    const QModelIndex e = fila(panel()->modelo(), conexion, esquema);
    if (e.isValid())
        abrir(panel()->arbol(), e);
    return e;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, and they share the server's schemas
// and the settings file. ddlIdaYVuelta comes first and leaves the schema as rebuilt from the
// program's DDL, without rows, so the tests after it read that copy. A test that adds an object to
// the schema must take it away again, or the counts of the later ones change.
class PruebaObjetos : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepararAplicacion(*qApp);
        // Without the settings file the program starts as if for the first time, which
        // panelRecordado needs in order to find the panel hidden.
        QFile::remove(rutaFicheroIni());
        auto s = sesionDirecta();
        crearFixture(*s);
        // Unlike the main schema, this one is not dropped first; only its two tables are replaced.
        // One of them matches the filter "CAMÍNO_b" and the other does not.
        sql(*s, QStringLiteral("CREATE DATABASE IF NOT EXISTS ") + kEsquemaB);
        sql(*s, QStringLiteral("CREATE OR REPLACE TABLE %1.camino_b (a INT)").arg(kEsquemaB));
        sql(*s, QStringLiteral("CREATE OR REPLACE TABLE %1.otra_b (a INT)").arg(kEsquemaB));
    }

    // Each object's DDL as the program shows it makes the object again exactly: the
    // schema is dropped, made again from those texts, and SHOW CREATE reads the same.
    void ddlIdaYVuelta()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        Catalogo *catalogo = md->catalogoActual();
        // The request is repeated at each turn of the wait until the catalog reports the list as
        // ready; objetos() below reads that list.
        QVERIFY(QTest::qWaitFor([&] { return catalogo->pedirObjetos(kEsquema) == Catalogo::Estado::Listo; }, 15000));
        auto s = sesionDirecta();
        const QList<Fijo> objetos = fijos();
        QStringList antes, delPrograma;
        for (const Fijo &f : objetos) {
            antes << ddlDirecto(*s, f);
            const auto &lista = catalogo->objetos(kEsquema);
            // The name alone is enough to find the object, since no two in the fixture share one,
            // whatever their kind. The kind is then compared separately, so an object filed under
            // the wrong one is reported as such.
            const auto o = std::find_if(lista.cbegin(), lista.cend(), [&](const Catalogo::Objeto &x) { return x.nombre == f.nombre; });
            QVERIFY2(o != lista.cend(), qPrintable(f.nombre));
            QCOMPARE(int(o->tipo), int(f.enCatalogo));
            // DdlObjeto::leer answers through one of the two callbacks, and the wait ends with
            // either. Both write into locals of this turn of the loop, so the answer has to be
            // awaited before the next object is begun.
            std::optional<DdlObjeto::Texto> texto;
            QString error;
            DdlObjeto::leer(*catalogo, kEsquema, *o, [&](const DdlObjeto::Texto &t) { texto = t; },
                            [&](const QString &m) { error = m; });
            QVERIFY(QTest::qWaitFor([&] { return texto || !error.isEmpty(); }, 15000));
            QVERIFY2(error.isEmpty(), qPrintable(error));
            // Against the server the text must be the server's own; only the DDL put together from
            // ODBC metadata carries this mark.
            QVERIFY(!texto->reconstruido);
            delPrograma << texto->texto;
        }
        // Compared before anything is dropped: if the program's text already differs from the
        // server's, the test stops here with the fixture intact.
        QCOMPARE(delPrograma, antes);
        // Made again under the same name because the texts of the views, read from another current
        // schema, name their tables with "tarvenix_ddl".
        sql(*s, QStringLiteral("DROP DATABASE ") + kEsquema);
        sql(*s, QStringLiteral("CREATE DATABASE ") + kEsquema);
        sql(*s, QStringLiteral("USE ") + kEsquema);
        for (const QString &ddl : std::as_const(delPrograma)) {
            // The error alone would not tell which of the statements failed, so the message
            // carries the DDL with it.
            try {
                sql(*s, ddl);
            } catch (const DbError &e) {
                QFAIL(qPrintable(e.message() + QStringLiteral("\n") + ddl));
            }
        }
        // Read from the same current schema as before: a view's text names its tables
        // with their schema when it is not the current one.
        sql(*s, QStringLiteral("USE ") + Ayudas::servicio("TARVENIX_MYSQL_DATABASE"));
        QStringList despues;
        for (const Fijo &f : objetos)
            despues << ddlDirecto(*s, f);
        for (qsizetype i = 0; i < objetos.size(); ++i)
            QCOMPARE(despues[i], antes[i]);
    }

    // Hidden at first start; Ver ▸ Objetos shows it, and its visibility and width
    // come back with the window.
    void panelRecordado()
    {
        {
            // Each inner block destroys its Programa before the next one is built, so the next
            // start reads what the previous one saved. The three starts expect the panel hidden,
            // then shown at 310, then hidden again.
            Programa p;
            mostrarVentana(p);
            QVERIFY(panel()->isHidden());
            QAction *accion = formMenuPrincipal->accion(QStringLiteral("actObjetos"));
            QCOMPARE(accion->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+O")));
            accion->trigger();
            QVERIFY(panel()->isVisible());
            auto *divisor = formMenuPrincipal->findChild<QSplitter *>(QStringLiteral("SplitterObjetos"));
            // The two sizes add up to the splitter's width: at 1000 they would be 310 and 690.
            // Reading the width back at once makes sure the splitter accepted it, so that a
            // difference after the restart can only come from saving or restoring.
            divisor->setSizes({310, divisor->width() - 310});
            QCOMPARE(divisor->sizes().value(0), 310);
            p.ventana->close();
        }
        {
            Programa p;
            mostrarVentana(p);
            QVERIFY(panel()->isVisible());
            auto *divisor = formMenuPrincipal->findChild<QSplitter *>(QStringLiteral("SplitterObjetos"));
            // Read while the panel is shown, because QSplitter reports 0 for a hidden widget; that
            // is also why the last start does not look at the width.
            QCOMPARE(divisor->sizes().value(0), 310);
            // Hides the panel so that the third start has the other state to remember, and leaves
            // it hidden for the tests that follow, where mostrarArbol shows it.
            formMenuPrincipal->accion(QStringLiteral("actObjetos"))->trigger();
            QVERIFY(panel()->isHidden());
            p.ventana->close();
        }
        Programa p;
        mostrarVentana(p);
        QVERIFY(panel()->isHidden());
    }

    // Schemas, then folders by kind with their members, then a table's columns,
    // indexes and foreign keys: each level read when expanded, in at most two queries.
    void nivelesDelArbol()
    {
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());
        const QModelIndex conexion = mostrarArbol();
        const QStringList esquemas = textos(panel()->modelo(), conexion);
        // The session's own schema first.
        QCOMPARE(esquemas.value(0), Ayudas::servicio("TARVENIX_MYSQL_DATABASE"));
        QVERIFY(esquemas.contains(kEsquema));
        Catalogo *catalogo = md->catalogoActual();
        // Taken once the list of schemas has been read, so the differences below count only the
        // levels under a schema: 2 after opening it, 4 after opening its table folder and one
        // table.
        const int antes = catalogo->consultas();
        const QModelIndex e = fila(panel()->modelo(), conexion, kEsquema);
        QCOMPARE(abrir(panel()->arbol(), e),
                 (QStringList{QStringLiteral("Tablas (13)"), QStringLiteral("Vistas (5)"), QStringLiteral("Procedimientos (3)"),
                              QStringLiteral("Funciones (2)"), QStringLiteral("Secuencias (1)"),
                              QStringLiteral("Disparadores (3)"), QStringLiteral("Eventos (2)")}));
        QCOMPARE(catalogo->consultas() - antes, 2);
        const QModelIndex tablas = fila(panel()->modelo(), e, QStringLiteral("Tablas"));
        const QStringList nombres = abrir(panel()->arbol(), tablas);
        QCOMPARE(nombres.size(), 13);
        QVERIFY(nombres.contains(QStringLiteral("camión")));
        QVERIFY(nombres.contains(kHostil));
        const QModelIndex hijos = fila(panel()->modelo(), tablas, QStringLiteral("hijos"));
        // The table declares three indexes and shows four: the server adds fk_padre for the
        // foreign key, because no declared one starts with (pa, pb), u_hijos being (pa, id).
        QCOMPARE(abrir(panel()->arbol(), hijos),
                 (QStringList{QStringLiteral("Columnas (4)"), QStringLiteral("Índices (4)"), QStringLiteral("Claves ajenas (1)")}));
        QCOMPARE(catalogo->consultas() - antes, 4);
        const QModelIndex columnas = fila(panel()->modelo(), hijos, QStringLiteral("Columnas"));
        // The types are the server's, not those of the CREATE: INT comes back as int(11), and a
        // column that allows nulls and declares no default shows DEFAULT NULL.
        QCOMPARE(abrir(panel()->arbol(), columnas),
                 (QStringList{QStringLiteral("id int(11) NOT NULL"), QStringLiteral("pa int(11) DEFAULT NULL"),
                              QStringLiteral("pb varchar(10) DEFAULT NULL"), QStringLiteral("cuenta int(11) DEFAULT 0")}));
        const QModelIndex indices = fila(panel()->modelo(), hijos, QStringLiteral("Índices"));
        // The order ignores case, which puts PRIMARY between k_cuenta and u_hijos; only unique
        // indexes carry the suffix.
        QCOMPARE(abrir(panel()->arbol(), indices),
                 (QStringList{QStringLiteral("fk_padre (pa, pb)"), QStringLiteral("k_cuenta (cuenta)"),
                              QStringLiteral("PRIMARY (id) único"), QStringLiteral("u_hijos (pa, id) único")}));
        const QModelIndex claves = fila(panel()->modelo(), hijos, QStringLiteral("Claves ajenas"));
        QCOMPARE(abrir(panel()->arbol(), claves),
                 QStringList{QStringLiteral("fk_padre (pa, pb) → %1.padres (a, b)").arg(kEsquema)});

        // A DDL run from the editor reads the tree again, opened where it was.
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE %1.nueva_del_arbol (a INT)").arg(kEsquema)), QStringList());
        // The indexes are looked up again from the root at each turn, because the refresh replaces
        // the rows and the ones held above may no longer point to anything. While the schema is
        // missing the lookup falls back to the top level, which does not hold the name either, so
        // the wait simply goes on.
        QVERIFY(QTest::qWaitFor([&] {
            const QModelIndex e2 = fila(panel()->modelo(), panel()->modelo()->index(0, 0), kEsquema);
            const QModelIndex t2 = fila(panel()->modelo(), e2, QStringLiteral("Tablas"));
            return textos(panel()->modelo(), t2).contains(QStringLiteral("nueva_del_arbol"));
        }, 20000));
        // Removes the table again, since the tests after this one count 13.
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE %1.nueva_del_arbol").arg(kEsquema)), QStringList());
    }

    // The filter keeps what holds the text, without regard to case or accents, on the
    // levels already read, and never asks the server.
    void filtro_data()
    {
        // texto is what is typed, tablas the rows then left in the table folder and carpeta the
        // folder's own text, which shows "n de 13" while some rows are hidden. An empty carpeta
        // means that the folder itself is gone.
        QTest::addColumn<QString>("texto");
        QTest::addColumn<QStringList>("tablas");
        QTest::addColumn<QString>("carpeta");
        // With nothing typed the list of tables is not compared, so its empty value here does not
        // mean that no table is expected.
        QTest::newRow("vacío") << QString() << QStringList() << QStringLiteral("Tablas (13)");
        // The hostile name holds "tipos" too.
        QTest::newRow("mayúsculas") << QStringLiteral("TIPOS") << QStringList{QStringLiteral("tipos"), kHostil}
                                    << QStringLiteral("Tablas (2 de 13)");
        QTest::newRow("sin acento") << QStringLiteral("camion") << QStringList{QStringLiteral("camión")}
                                    << QStringLiteral("Tablas (1 de 13)");
        QTest::newRow("acento de más") << QStringLiteral("PÁDRES") << QStringList{QStringLiteral("padres")}
                                       << QStringLiteral("Tablas (1 de 13)");
        QTest::newRow("dentro") << QStringLiteral("ijo") << QStringList{QStringLiteral("hijos")}
                                << QStringLiteral("Tablas (1 de 13)");
        QTest::newRow("eñe") << QStringLiteral("AÑO") << QStringList{kHostil} << QStringLiteral("Tablas (1 de 13)");
        // The underscore counts as a plain character: taken as the LIKE wildcard, "t_" would also
        // let "tipos" through.
        QTest::newRow("varias") << QStringLiteral("t_") << QStringList{QStringLiteral("t_ancha"), QStringLiteral("t_comentada"),
                                                                       QStringLiteral("t_defectos"), QStringLiteral("t_sin_clave"),
                                                                       QStringLiteral("t_unica"), QStringLiteral("t_utf8")}
                                << QStringLiteral("Tablas (6 de 13)");
        // A schema with nothing that passes goes from view with its folders.
        QTest::newRow("nada") << QStringLiteral("zzz") << QStringList() << QString();
    }
    void filtro()
    {
        QFETCH(QString, texto);
        QFETCH(QStringList, tablas);
        QFETCH(QString, carpeta);
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());
        const QModelIndex e = abrirEsquema(kEsquema);
        ModeloObjetos *m = panel()->modelo();
        const QModelIndex tablasIdx = fila(m, e, QStringLiteral("Tablas"));
        abrir(panel()->arbol(), tablasIdx);
        // Opened for the sake of the row "dentro", the one in which hijos passes the filter and
        // must still be expanded afterwards.
        const QModelIndex hijos = fila(m, tablasIdx, QStringLiteral("hijos"));
        abrir(panel()->arbol(), hijos);
        // The levels the test needs are open by now, so from here on the filter has to work
        // without a single further query.
        const int consultas = md->catalogoActual()->consultas();
        auto *caja = panel()->findChild<QLineEdit *>(QStringLiteral("txtFiltro"));
        QTest::keyClicks(caja, texto);
        // Looked up from the root again, because the filter removes and inserts rows and the
        // indexes taken before the typing cannot be relied on.
        const QModelIndex t = fila(m, fila(m, m->index(0, 0), kEsquema), QStringLiteral("Tablas"));
        QCOMPARE(t.data().toString(), carpeta);
        // An invalid index would make textos list the top level, so a folder that is gone is
        // turned into an empty list here, which is what the row "nada" expects.
        if (!texto.isEmpty())
            QCOMPARE(t.isValid() ? textos(m, t) : QStringList(), tablas);
        // Read straight after the typing. The question about schemas not read yet waits for the
        // typing to stop, and filtroPreguntaPorLoNoLeido covers it.
        QCOMPARE(md->catalogoActual()->consultas(), consultas);
        // What stays in view stays open; the filter emptied gives every row back.
        if (tablas.contains(QStringLiteral("hijos")))
            QVERIFY(panel()->arbol()->isExpanded(fila(m, t, QStringLiteral("hijos"))));
        caja->clear();
        QCOMPARE(textos(m, fila(m, fila(m, m->index(0, 0), kEsquema), QStringLiteral("Tablas"))).size(), 13);
        QVERIFY(fila(m, m->index(0, 0), kEsquema).isValid());
    }

    // A schema whose objects were not read stays under the filter when the server, asked
    // once with LIKE after the typing stops, says it holds a matching name; the others go.
    void filtroPreguntaPorLoNoLeido()
    {
        // Only the connection is opened here, no schema, so the panel knows nothing of the tables
        // and has to ask the server about them.
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());
        ModeloObjetos *m = panel()->modelo();
        const QModelIndex conexion = mostrarArbol();
        QVERIFY(fila(m, conexion, kEsquemaB).isValid());
        const int consultas = md->catalogoActual()->consultas();
        auto *caja = panel()->findChild<QLineEdit *>(QStringLiteral("txtFiltro"));
        // Typed key by key, with the wrong case and an accent the table's name lacks: eight
        // changes of the text, which must still end in a single query, as the count below checks.
        QTest::keyClicks(caja, QStringLiteral("CAMÍNO_b"));
        // Until the server answers, only names that pass show.
        QVERIFY(!fila(m, conexion, kEsquemaB).isValid());
        QTRY_VERIFY(fila(m, conexion, kEsquemaB).isValid());
        QCOMPARE(md->catalogoActual()->consultas(), consultas + 1);
        // Shows that the answer selects: a schema without a matching object stays out instead of
        // coming back along with the others.
        QVERIFY(!fila(m, conexion, QStringLiteral("mysql")).isValid());
        const QModelIndex b = fila(m, conexion, kEsquemaB);
        abrir(panel()->arbol(), b);
        // The filter also applies to a level read while it is set: the schema holds otra_b as
        // well, and that one must not appear.
        QCOMPARE(abrir(panel()->arbol(), fila(m, b, QStringLiteral("Tablas"))), QStringList{QStringLiteral("camino_b")});
        // A name nobody holds: nothing is left, and the box emptied gives everything back.
        caja->setText(QStringLiteral("zz%_no"));
        // A fixed wait, because the absence to be checked already holds before the server answers
        // and there is no change to wait for. It covers the delay before the question plus half a
        // second for the answer.
        QTest::qWait(ModeloObjetos::kEsperaBusquedaMs + 500);
        QVERIFY(!fila(m, conexion, QStringLiteral("mysql")).isValid());
        caja->clear();
        QVERIFY(fila(m, conexion, QStringLiteral("mysql")).isValid());
    }

    // Two schemas open, the filter hiding one and changing the other, then emptied: the
    // view follows every step, row for row.
    void filtroConVariosEsquemas()
    {
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());
        ModeloObjetos *m = panel()->modelo();
        QTreeView *arbol = panel()->arbol();
        // Both schemas are read beforehand, so the filter decides on the rows at hand and each
        // step can be compared at once, without waiting.
        for (const QString &esquema : {kEsquema, kEsquemaB}) {
            const QModelIndex e = abrirEsquema(esquema);
            abrir(arbol, fila(m, e, QStringLiteral("Tablas")));
        }
        auto *caja = panel()->findChild<QLineEdit *>(QStringLiteral("txtFiltro"));
        // "camino" and "camin" pass only camino_b, so the first schema disappears; "cami" also
        // passes "camión", so it comes back with one table while the other stays. "zzz" then
        // removes both, and the empty text after it restores them.
        for (const QString &texto : {QStringLiteral("camino"), QStringLiteral("camin"), QStringLiteral("cami"), QString(),
                                     QStringLiteral("zzz"), QString()}) {
            caja->setText(texto);
            QCOMPARE(filasDeLaVista(arbol), filasDelModelo(arbol));
        }
        // Looked up afresh, since the schema's row was taken out and put back during the loop.
        const QModelIndex e = fila(m, m->index(0, 0), kEsquema);
        QVERIFY(e.isValid());
        QCOMPARE(textos(m, fila(m, e, QStringLiteral("Tablas"))).size(), 13);
    }

    // A hostile name is shown as it is, quoted when placed, and never run: Enter, a
    // drag, the first rows, the count, the DDL and the copied name.
    void nombresHostiles()
    {
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());
        ModeloObjetos *m = panel()->modelo();
        const QModelIndex e = abrirEsquema(kEsquema);
        const QModelIndex tablas = fila(m, e, QStringLiteral("Tablas"));
        abrir(panel()->arbol(), tablas);
        const QModelIndex hostil = fila(m, tablas, kHostil);
        QVERIFY(hostil.isValid());
        // The schema needs no quotes and gets none; the table goes between backquotes with its own
        // one doubled, so x` starts as `x`` and the rest stays inside the quoted name.
        const QString esperado = QStringLiteral("tarvenix_ddl.`x``; DROP TABLE tipos; -- año \"ñ\" 'q'`");

        SqlEditor *editor = formMenuPrincipal->editorActual();
        editor->setText(QStringLiteral("SELECT * FROM "));
        // Column 14 is the length of "SELECT * FROM ", so the name has to land at the very end of
        // the text.
        editor->setCursorPosition(0, 14);
        panel()->arbol()->setCurrentIndex(hostil);
        panel()->arbol()->setFocus();
        QTest::keyClick(panel()->arbol(), Qt::Key_Return);
        QCOMPARE(editor->text(), QStringLiteral("SELECT * FROM ") + esperado);

        // mimeData hands over a new object that belongs to the caller, as Qt's models do, hence
        // the unique_ptr.
        std::unique_ptr<QMimeData> arrastre(m->mimeData({hostil}));
        QCOMPARE(arrastre->text(), esperado);
        panel()->copiarNombre(hostil);
        QCOMPARE(QGuiApplication::clipboard()->text(), esperado);
        // Its columns' names are placed quoted too.
        abrir(panel()->arbol(), hostil);
        // Unlike a table, a column is placed without schema or table before it, only with its own
        // quotes.
        const QModelIndex columnas = fila(m, hostil, QStringLiteral("Columnas"));
        abrir(panel()->arbol(), columnas);
        QCOMPARE(m->nombreParaSQL(m->index(0, 0, columnas)), QStringLiteral("`sel``ect`"));
        QCOMPARE(m->nombreParaSQL(m->index(1, 0, columnas)), QStringLiteral("`dos palabras`"));

        // Connected before the count is asked for, so no notice is missed. Others may come before
        // the result, so the wait looks at the last one until it ends in "filas".
        QSignalSpy avisos(panel(), &PanelObjetos::aviso);
        panel()->contarFilas(hostil);
        QVERIFY(QTest::qWaitFor([&] { return !avisos.isEmpty() && avisos.last().first().toString().endsWith(QLatin1String("filas")); }, 15000));
        QCOMPARE(avisos.last().first().toString(), esperado + QStringLiteral(": 0 filas"));

        panel()->verDdl(hostil);
        // The window appears only when the text has been read, so it is searched for repeatedly,
        // and the condition itself stores the pointer it finds.
        TformDdl *ddl = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (ddl = formMenuPrincipal->findChild<TformDdl *>()) != nullptr; }, 15000));
        auto s = sesionDirecta();
        QCOMPARE(ddl->texto(), ddlDirecto(*s, {"TABLE", kHostil, Catalogo::Tipo::Tabla}));
        ddl->findChild<QPushButton *>(QStringLiteral("bAbrir"))->click();
        QCOMPARE(formMenuPrincipal->editorActual()->text(), ddl->texto());
        ddl->close();

        // Counted after the DDL has been opened in the editor, so that the difference below is the
        // sheet of primerasFilas alone.
        const int hojas = formMenuPrincipal->hojas()->hojas().size();
        panel()->primerasFilas(hostil);
        QCOMPARE(formMenuPrincipal->hojas()->hojas().size(), hojas + 1);
        QCOMPARE(formMenuPrincipal->editorActual()->text(), QStringLiteral("SELECT * FROM %1 LIMIT 1000").arg(esperado));
        // The new sheet's statement, not only the connection, has ended, and without error.
        HojaSQL *nueva = formMenuPrincipal->hojas()->actual();
        QTRY_VERIFY_WITH_TIMEOUT(!nueva->ejecutando(), 15000);
        QCOMPARE(formMenuPrincipal->panel(1), QString());
        // The two columns are the hostile table's own, `sel``ect` and `dos palabras`, which shows
        // that the statement read that table and not another.
        QCOMPARE(formMenuPrincipal->grid()->model()->columnCount(), 2);
        // Nothing of the name ran: the table it names is still there.
        QCOMPARE(consultarDirecto(*s, QStringLiteral("SELECT COUNT(*) FROM information_schema.TABLES WHERE TABLE_SCHEMA = "
                                                     "'tarvenix_ddl' AND TABLE_NAME = 'tipos'")),
                 QStringLiteral("1"));
    }

    // Through ODBC the tree is what SQLTables reports, and a table's DDL is put
    // together from SQLColumns and SQLPrimaryKeys, marked as such.
    void arbolPorOdbc_data()
    {
        QTest::addColumn<QByteArray>("origen");
        QTest::newRow("SQLite") << QByteArray("TARVENIX_ODBC_SQLITE");
        QTest::newRow("MariaDB") << QByteArray("TARVENIX_ODBC_MARIADB");
    }
    void arbolPorOdbc()
    {
        QFETCH(QByteArray, origen);
        // The name of the service decides which of the two sources is in use, and with it the
        // quoting, the name of the first node and the checks that need a second database.
        const bool maria = origen.contains("MARIADB");
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarOdbcDePruebas(origen.constData()), QString());
        // The referencing table goes first: with its foreign key still in place, MariaDB would
        // refuse to drop arbol_padre.
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE IF EXISTS arbol_odbc")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE IF EXISTS arbol_padre")), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE arbol_padre (id INTEGER NOT NULL PRIMARY KEY)")), QStringList());
        // Written with the standard double quotes and turned into backquotes for MariaDB, which by
        // default reads double quotes as a string; for SQLite the replacement changes nothing.
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE arbol_odbc (id INTEGER NOT NULL PRIMARY KEY, \"con espacio\" VARCHAR(20), "
                                         "padre INTEGER, CONSTRAINT arbol_fk FOREIGN KEY (padre) REFERENCES arbol_padre (id))")
                              .replace(u'"', maria ? u'`' : u'"')),
                 QStringList());
        // MariaDB's databases are the driver's catalogs: the data source's own first.
        if (maria) {
            QCOMPARE(ejecutar(QStringLiteral("CREATE DATABASE IF NOT EXISTS arbol_odbc_otra")), QStringList());
            QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE IF NOT EXISTS arbol_odbc_otra.otra_t (n INT)")), QStringList());
        }
        ModeloObjetos *m = panel()->modelo();
        // Qt's own checks of a model, run at every change; they read every level, which
        // a small data source allows (a server's every database and system view is not one).
        std::optional<QAbstractItemModelTester> probador;
        // Declared after the Programa, the tester is destroyed before it, while the model it
        // watches still exists.
        if (!maria)
            probador.emplace(m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        const QModelIndex conexion = mostrarArbol();
        // MariaDB shows the database by its name; SQLite's driver has no catalogs to show, so its
        // tables hang from one node with a fixed text.
        const QString propio = maria ? Ayudas::servicio("TARVENIX_MYSQL_DATABASE") : QStringLiteral("Origen de datos");
        QCOMPARE(m->index(0, 0, conexion).data().toString(), propio);
        const QModelIndex origenDatos = fila(m, conexion, propio);
        abrir(panel()->arbol(), origenDatos);
        const QModelIndex tablas = fila(m, origenDatos, QStringLiteral("Tablas"));
        const QStringList enTablas = abrir(panel()->arbol(), tablas);
        // Only membership is checked, since the data source may hold tables that have nothing to
        // do with this test.
        QVERIFY2(enTablas.contains(QStringLiteral("arbol_odbc")), qPrintable(enTablas.join(u',')));
        const QModelIndex tabla = fila(m, tablas, QStringLiteral("arbol_odbc"));
        const QStringList grupos = abrir(panel()->arbol(), tabla);
        QCOMPARE(grupos.value(0), QStringLiteral("Columnas (3)"));
        QVERIFY2(grupos.contains(QStringLiteral("Claves ajenas (1)")), qPrintable(grupos.join(u',')));
        const QStringList claves = abrir(panel()->arbol(), fila(m, tabla, QStringLiteral("Claves ajenas")));
        // The key's name and whatever precedes the referenced table are left out of the check;
        // what must hold for both sources is the column and the table with its column.
        QVERIFY2(claves.value(0).contains(QStringLiteral("(padre) → ")) && claves.value(0).endsWith(QStringLiteral("arbol_padre (id)")),
                 qPrintable(claves.join(u',')));
        if (maria) {
            const QModelIndex otra = fila(m, conexion, QStringLiteral("arbol_odbc_otra"));
            QVERIFY(otra.isValid());
            abrir(panel()->arbol(), otra);
            QCOMPARE(abrir(panel()->arbol(), fila(m, otra, QStringLiteral("Tablas"))), QStringList{QStringLiteral("otra_t")});
            // Its names go qualified by their catalog.
            const QModelIndex otraT = fila(m, fila(m, otra, QStringLiteral("Tablas")), QStringLiteral("otra_t"));
            QCOMPARE(m->nombreParaSQL(otraT), QStringLiteral("arbol_odbc_otra.otra_t"));
            QCOMPARE(abrir(panel()->arbol(), otraT).value(0), QStringLiteral("Columnas (1)"));
        }
        panel()->verDdl(tabla);
        TformDdl *ddl = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (ddl = formMenuPrincipal->findChild<TformDdl *>()) != nullptr; }, 15000));
        const QString texto = ddl->texto();
        QVERIFY2(texto.startsWith(QLatin1String("-- Reconstruido")), qPrintable(texto));
        QVERIFY2(texto.contains(QLatin1String("PRIMARY KEY (id)")), qPrintable(texto));
        QVERIFY2(texto.contains(QLatin1String("FOREIGN KEY (padre) REFERENCES ")), qPrintable(texto));
        // isVisibleTo asks whether the label would show with its window, so the check does not
        // depend on the window being on screen already.
        QVERIFY(ddl->findChild<QLabel *>(QStringLiteral("lblReconstruido"))->isVisibleTo(ddl));
        // The text makes the table again, its foreign key with it.
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE arbol_odbc")), QStringList());
        // section drops the first line, the "-- Reconstruido" one, and the rest is cut at each
        // semicolon that ends a line: "-- …\nA;\nB" gives A and B, which are run one by one. That
        // needs the notice to stay on a single line.
        for (const QString &sentencia : texto.section(u'\n', 1).split(QStringLiteral(";\n")))
            QCOMPARE(ejecutar(sentencia), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("SELECT id FROM arbol_odbc")), QStringList());
        if (maria) {
            // No row of arbol_padre has id 99, so the insertion must come back with one message:
            // the foreign key was really made again. It is tried on MariaDB only, because SQLite
            // does not enforce foreign keys unless told to.
            QCOMPARE(ejecutar(QStringLiteral("INSERT INTO arbol_odbc (id, padre) VALUES (1, 99)")).size(), 1);
            QCOMPARE(ejecutar(QStringLiteral("DROP DATABASE arbol_odbc_otra")), QStringList());
        }
    }

    // psqlODBC has schemas inside its one catalog: each schema is a node of its own that
    // holds only its tables, and every action names them by their schema, quoted as needed.
    void arbolPorOdbcConEsquemas()
    {
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarOdbcDePruebas("TARVENIX_ODBC_PG"), QString());
        // The name as the tree shows it; otroSql is the same name as it goes into a statement,
        // between double quotes with the inner ones doubled, so that "ñ" becomes ""ñ"".
        const QString otro = QStringLiteral("ventas \"ñ\"; DROP TABLE t; --");
        const QString otroSql = QStringLiteral("\"ventas \"\"ñ\"\"; DROP TABLE t; --\"");
        // Both schemas get a table t, told apart by its second column, solo_propio or padre, and
        // by its rows, none or two. arbol_pg.t has to exist before the other one, whose foreign
        // key refers to it.
        for (const QString &sql :
             {QStringLiteral("DROP SCHEMA IF EXISTS %1 CASCADE").arg(otroSql), QStringLiteral("DROP SCHEMA IF EXISTS arbol_pg CASCADE"),
              QStringLiteral("CREATE SCHEMA arbol_pg"),
              QStringLiteral("CREATE TABLE arbol_pg.t (id INTEGER NOT NULL PRIMARY KEY, solo_propio TEXT)"),
              QStringLiteral("CREATE SCHEMA %1").arg(otroSql),
              QStringLiteral("CREATE TABLE %1.t (id INTEGER NOT NULL PRIMARY KEY, padre INTEGER, "
                             "CONSTRAINT t_padre FOREIGN KEY (padre) REFERENCES arbol_pg.t (id))").arg(otroSql),
              QStringLiteral("CREATE TABLE %1.solo_aqui (n INTEGER)").arg(otroSql),
              QStringLiteral("INSERT INTO %1.t VALUES (1, NULL), (2, NULL)").arg(otroSql)})
            QCOMPARE(ejecutar(sql), QStringList());
        ModeloObjetos *m = panel()->modelo();
        const QModelIndex conexion = mostrarArbol();
        const QStringList esquemas = textos(m, conexion);
        QVERIFY2(esquemas.contains(QStringLiteral("arbol_pg")) && esquemas.contains(otro), qPrintable(esquemas.join(u',')));
        QCOMPARE(esquemas.filter(QStringLiteral("tarvenix_test")), QStringList());

        const QModelIndex propio = fila(m, conexion, QStringLiteral("arbol_pg"));
        abrir(panel()->arbol(), propio);
        const QModelIndex tablasPropias = fila(m, propio, QStringLiteral("Tablas"));
        QCOMPARE(abrir(panel()->arbol(), tablasPropias), QStringList{QStringLiteral("t")});
        const QModelIndex suyo = fila(m, conexion, otro);
        abrir(panel()->arbol(), suyo);
        const QModelIndex tablas = fila(m, suyo, QStringLiteral("Tablas"));
        QCOMPARE(abrir(panel()->arbol(), tablas), (QStringList{QStringLiteral("solo_aqui"), QStringLiteral("t")}));

        // Each schema's t has its own columns and keys.
        const QModelIndex t = fila(m, tablas, QStringLiteral("t"));
        const QStringList grupos = abrir(panel()->arbol(), t);
        QCOMPARE(grupos.value(0), QStringLiteral("Columnas (2)"));
        // int4 is PostgreSQL's own name for INTEGER. Finding padre here and solo_propio in the
        // other t shows that the columns of the two were not mixed.
        QCOMPARE(abrir(panel()->arbol(), fila(m, t, QStringLiteral("Columnas"))).value(1), QStringLiteral("padre int4"));
        QCOMPARE(abrir(panel()->arbol(), fila(m, t, QStringLiteral("Claves ajenas"))),
                 QStringList{QStringLiteral("t_padre (padre) → arbol_pg.t (id)")});
        const QModelIndex tPropia = fila(m, tablasPropias, QStringLiteral("t"));
        QCOMPARE(abrir(panel()->arbol(), tPropia).value(0), QStringLiteral("Columnas (2)"));
        QCOMPARE(abrir(panel()->arbol(), fila(m, tPropia, QStringLiteral("Columnas"))).value(1),
                 QStringLiteral("solo_propio text"));

        // Only the schema needs quotes; t goes as it is.
        const QString esperado = otroSql + QStringLiteral(".t");
        QCOMPARE(m->nombreParaSQL(t), esperado);
        QCOMPARE(m->nombreParaSQL(tPropia), QStringLiteral("arbol_pg.t"));
        std::unique_ptr<QMimeData> arrastre(m->mimeData({t}));
        QCOMPARE(arrastre->text(), esperado);

        QSignalSpy avisos(panel(), &PanelObjetos::aviso);
        // Two rows tell this table from its namesake in arbol_pg, which has none, so a count on
        // the wrong schema would show.
        panel()->contarFilas(t);
        QVERIFY(QTest::qWaitFor([&] { return !avisos.isEmpty() && avisos.last().first().toString().endsWith(QLatin1String("filas")); }, 15000));
        QCOMPARE(avisos.last().first().toString(), esperado + QStringLiteral(": 2 filas"));


        panel()->verDdl(t);
        TformDdl *ddl = nullptr;
        QVERIFY(QTest::qWaitFor([&] { return (ddl = formMenuPrincipal->findChild<TformDdl *>()) != nullptr; }, 15000));
        const QString texto = ddl->texto();
        QVERIFY2(texto.contains(QStringLiteral("CREATE TABLE %1 (").arg(esperado)), qPrintable(texto));
        // The referenced table is in another schema, so the text has to name it with arbol_pg;
        // otherwise, run from here, it would look for t along the search path.
        QVERIFY2(texto.contains(QLatin1String("FOREIGN KEY (padre) REFERENCES arbol_pg.t (id)")), qPrintable(texto));
        ddl->close();
        // The text makes the table again in its schema, its foreign key with it.
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE %1").arg(esperado)), QStringList());
        for (const QString &sentencia : texto.section(u'\n', 1).split(QStringLiteral(";\n")))
            QCOMPARE(ejecutar(sentencia), QStringList());
        // arbol_pg.t has no row with id 99, so the statement must give one message back. It also
        // leaves the new table empty, which the first rows read below rely on.
        QCOMPARE(ejecutar(QStringLiteral("INSERT INTO %1 VALUES (1, 99)").arg(esperado)).size(), 1);

        // The DDL run refreshed the schema's level: the table is found again, its first rows
        // read in a new sheet.
        const QModelIndex enSuEsquema = fila(m, mostrarArbol(), otro);
        abrir(panel()->arbol(), enSuEsquema);
        const QModelIndex susTablas = fila(m, enSuEsquema, QStringLiteral("Tablas"));
        abrir(panel()->arbol(), susTablas);
        const QModelIndex otraVez = fila(m, susTablas, QStringLiteral("t"));
        QVERIFY(otraVez.isValid());
        // Threads of Qt's pool that wrote a file meanwhile stay a while after; they are not the sheet's.
        const auto hilos = [] {
            // Linux lists each thread of the process as a directory under /proc/self/task, with
            // its name and a line break in comm, hence the trimmed. A thread that ends between the
            // listing and the opening is not counted, because its file no longer opens. "Thread
            // (pooled)" is 15 characters long, just what the kernel keeps of a name.
            int n = 0;
            for (const QString &hilo : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
                QFile nombre(QStringLiteral("/proc/self/task/%1/comm").arg(hilo));
                n += nombre.open(QIODevice::ReadOnly) && nombre.readAll().trimmed() != "Thread (pooled)";
            }
            return n;
        };
        // The baseline is taken before the sheet exists, so the threads the sheet starts are on
        // top of it and have to be gone at the end.
        const int hilosAntes = hilos();
        const int hojas = formMenuPrincipal->hojas()->hojas().size();
        panel()->primerasFilas(otraVez);
        QCOMPARE(formMenuPrincipal->hojas()->hojas().size(), hojas + 1);
        QCOMPARE(formMenuPrincipal->editorActual()->text(), QStringLiteral("SELECT * FROM %1 LIMIT 1000").arg(esperado));
        HojaSQL *hoja = formMenuPrincipal->hojas()->actual();
        QTRY_VERIFY_WITH_TIMEOUT(!hoja->ejecutando(), 15000);
        QCOMPARE(formMenuPrincipal->panel(1), QString());
        QCOMPARE(formMenuPrincipal->grid()->model()->columnCount(), 2); // id, padre: the table made again is empty
        // Closing that sheet ends its session, and its worker and guardian with it.
        formMenuPrincipal->accion(QStringLiteral("actCerrarPestana"))->trigger();
        QCOMPARE(formMenuPrincipal->hojas()->hojas().size(), hojas);
        // The threads finish after the sheet has left the window, so the number is polled for up
        // to five seconds until it equals the baseline.
        QTRY_COMPARE_WITH_TIMEOUT(hilos(), hilosAntes, 5000);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the code moc generates for it has to be
// included here, after the class; without it the program would not link.
TARVENIX_TEST_MAIN(PruebaObjetos)
#include "tst_objetos.moc"
