// "Ejecutar SQL", the grid and the memo viewer against MariaDB (native and ODBC) and SQLite (ODBC).
#include "comun/Ayudas.h"
#include "comun/Entorno.h"

#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "platform/db/mysql/MySqlConnection.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/odbc/OdbcConnection.h"
#include "query/BotonMemoDelegate.h"
#include "query/UnidadMostrarMemo.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTableView>

namespace {

enum class Tipo { MySQL, ODBCMariaDB, ODBCSQLite };

void conectar(Tipo tipo)
{
    conexionActual = {};
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    if (tipo == Tipo::MySQL) {
        conexionActual.nativoMySQL = true;
        conexionActual.tipoBD = QStringLiteral("MySQL");
        md->conectarNativoMySQL(QStringLiteral("mysql-4.1"), Ayudas::servicio("TARVENIX_MYSQL_HOST"),
                                Ayudas::servicio("TARVENIX_MYSQL_DATABASE"), conexionActual.usuario,
                                Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"),
                                Ayudas::servicio("TARVENIX_MYSQL_PORT").toInt());
    } else {
        conexionActual.conexionODBC = true;
        conexionActual.odbc = Ayudas::servicio(tipo == Tipo::ODBCMariaDB ? "TARVENIX_ODBC_MARIADB" : "TARVENIX_ODBC_SQLITE");
        md->conectarODBC(conexionActual.odbc, conexionActual.usuario, Ayudas::servicio("TARVENIX_MYSQL_PASSWORD"));
    }
}

// Places the caret on a line and presses F9 as a user would.
QStringList ejecutar(const QString &texto, int linea = 0)
{
    QPlainTextEdit *editor = formMenuPrincipal->txtSQL();
    editor->setPlainText(texto);
    QTextCursor cursor(editor->document()->findBlockByNumber(linea));
    editor->setTextCursor(cursor);
    Recolector cajas;
    formMenuPrincipal->accion(QStringLiteral("actEjecutarSQL"))->trigger();
    QTest::qWait(30);
    return cajas.textos;
}

QAbstractItemModel *rejilla()
{
    return formMenuPrincipal->grid()->model();
}

QStringList titulos()
{
    QStringList t;
    for (int c = 0; c < rejilla()->columnCount(); ++c)
        t << rejilla()->headerData(c, Qt::Horizontal).toString();
    return t;
}

QStringList fila(int r)
{
    QStringList t;
    for (int c = 0; c < rejilla()->columnCount(); ++c)
        t << rejilla()->index(r, c).data(Qt::EditRole).toString();
    return t;
}

const char *const kCrear =
    "DROP TABLE IF EXISTS prueba_ejec;\n"
    "CREATE TABLE prueba_ejec (id INT, nombre VARCHAR(20), nota TEXT, descripcion TEXT);\n"
    "INSERT INTO prueba_ejec VALUES (1, 'uno', 'texto largo\nen dos líneas', NULL), (2, NULL, NULL, 'año'), (3, 'tres', 'x', 'y')";

} // namespace

class PruebaEjecucion : public QObject
{
    Q_OBJECT

