// Completion in the editor: the statement read for aliases the way the server reads it
// (comments and quoted texts skipped), the names offered from the connection's catalog
// after two letters, a dot or Ctrl+Espacio, quoted when they need it, a schema changed
// from the editor read again, and the catalog read through ODBC's own catalog calls.
#include "app/Aplicacion.h"
#include "app/UnidadMenuPrincipal.h"
#include "comun/Ayudas.h"
#include "comun/Entorno.h"
#include "connection/Catalogo.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/editor/SqlCompletion.h"
#include "platform/editor/SqlEditor.h"
#include "query/Completado.h"
#include "settings/UnidadProcedimientos.h"

#include <QListWidget>
#include <QSignalSpy>
#include <QTest>

namespace {

using SqlCompletion::analyze;

Completado *completado()
{
    return formMenuPrincipal->findChild<Completado *>();
}

// Puts the text in the editor with the caret where "|" stands, then asks for the list
// as a user would: Ctrl+Espacio, or typing the last letters. The names offered once
// the catalog has answered; empty when no list shows within the wait.
QStringList ofrecidos(const QString &conCursor, bool escribiendo = false, int esperaMs = 15000)
{
    SqlEditor *editor = formMenuPrincipal->txtSQL();
    const qsizetype cursor = conCursor.indexOf(u'|');
    QString texto = conCursor;
    texto.remove(cursor, 1);
    QString tecleado;
    if (escribiendo) {
        // The name being typed, and its dot, go in by keys; the rest is there already.
        qsizetype inicio = cursor;
        while (inicio > 0 && (texto[inicio - 1].isLetterOrNumber() || texto[inicio - 1] == u'_'))
            --inicio;
        if (inicio > 0 && texto[inicio - 1] == u'.')
            --inicio;
        tecleado = texto.mid(inicio, cursor - inicio);
        texto.remove(inicio, cursor - inicio);
        editor->setText(texto);
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(texto.left(inicio).toUtf8().size()));
    } else {
        editor->setText(texto);
        editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(texto.left(cursor).toUtf8().size()));
    }
    QSignalSpy mostrado(completado(), &Completado::mostrado);
    if (escribiendo)
        QTest::keyClicks(editor, tecleado);
    else
        QTest::keyClick(editor, Qt::Key_Space, Qt::ControlModifier);
    // The list shows at once from what the catalog has, and again when more arrives.
    if (!QTest::qWaitFor([&] { return !mostrado.isEmpty(); }, esperaMs))
        return {};
    while (mostrado.wait(500)) {
    }
    return editor->isListActive() ? completado()->ofrecidos() : QStringList();
}

// The window shown and active, the login dialog it opens at first show cancelled, the
// caret in the editor: the keys reach it as they reach a user's.
void mostrarVentana(Programa &p)
{
    cancelarInicioSesion();
    p.ventana->show();
    p.ventana->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(p.ventana.get()));
    p.ventana->txtSQL()->setFocus();
}

} // namespace

class PruebaCompletado : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        prepararAplicacion(*qApp);
        QFile::remove(rutaFicheroIni());
        auto s = sesionDirecta();
        for (const char *sentencia : {
                 "CREATE OR REPLACE TABLE pedidos_c (id_pedido INT, cliente_id INT, importe_c DECIMAL(10,2))",
                 "CREATE OR REPLACE TABLE clientes_c (id_cliente INT, nombre_cliente VARCHAR(40))",
                 "CREATE OR REPLACE TABLE join_log (entrada_log INT, texto_log TEXT)",
                 "CREATE OR REPLACE TABLE `mi tabla c` (`col con espacio` INT, otra_col_c INT)",
                 "CREATE OR REPLACE TABLE `año_c` (`mes_año` INT)",
                 "CREATE OR REPLACE TABLE t_nombre_de_sesenta_y_cuatro_letras_para_ver_que_cabe_entero_xyz (largo_c INT)",
                 "CREATE OR REPLACE TABLE `order_c` (`select` INT, `group` INT)",
                 "CREATE OR REPLACE TABLE xilofono_c (nota INT)",
                 "DROP TABLE IF EXISTS nueva_ddl_c",
                 "CREATE DATABASE IF NOT EXISTS tarvenix_otra_c",
                 "CREATE OR REPLACE TABLE tarvenix_otra_c.remota_c (col_remota INT)"})
            sql(*s, QString::fromUtf8(sentencia));
    }

    // Where the caret is, what stands before its dot, and which table each alias names:
    // the statement read as the server reads it.
    void alias_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<int>("dialecto");
        QTest::addColumn<QString>("calificador");
        QTest::addColumn<QString>("tabla"); // "esquema.tabla" the qualifier resolves to; "-": none
        QTest::addColumn<QString>("prefijo");
        const int mysql = int(SqlLexer::Dialect::MySql);
        const int oracle = int(SqlLexer::Dialect::Oracle);
        QTest::newRow("FROM t a") << "SELECT a.| FROM pedidos a" << mysql << "a" << ".pedidos" << "";
        QTest::newRow("AS") << "SELECT a.imp| FROM pedidos AS a" << mysql << "a" << ".pedidos" << "imp";
        QTest::newRow("JOIN esquema.t a") << "SELECT c.| FROM pedidos p JOIN tienda.clientes c ON p.x = c.y" << mysql
                                          << "c" << "tienda.clientes" << "";
        QTest::newRow("join_log") << "SELECT j.| FROM join_log j" << mysql << "j" << ".join_log" << "";
        QTest::newRow("join_log sin alias") << "SELECT x FROM join_log WHERE join_log.|" << mysql << "join_log"
                                            << ".join_log" << "";
        QTest::newRow("nombre en comentario") << "SELECT x.| FROM t /* JOIN otra x */" << mysql << "x" << "-" << "";
        QTest::newRow("nombre tras --") << "SELECT x.| FROM t\n-- JOIN otra x\nWHERE 1" << mysql << "x" << "-" << "";
        QTest::newRow("nombre en un texto") << "SELECT x.| FROM t WHERE a = 'JOIN otra x'" << mysql << "x" << "-" << "";
        QTest::newRow("comilla inversa con espacio") << "SELECT m.| FROM `mi tabla` m" << mysql << "m" << ".mi tabla" << "";
        QTest::newRow("comillas dobles en Oracle") << "SELECT o.| FROM \"Mi Tabla\" o" << oracle << "o" << ".Mi Tabla" << "";
        QTest::newRow("UPDATE t a") << "UPDATE clientes c SET c.| = 1" << mysql << "c" << ".clientes" << "";
        QTest::newRow("DELETE FROM") << "DELETE FROM clientes WHERE clientes.nom|" << mysql << "clientes" << ".clientes"
                                     << "nom";
        QTest::newRow("lista de FROM") << "SELECT * FROM a x, b y WHERE y.|" << mysql << "y" << ".b" << "";
        QTest::newRow("LEFT JOIN sin alias") << "SELECT * FROM a LEFT JOIN b ON b.|" << mysql << "b" << ".b" << "";
        QTest::newRow("esquema.tabla.") << "SELECT tienda.clientes.| FROM tienda.clientes" << mysql << "tienda.clientes"
                                        << "-" << "";
        QTest::newRow("mayúsculas") << "SELECT A.| FROM pedidos a" << mysql << "A" << ".pedidos" << "";
        QTest::newRow("alias no es cláusula") << "SELECT w.| FROM pedidos WHERE 1" << mysql << "w" << "-" << "";
    }
    void alias()
    {
        QFETCH(QString, sentencia);
        QFETCH(int, dialecto);
        QFETCH(QString, calificador);
        QFETCH(QString, tabla);
        QFETCH(QString, prefijo);
        const int cursor = int(sentencia.indexOf(u'|'));
        sentencia.remove(cursor, 1);
        const SqlCompletion::Context c = analyze(sentencia, cursor, SqlLexer::Dialect(dialecto));
        QVERIFY(!c.quiet);
        QCOMPARE(c.qualifier.join(u'.'), calificador);
        QCOMPARE(c.prefix, prefijo);
        QCOMPARE(c.replaceFrom, cursor - int(prefijo.size()));
        const auto ref = SqlCompletion::resolve(c, c.qualifier.constLast());
        const QString hallada = c.qualifier.size() == 1 && ref ? ref->schema + u'.' + ref->table : QStringLiteral("-");
        QCOMPARE(hallada, tabla);
    }

    // Inside a comment or a quoted text nothing is asked for; a name being typed inside
    // its quotes is a name.
    void dentroDeComentariosYTextos_data()
    {
        QTest::addColumn<QString>("sentencia");
        QTest::addColumn<int>("dialecto");
        QTest::addColumn<bool>("callado");
        QTest::addColumn<QString>("prefijo");
        const int mysql = int(SqlLexer::Dialect::MySql);
        const int oracle = int(SqlLexer::Dialect::Oracle);
        QTest::newRow("texto") << "SELECT 'ab|" << mysql << true << "";
        QTest::newRow("texto con comilla doblada") << "SELECT 'it''s ab|" << mysql << true << "";
        QTest::newRow("texto con barra") << "SELECT 'x\\' ab|" << mysql << true << "";
        QTest::newRow("tras el texto") << "SELECT 'x', ab|" << mysql << false << "ab";
        QTest::newRow("comentario de línea") << "SELECT 1 -- ab|" << mysql << true << "";
        QTest::newRow("almohadilla en MySQL") << "SELECT 1 # ab|" << mysql << true << "";
        QTest::newRow("comentario abierto") << "SELECT /* ab|" << mysql << true << "";
        QTest::newRow("tras el comentario") << "SELECT /* x */ ab|" << mysql << false << "ab";
        QTest::newRow("comillas dobles en MySQL") << "SELECT \"ab|" << mysql << true << "";
        QTest::newRow("comillas dobles en Oracle") << "SELECT \"Ab|" << oracle << false << "Ab";
        QTest::newRow("comilla inversa abierta") << "SELECT `mi ta|" << mysql << false << "mi ta";
    }
    void dentroDeComentariosYTextos()
    {
        QFETCH(QString, sentencia);
        QFETCH(int, dialecto);
        QFETCH(bool, callado);
        QFETCH(QString, prefijo);
        const int cursor = int(sentencia.indexOf(u'|'));
        sentencia.remove(cursor, 1);
        const SqlCompletion::Context c = analyze(sentencia, cursor, SqlLexer::Dialect(dialecto));
        QCOMPARE(c.quiet, callado);
        QCOMPARE(c.prefix, prefijo);
    }

    // Against the real server: after a dot the resolved table's columns, after two
    // letters keywords, tables and the statement's columns; names quoted when they need
    // it; nothing in a comment.
    void ofreceLoQueTieneElServidor()
    {
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());

        QCOMPARE(ofrecidos(QStringLiteral("SELECT p.| FROM pedidos_c p")),
                 (QStringList{QStringLiteral("cliente_id"), QStringLiteral("id_pedido"), QStringLiteral("importe_c")}));
        QCOMPARE(ofrecidos(QStringLiteral("SELECT c.nom| FROM pedidos_c p JOIN clientes_c c ON c.id_cliente = p.cliente_id"), true),
                 QStringList{QStringLiteral("nombre_cliente")});
        QCOMPARE(ofrecidos(QStringLiteral("SELECT j.| FROM join_log j")),
                 (QStringList{QStringLiteral("entrada_log"), QStringLiteral("texto_log")}));
        QCOMPARE(ofrecidos(QStringLiteral("SELECT m.| FROM `mi tabla c` m")),
                 (QStringList{QStringLiteral("col con espacio"), QStringLiteral("otra_col_c")}));
        QCOMPARE(ofrecidos(QStringLiteral("SELECT r.| FROM pedidos_c JOIN tarvenix_otra_c.remota_c r")),
                 QStringList{QStringLiteral("col_remota")});
        // Nothing shows where the catalog has long answered: a wait of a few seconds is enough.
        QCOMPARE(ofrecidos(QStringLiteral("SELECT x.| FROM pedidos_c /* JOIN clientes_c x */"), false, 3000), QStringList());
        QCOMPARE(ofrecidos(QStringLiteral("SELECT 1 -- pedidos_c pe|"), true, 3000), QStringList());
        QCOMPARE(ofrecidos(QStringLiteral("SELECT * FROM t_nombre_de_sesenta|")),
                 QStringList{QStringLiteral("t_nombre_de_sesenta_y_cuatro_letras_para_ver_que_cabe_entero_xyz")});
        // Two letters: keywords, tables and the columns of the statement's tables.
        const QStringList mezcla = ofrecidos(QStringLiteral("SELECT im| FROM pedidos_c"), true);
        QVERIFY2(mezcla.contains(QStringLiteral("importe_c")) && mezcla.contains(QStringLiteral("IN")) == false,
                 qPrintable(mezcla.join(u',')));
        const QStringList palabras = ofrecidos(QStringLiteral("SEL|"), true);
        QVERIFY2(palabras.contains(QStringLiteral("SELECT")), qPrintable(palabras.join(u',')));
        // A word typed whole shows no list, so Enter after it starts a new line.
        QCOMPARE(ofrecidos(QStringLiteral("SELECT * FROM pedidos_c WHERE id_pedido IN|"), true, 3000), QStringList());
        QTest::keyClick(p.ventana->txtSQL(), Qt::Key_Return);
        QCOMPARE(p.ventana->txtSQL()->lines(), 2);

        // What is written: quoted when the name needs it, as typed otherwise.
        const auto elegir = [&](const QString &conCursor, const QString &nombre) {
            const QStringList lista = ofrecidos(conCursor);
            if (!lista.contains(nombre))
                return QStringLiteral("no se ofreció %1 en %2").arg(nombre, lista.join(u','));
            p.ventana->txtSQL()->SendScintilla(QsciScintillaBase::SCI_AUTOCSELECT, 0UL, nombre.toUtf8().constData());
            p.ventana->txtSQL()->SendScintilla(QsciScintillaBase::SCI_AUTOCCOMPLETE);
            return p.ventana->txtSQL()->text();
        };
        QCOMPARE(elegir(QStringLiteral("SELECT m.co| FROM `mi tabla c` m"), QStringLiteral("col con espacio")),
                 QStringLiteral("SELECT m.`col con espacio` FROM `mi tabla c` m"));
        QCOMPARE(elegir(QStringLiteral("SELECT o.| FROM order_c o"), QStringLiteral("select")),
                 QStringLiteral("SELECT o.`select` FROM order_c o"));
        QCOMPARE(elegir(QStringLiteral("SELECT * FROM añ|"), QStringLiteral("año_c")),
                 QStringLiteral("SELECT * FROM `año_c`"));
        QCOMPARE(elegir(QStringLiteral("SELECT p.id| FROM pedidos_c p"), QStringLiteral("id_pedido")),
                 QStringLiteral("SELECT p.id_pedido FROM pedidos_c p"));

        // Esc closes the list and leaves the text as it was.
        QVERIFY(!ofrecidos(QStringLiteral("SELECT p.| FROM pedidos_c p")).isEmpty());
        QTest::keyClick(p.ventana->txtSQL(), Qt::Key_Escape);
        QVERIFY(!p.ventana->txtSQL()->isListActive());
        QCOMPARE(p.ventana->txtSQL()->text(), QStringLiteral("SELECT p. FROM pedidos_c p"));
    }

    // Ctrl+Espacio with nothing or one letter typed: the names first, then the keywords;
    // where nothing starts so, a tip at the caret says it instead of silence.
    void forzadoConPocoEscrito()
    {
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());
        const auto esPalabraClave = [](const QString &nombre) { return nombre == nombre.toUpper(); };

        for (const char *conCursor : {"|", "SELECT |", "SELECT * FROM |"}) {
            const QStringList lista = ofrecidos(QString::fromUtf8(conCursor));
            const auto primeraClave = std::find_if(lista.cbegin(), lista.cend(), esPalabraClave);
            QVERIFY2(lista.contains(QStringLiteral("pedidos_c")) && lista.contains(QStringLiteral("SELECT")), conCursor);
            QVERIFY2(std::none_of(primeraClave, lista.cend(), [&](const QString &n) { return !esPalabraClave(n); }), conCursor);
        }
        const QStringList conX = ofrecidos(QStringLiteral("SELECT x|"));
        QVERIFY2(conX.contains(QStringLiteral("xilofono_c")) && conX.contains(QStringLiteral("XOR")), qPrintable(conX.join(u',')));
        QCOMPARE(ofrecidos(QStringLiteral("SELECT * FROM pedidos_c WHERE i|")).first(), QStringLiteral("id_pedido"));

        const struct
        {
            const char *conCursor;
            const char *aviso;
        } nada[] = {{"SELECT q|", "Ningún nombre ni palabra clave empieza por «q»."},
                    {"SELECT qzw| FROM pedidos_c", "Ningún nombre ni palabra clave empieza por «qzw»."},
                    {"SELECT zz.| FROM pedidos_c", "No se conoce nada dentro de «zz»."},
                    {"SELECT p.q| FROM pedidos_c p", "Nada dentro de «p» empieza por «q»."}};
        for (const auto &caso : nada) {
            QSignalSpy avisos(completado(), &Completado::nadaQueOfrecer);
            QCOMPARE(ofrecidos(QString::fromUtf8(caso.conCursor), false, 3000), QStringList());
            QVERIFY2(avisos.size() == 1 || avisos.wait(5000), caso.conCursor);
            QCOMPARE(avisos.constLast().constFirst().toString(), QString::fromUtf8(caso.aviso));
            QVERIFY(p.ventana->txtSQL()->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE));
            // The next key takes the tip away.
            QTest::keyClick(p.ventana->txtSQL(), Qt::Key_A);
            QVERIFY(!p.ventana->txtSQL()->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE));
        }
    }

    // An underscore in a name shows in the list, selected or not, at the editor's font
    // and at a large one: the rows leave room below the text.
    void laListaMuestraLosGuiones()
    {
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QVERIFY(!ofrecidos(QStringLiteral("SELECT p.| FROM pedidos_c p")).isEmpty());
        QListWidget *lista = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *l = qobject_cast<QListWidget *>(w); l && l->isVisible())
                lista = l;
        }
        QVERIFY(lista && lista->count() >= 2 && lista->currentRow() == 0);
        const auto fila = [&](int n, const QString &texto) {
            lista->item(n)->setText(texto);
            lista->doItemsLayout();
            return lista->viewport()->grab(lista->visualItemRect(lista->item(n))).toImage();
        };
        for (const int puntos : {0, 24}) {
            if (puntos > 0) {
                QFont grande = lista->font();
                grande.setPointSize(puntos);
                lista->setFont(grande);
                lista->resize(lista->sizeHintForColumn(0) * 2, lista->sizeHintForRow(0) * lista->count() + 2 * lista->frameWidth());
            }
            for (const int n : {0, 1}) {
                const QString donde = QStringLiteral("fila %1, %2 puntos").arg(n).arg(lista->font().pointSize());
                QVERIFY2(fila(n, QStringLiteral("x_x")) != fila(n, QStringLiteral("x x")), qPrintable(donde));
                QVERIFY2(lista->visualItemRect(lista->item(n)).height() > lista->fontMetrics().height(), qPrintable(donde));
            }
        }
        QTest::keyClick(p.ventana->txtSQL(), Qt::Key_Escape);
    }

    // A table created from the editor is offered next; one dropped is no longer.
    void elDdlDelEditorRefresca()
    {
        Programa p;
        mostrarVentana(p);
        QCOMPARE(conectarMySqlDePruebas(), QString());
        QCOMPARE(ofrecidos(QStringLiteral("SELECT * FROM nueva_dd|"), true, 5000), QStringList());
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE nueva_ddl_c (columna_nueva INT)")), QStringList());
        QCOMPARE(ofrecidos(QStringLiteral("SELECT * FROM nueva_dd|"), true), QStringList{QStringLiteral("nueva_ddl_c")});
        QCOMPARE(ofrecidos(QStringLiteral("SELECT n.| FROM nueva_ddl_c n")), QStringList{QStringLiteral("columna_nueva")});
        QCOMPARE(ejecutar(QStringLiteral("DROP TABLE nueva_ddl_c")), QStringList());
        QCOMPARE(ofrecidos(QStringLiteral("SELECT * FROM nueva_dd|"), true, 5000), QStringList());
    }

    // The catalog reads each level once, in at most two queries, and keeps the
    // templates' pick lists; a DDL run from the editor drops what it read.
    void unaLecturaPorNivel()
    {
        Programa p;
        QCOMPARE(conectarMySqlDePruebas(), QString());
        Catalogo *catalogo = md->catalogoActual();
        QVERIFY(catalogo == md->catalogoNativoMySQL);
        QSignalSpy llegado(catalogo, &Catalogo::llegado);
        QCOMPARE(catalogo->pedirObjetos(QString()), Catalogo::Estado::Cargando);
        QCOMPARE(catalogo->pedirColumnas(QString()), Catalogo::Estado::Cargando);
        QVERIFY(QTest::qWaitFor([&] { return catalogo->pedirColumnas(QString()) == Catalogo::Estado::Listo
                                             && catalogo->pedirObjetos(QString()) == Catalogo::Estado::Listo; }, 15000));
        QCOMPARE(catalogo->consultas(), 3);
        const auto &objetos = catalogo->objetos(QString());
        QVERIFY(std::any_of(objetos.cbegin(), objetos.cend(), [](const Catalogo::Objeto &o) { return o.nombre == QLatin1String("join_log"); }));
        QVERIFY(catalogo->columnas(QString(), QStringLiteral("JOIN_LOG")));
        // The connection stayed free for the user meanwhile.
        QVERIFY(!md->ocupado());

        // A pick list: the kept one first, then the server's of now, which is kept next.
        QStringList entregas;
        const auto leer = [&](const QString &delServidor) {
            entregas.clear();
            catalogo->lista(QStringLiteral("prueba"),
                            [delServidor](Catalogo::Lista guardar) { guardar({delServidor}); },
                            [&](const QStringList &l, bool final) {
                                entregas << l.join(u',') + (final ? QStringLiteral(" (final)") : QString());
                            });
            return entregas;
        };
        QCOMPARE(leer(QStringLiteral("uno")), QStringList{QStringLiteral("uno (final)")});
        QCOMPARE(leer(QStringLiteral("otro")), (QStringList{QStringLiteral("uno"), QStringLiteral("otro (final)")}));
        QCOMPARE(ejecutar(QStringLiteral("ALTER TABLE join_log ADD COLUMN IF NOT EXISTS nueva_log INT")), QStringList());
        QCOMPARE(leer(QStringLiteral("tercero")), QStringList{QStringLiteral("tercero (final)")});
        QCOMPARE(catalogo->pedirColumnas(QString()), Catalogo::Estado::Cargando);
    }

    // Through ODBC the catalog comes from SQLTables and SQLColumns: SQLite's driver.
    void catalogoPorOdbc()
    {
        Programa p;
        mostrarVentana(p);
        conexionActual.conexionODBC = true;
        conexionActual.odbc = Ayudas::servicio("TARVENIX_ODBC_SQLITE");
        QCOMPARE(esperarConexion([] { md->conectarODBC(conexionActual.odbc, QString(), QString()); }), QString());
        QCOMPARE(ejecutar(QStringLiteral("CREATE TABLE IF NOT EXISTS facturas_odbc (numero_factura INTEGER, \"fecha de alta\" TEXT)")),
                 QStringList());
        Catalogo *catalogo = md->catalogoActual();
        QVERIFY(catalogo == md->catalogoODBC);
        catalogo->pedirObjetos(QString());
        catalogo->pedirColumnas(QString());
        QVERIFY(QTest::qWaitFor([&] { return catalogo->pedirColumnas(QString()) == Catalogo::Estado::Listo
                                             && catalogo->pedirObjetos(QString()) == Catalogo::Estado::Listo; }, 15000));
        const auto &objetos = catalogo->objetos(QString());
        QVERIFY(std::any_of(objetos.cbegin(), objetos.cend(), [](const Catalogo::Objeto &o) { return o.nombre == QLatin1String("facturas_odbc"); }));
        const auto *columnas = catalogo->columnas(QString(), QStringLiteral("facturas_odbc"));
        QVERIFY(columnas);
        QCOMPARE(columnas->size(), size_t(2));
        QCOMPARE(columnas->at(0).nombre, QStringLiteral("numero_factura"));
        QCOMPARE(columnas->at(1).nombre, QStringLiteral("fecha de alta"));
        QCOMPARE(ofrecidos(QStringLiteral("SELECT f.| FROM facturas_odbc f")),
                 (QStringList{QStringLiteral("fecha de alta"), QStringLiteral("numero_factura")}));
    }
};

QTEST_MAIN(PruebaCompletado)
#include "tst_completado.moc"