    void prepararTabla(Tipo tipo)
    {
        for (const QString &s : QString::fromUtf8(kCrear).split(QStringLiteral(";\n"))) {
            md->tiposMarcados().constFirst().tabla->sql = {s};
            md->tiposMarcados().constFirst().tabla->execSql();
        }
        Q_UNUSED(tipo);
    }

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }

    void mensajesSinConexion()
    {
        Programa p;
        QCOMPARE(ejecutar(QString()), QStringList{QStringLiteral("Debe conectarse a la BD.")});
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1")), QStringList{QStringLiteral("Debe conectarse a la BD.")});
        conectar(Tipo::MySQL);
        p.ventana->accion(QStringLiteral("actDesconectar"))->trigger();
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1")), QStringList{QStringLiteral("Debe conectarse a la BD.")});
    }

    void mensajesDelEditor()
    {
        Programa p;
        conectar(Tipo::MySQL);
        p.ventana->setPanel(1, QStringLiteral("antes"));
        QCOMPARE(ejecutar(QString()), QStringList{QStringLiteral("Debe introducir una consulta SQL.")});
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1\n"), 1), QStringList{QStringLiteral("Sitúe el cursor en una sentencia SQL válida.")});
        QCOMPARE(ejecutar(QStringLiteral("A\n\n\nB"), 2),
                 QStringList{QStringLiteral("Debe introducir una consulta SQL o situar el cursor en una existente.")});
        QCOMPARE(p.ventana->panel(1), QStringLiteral("antes"));
        QCOMPARE(p.ventana->txtSQLUltima()->toPlainText(), QString());
    }

    void consultaYActualizacion_data()
    {
        QTest::addColumn<int>("tipo");
        QTest::newRow("mysql nativo") << int(Tipo::MySQL);
        QTest::newRow("odbc mariadb") << int(Tipo::ODBCMariaDB);
        QTest::newRow("odbc sqlite") << int(Tipo::ODBCSQLite);
    }
    void consultaYActualizacion()
    {
        QFETCH(int, tipo);
        Programa p;
        conectar(Tipo(tipo));
        prepararTabla(Tipo(tipo));

        QCOMPARE(ejecutar(QStringLiteral("UPDATE prueba_ejec SET id = id + 10\nWHERE id < 3")), QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 2"));
        QCOMPARE(rejilla()->columnCount(), 0);

        QCOMPARE(ejecutar(QStringLiteral("-- otra\n\nSELECT id, nombre, nota, descripcion\nFROM prueba_ejec ORDER BY id\n\nDELETE FROM x"), 3),
                 QStringList());
        QCOMPARE(p.ventana->panel(1), QString());
        QCOMPARE(p.ventana->txtSQLUltima()->toPlainText(),
                 QStringLiteral("SELECT id, nombre, nota, descripcion\nFROM prueba_ejec ORDER BY id\n"));
        QCOMPARE(titulos(), (QStringList{"id", "nombre", "nota", "descripcion"}));
        QCOMPARE(rejilla()->rowCount(), 3);
        QCOMPARE(fila(0), (QStringList{"3", "tres", "x", "y"}));
        QCOMPARE(fila(1), (QStringList{"11", "uno", "texto largo\nen dos líneas", ""}));
        QCOMPARE(fila(2), (QStringList{"12", "", "", "año"}));
        auto *modelo = qobject_cast<QueryModel *>(rejilla());
        QVERIFY(!modelo->isMemoColumn(0));
        QVERIFY(!modelo->isMemoColumn(1));
        QVERIFY(modelo->isMemoColumn(2));
        QVERIFY(modelo->isMemoColumn(3));
        QCOMPARE(p.ventana->hasFocus() || p.ventana->txtSQL()->hasFocus() || !p.ventana->isVisible(), true);

        // The count is what the driver says; the SQLite driver does not count a result.
        Recolector cajas;
        p.ventana->accion(QStringLiteral("actNumeroRegistros"))->trigger();
        QTRY_COMPARE(cajas.textos.size(), 1);
        if (Tipo(tipo) != Tipo::ODBCSQLite)
            QCOMPARE(cajas.textos, QStringList{QStringLiteral("Número de registros: 3")});
    }

    // A statement opened though it returns no rows has run once and says how many rows it changed.
    void enviadasDelOtroModo_data() { consultaYActualizacion_data(); }
    void enviadasDelOtroModo()
    {
        QFETCH(int, tipo);
        Programa p;
        conectar(Tipo(tipo));
        prepararTabla(Tipo(tipo));
        QCOMPARE(ejecutar(QStringLiteral("UPDATE prueba_ejec SET descripcion = 'z'")), QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 3"));
        QCOMPARE(rejilla()->columnCount(), 0);
        // Rows of a statement that was only executed are read and dropped.
        const bool sqlite = Tipo(tipo) == Tipo::ODBCSQLite;
        QCOMPARE(ejecutar(sqlite ? QStringLiteral("PRAGMA table_info(prueba_ejec)") : QStringLiteral("CHECK TABLE prueba_ejec")),
                 QStringList());
        QCOMPARE(p.ventana->panel(1), sqlite ? QStringLiteral("Registros afectados: 4") : QStringLiteral("Registros afectados: 1"));
        // The connection still serves the next statement.
        QCOMPARE(ejecutar(QStringLiteral("SELECT COUNT(*) FROM prueba_ejec WHERE descripcion = 'z'")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("3")});
    }

    void variasSentenciasEnUnBloque()
    {
        Programa p;
        conectar(Tipo::MySQL);
        prepararTabla(Tipo::MySQL);
        QCOMPARE(ejecutar(QStringLiteral("DELETE FROM prueba_ejec WHERE id = 1;\nUPDATE prueba_ejec SET id = 5;")), QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 3"));
        QCOMPARE(ejecutar(QStringLiteral("UPDATE prueba_ejec SET id = 6; SELECT id FROM prueba_ejec; SELECT 'otra'")), QStringList());
        QCOMPARE(titulos(), QStringList{QStringLiteral("id")});
        QCOMPARE(rejilla()->rowCount(), 2);
        // The first failure stops the rest.
        const QStringList errores = ejecutar(QStringLiteral("UPDATE prueba_ejec SET id = 7; UPDATE no_existe SET a = 1; UPDATE prueba_ejec SET id = 8"));
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].contains(QLatin1String("no_existe")), qPrintable(errores[0]));
        QCOMPARE(ejecutar(QStringLiteral("SELECT DISTINCT id FROM prueba_ejec")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("7")});
    }

    void errorDelServidor()
    {
        Programa p;
        conectar(Tipo::MySQL);
        p.ventana->setPanel(1, QStringLiteral("Registros afectados: 9"));
        const QStringList errores = ejecutar(QStringLiteral("SELEC mal escrito"));
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].startsWith(QLatin1String("SQL Error: You have an error in your SQL syntax")), qPrintable(errores[0]));
        QCOMPARE(p.ventana->txtSQLUltima()->toPlainText(), QStringLiteral("SELEC mal escrito"));
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Registros afectados: 9"));
        QCOMPARE(ejecutar(QStringLiteral("SELECT 1")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("1")});
    }

    // The server drops the session: the error is shown, and after reconnecting F9 works again.
    void conexionCaida()
    {
        Programa p;
        conectar(Tipo::MySQL);
        QCOMPARE(ejecutar(QStringLiteral("SELECT CONNECTION_ID()")), QStringList());
        const QString id = fila(0)[0];
        MySqlConnection otra;
        prepararConexionDirecta(otra);
        otra.open();
        MySqlQuery matar(&otra);
        matar.sql = {QStringLiteral("KILL ") + id};
        matar.execSql();
        const QStringList errores = ejecutar(QStringLiteral("SELECT 1"));
        QCOMPARE(errores.size(), 1);
        QVERIFY2(errores[0].startsWith(QLatin1String("SQL Error: ")), qPrintable(errores[0]));
        md->cerrarConexiones();
        conectar(Tipo::MySQL);
        QCOMPARE(ejecutar(QStringLiteral("SELECT 2")), QStringList());
        QCOMPARE(fila(0), QStringList{QStringLiteral("2")});
    }

    void botonYVisorDeMemo()
    {
        Programa p;
        conectar(Tipo::MySQL);
        prepararTabla(Tipo::MySQL);
        cancelarInicioSesion();
        p.ventana->show();
        QTest::qWait(50);
        QCOMPARE(ejecutar(QStringLiteral("SELECT id, nombre, nota FROM prueba_ejec ORDER BY id")), QStringList());
        QTableView *grid = p.ventana->grid();
        auto *delegado = qobject_cast<BotonMemoDelegate *>(grid->itemDelegate());
        grid->setCurrentIndex(rejilla()->index(0, 1));
        QVERIFY(!delegado->tieneBoton(grid->currentIndex()));
        grid->setCurrentIndex(rejilla()->index(0, 2));
        QVERIFY(delegado->tieneBoton(grid->currentIndex()));

        QString visto;
        Ayudas::alAbrirseModal([&](QWidget *m) {
            QCOMPARE(m->windowTitle(), QStringLiteral("Datos de campos de texto"));
            auto *memo = m->findChild<QPlainTextEdit *>(QStringLiteral("txtMemo"));
            visto = memo->toPlainText();
            memo->setPlainText(QStringLiteral("editado"));
            QTest::keyClick(m, Qt::Key_Escape);
        });
        const QRect celda = grid->visualRect(grid->currentIndex());
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, BotonMemoDelegate::rectBoton(celda).center());
        QCOMPARE(visto, QStringLiteral("texto largo\nen dos líneas"));
        QTRY_VERIFY(!formMostrarMemo);

        // Edits are lost; a NULL shows as empty text, in a fresh window.
        grid->setCurrentIndex(rejilla()->index(1, 2));
        Ayudas::alAbrirseModal([&](QWidget *m) {
            visto = m->findChild<QPlainTextEdit *>(QStringLiteral("txtMemo"))->toPlainText();
            m->findChild<QPushButton *>(QStringLiteral("bCerrar"))->click();
        });
        p.ventana->gridEditButtonClick();
        QCOMPARE(visto, QString());
        QCOMPARE(fila(0)[2], QStringLiteral("texto largo\nen dos líneas"));
    }

    // A large result shows its first rows without reading the rest as text.
    void resultadoGrande()
    {
        Programa p;
        conectar(Tipo::MySQL);
        QCOMPARE(ejecutar(QStringLiteral("SELECT seq, CONCAT('fila ', seq) FROM seq_1_to_300000")), QStringList());
        QueryModel *modelo = qobject_cast<QueryModel *>(rejilla());
        QVERIFY(modelo->rowCount() <= QueryModel::kFetchBatch);
        QVERIFY(modelo->canFetchMore({}));
        while (modelo->canFetchMore({}))
            modelo->fetchMore({});
        QCOMPARE(modelo->rowCount(), 300000);
        QCOMPARE(fila(299999), (QStringList{"300000", "fila 300000"}));
        Recolector cajas;
        p.ventana->accion(QStringLiteral("actNumeroRegistros"))->trigger();
        QTRY_COMPARE(cajas.textos, QStringList{QStringLiteral("Número de registros: 300000")});
    }

    void contarSinResultadoNoMuestraNada()
    {
        Programa p;
        conectar(Tipo::MySQL);
        Recolector cajas;
        p.ventana->accion(QStringLiteral("actNumeroRegistros"))->trigger();
        QTest::qWait(100);
        QCOMPARE(cajas.textos, QStringList());
    }
};

QTEST_MAIN(PruebaEjecucion)
#include "tst_ejecucion.moc"
