// The main window as a user meets it.
#include "comun/Ayudas.h"
#include "comun/Entorno.h"

#include "app/UnidadAcercaDe.h"
#include "connection/UnidadPeticionUsuario.h"
#include "platform/db/QueryModel.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"
#include "app/UnidadBuscar.h"
#include "ui_UnidadBuscar.h"

#include <QAction>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QLineEdit>
#include <QMenuBar>
#include <QSplitter>
#include <QContextMenuEvent>
#include <QStatusBar>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QStatusTipEvent>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QScreen>
#include <QSet>
#include <QToolBar>
#include <QToolButton>

namespace {

// What a menu shows: its items' texts, without the marks of their access keys.
QString visible(const QString &texto)
{
    // Works on a copy, because remove() edits in place and the argument is const. Each ampersand
    // goes, so "&Salir" gives "Salir"; a doubled one, which a menu would draw as a literal
    // ampersand, would vanish too.
    return QString(texto).remove(u'&');
}

// Folds a whole menu or tool bar into one string, so a single comparison checks texts, order and
// separators together: "Conectar BD|Desconectar|—|Salir". A submenu counts as one item, shown by
// its title.
QString titulos(const QList<QAction *> &acciones)
{
    // A separator usually has no text of its own; the dash keeps it in the result, so one that is
    // lost or moved makes the comparison fail.
    QStringList t;
    for (QAction *a : acciones)
        t << (a->isSeparator() ? QStringLiteral("—") : visible(a->text()));
    return t.join(u'|');
}

using Ayudas::responderDialogoFichero;

} // namespace

// Drives the real main window through its actions, keys and dialogs. Most tests build their own
// Programa and read the window through p.ventana; state goes from one start to the next through
// the settings file and the last statement's file, which init() deletes. Modal dialogs block their
// caller, so a test arms the answer before the step that opens the dialog. The temporary folder
// m_dir lasts for the whole run and is shared, so the tests use different file names in it.
class PruebaVentanaPrincipal : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() {}
    // Qt Test calls this before each test function and again before each data row, so a test
    // starts as on a first run, whatever the one before it saved.
    void init()
    {
        // Removes files and not folders: a test that puts a folder at this path has to delete it
        // itself.
        QFile::remove(TformMenuPrincipal::rutaUltimaSQL());
        QFile::remove(rutaFicheroIni());
    }

    // The window is built but not shown here, which keeps the login dialog out of the way: that
    // one comes with show().
    void estadoInicial()
    {
        Programa p;
        auto *v = p.ventana.get();
        QCOMPARE(v->windowTitle(), QStringLiteral("Tarvenix Administración BD - [No conectado]"));
        QCOMPARE(v->panel(1), QString());
        QCOMPARE(v->panel(2), QStringLiteral("No conectado"));
        // These three are actions in the tool bar, not widgets, so isVisible() gives their own
        // flag and means something even though the window is not on screen.
        QVERIFY(!v->bSeparador->isVisible());
        QVERIFY(!v->bSQLOracle->isVisible());
        QVERIFY(!v->bSQLMysql->isVisible());
        QCOMPARE(v->findChild<QTabWidget *>(QStringLiteral("tab"))->currentWidget()->objectName(), QStringLiteral("tabSQL"));
        // Running a statement is enabled with no connection; what disables it in these tests is
        // the other tab or a file being loaded.
        QVERIFY(v->accion(QStringLiteral("actEjecutarSQL"))->isEnabled());
        QCOMPARE(v->grid()->model(), md->dTabla);
        QCOMPARE(v->txtSQL()->plainText(), QString());
        QCOMPARE(v->txtSQLUltima()->plainText(), QString());
        QCOMPARE(v->size(), QSize(600, 398));
    }

    // One row for each action checked: object name, text without its access mark, status hint,
    // shortcut, and whether it has an icon. An empty hint or shortcut is a demand too: the action
    // must have none.
    void acciones_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("titulo");
        QTest::addColumn<QString>("pista");
        QTest::addColumn<QString>("atajo");
        QTest::addColumn<bool>("icono");
        QTest::newRow("salir") << "actSalir" << "Salir" << "Cierra esta aplicación" << "Ctrl+S" << true;
        QTest::newRow("conectar") << "actConectar" << "Conectar BD" << "Conexión a BD seleccionada" << "F5" << true;
        QTest::newRow("ejecutar") << "actEjecutarSQL" << "Ejecutar SQL" << "Ejecuta la sentencia SQL actual" << "F9" << true;
        QTest::newRow("contar") << "actNumeroRegistros" << "Contar registros"
                                << "Muestra el número de registros resultantes de la consulta SQL" << "" << false;
        QTest::newRow("privilegios") << "actSQLRolAsignarPriv" << "Asignar privilegios a un rol" << "" << "" << false;
        QTest::newRow("guardar") << "actGuardarSQL" << "Guardar SQL" << "Guarda el SQL actual en un fichero" << "Ctrl+G" << true;
        QTest::newRow("abrir") << "actAbrirSQL" << "Abrir fichero SQL" << "Abre un fichero con consultas SQL existente" << "Ctrl+A" << true;
        QTest::newRow("desconectar") << "actDesconectar" << "Desconectar" << "Desconecta la conexión a la Base de datos" << "F6" << true;
        QTest::newRow("script") << "actMySQLNativoScript" << "Ejecutar script MySQL"
                                << "Ejecuta un fichero de script SQL (sólo conexión MySQL nativa)" << "" << false;
        QTest::newRow("historial") << "actHistorial" << "Historial…" << "Las sentencias ejecutadas, con búsqueda"
                                   << "Ctrl+Shift+H" << false;
        QTest::newRow("sesiones") << "actSesiones" << "Sesiones del servidor"
                                  << "Lista las sesiones del servidor y lo que ejecutan; cancela una sentencia o termina "
                                     "una sesión"
                                  << "Ctrl+Shift+P" << false;
        QTest::newRow("explicar") << "actExplicar" << "Explicar"
                                  << "Muestra el plan de ejecución de la sentencia del cursor sin ejecutarla" << "Ctrl+E"
                                  << false;
        QTest::newRow("explicar ejecutando")
            << "actExplicarEjecutando" << "Explicar ejecutando"
            << "Ejecuta la sentencia del cursor y muestra su plan con las filas y tiempos reales" << "Ctrl+Shift+E" << false;
        QTest::newRow("aplicar cambios")
            << "actAplicarCambios" << "Aplicar cambios…"
            << "Muestra las sentencias que llevarán al servidor los cambios de la rejilla y, si acepta, las envía en una transacción"
            << "Ctrl+Shift+A" << true;
        QTest::newRow("descartar cambios") << "actDescartarCambios" << "Descartar cambios…"
                                           << "Deja la rejilla como se leyó, sin los cambios que no se han aplicado"
                                           << "Ctrl+Shift+Z" << false;
        QTest::newRow("descripcion") << "actSQLMySQLDescripcionTabla" << "Descripción (campos) de una tabla"
                                     << "Muestra los campos y tipos de datos de una tabla" << "" << false;
    }
    // Runs once for each row above, with a new window each time, so a failure is reported under
    // the row's name and does not stop the other rows.
    void acciones()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, titulo);
        QFETCH(QString, pista);
        QFETCH(QString, atajo);
        QFETCH(bool, icono);
        Programa p;
        // The lookup is by object name. The check that follows stops the row when the name is
        // unknown, before the pointer is used.
        QAction *a = p.ventana->accion(nombre);
        QVERIFY(a);
        QCOMPARE(visible(a->text()), titulo);
        QCOMPARE(a->statusTip(), pista);
        // QKeySequence built from an empty text is the empty sequence, so rows with "" check that
        // the action has no shortcut.
        QCOMPARE(a->shortcut(), QKeySequence(atajo));
        QCOMPARE(!a->icon().isNull(), icono);
    }

    // Pins the order and wording of the menus and the tool bars. Adding, moving or renaming an
    // entry means changing the expected string here.
    void menusYBarras()
    {
        Programa p;
        auto *v = p.ventana.get();
        // The blanks around some titles belong to the menu texts and count in the comparison.
        QCOMPARE(titulos(v->menuBar()->actions()), QStringLiteral(" Base datos | SQL |Ver|Script| Ayuda "));
        // Menus are found by object name, not by title, so a changed title shows up as a
        // difference in the texts and not as a menu that can't be found.
        const auto menu = [v](const char *nombre) { return v->findChild<QMenu *>(QLatin1String(nombre))->actions(); };
        QCOMPARE(titulos(menu("Ver1")), QStringLiteral("Objetos|Sesiones del servidor"));
        QCOMPARE(titulos(menu("Basedatos1")), QStringLiteral("Conectar BD|Desconectar|—|Salir"));
        QCOMPARE(titulos(menu("SQL1")), QStringLiteral("Nueva pestaña|Cerrar pestaña|—|Abrir fichero SQL|Deshacer apertura|Textos recuperados…|Guardar SQL|Exportar resultado…|"
                                                       "Aplicar cambios…|Descartar cambios…|—|Buscar…|"
                                                       "Buscar siguiente|Reemplazar…|—|Explicar|Explicar ejecutando|—|Oracle|MySQL|—|Historial…"));
        QCOMPARE(titulos(menu("Oracle1")), QStringLiteral("Roles|Administración e información|Modificación, creación e inserción"));
        QCOMPARE(titulos(menu("Roles1")),
                 QStringLiteral("Crear un rol|Asignar privilegios a un rol|Asignar rol a usuario|Eliminar rol"));
        QCOMPARE(titulos(menu("MySQL1")), QStringLiteral("Mostrar tablas|Descripción (campos) de una tabla"));
        // The popup menus are separate objects from those of the menu bar, though they repeat
        // entries, so both have to be kept in step.
        QCOMPARE(titulos(menu("PopupMenu1")), QStringLiteral("Contar registros|—|Copiar|Copiar con cabeceras|Exportar resultado…|—|"
                                                            "Aplicar cambios…|Descartar cambios…"));
        QCOMPARE(titulos(menu("PopupMenu2")),
                 QStringLiteral("Estado de la BD|Estadísticas por usuario|Últimas sentencias ejecutadas|—|Crear TableSpace|"
                                "Inserción de usuario|Creación de tabla|Insertar registro en una tabla|—|Crear un rol|"
                                "Asignar privilegios a un rol|Asignar rol a usuario|Eliminar rol"));
        QCOMPARE(titulos(menu("PopupMenu3")), QStringLiteral("Mostrar tablas|Descripción (campos) de una tabla"));
        QCOMPARE(v->findChild<QMenu *>(QStringLiteral("Modificacincreacineinsercin1"))->statusTip(),
                 QStringLiteral("Consultas SQL de modificación de datos, inserción de datos y creación de tablas"));

        const auto barra = [v](const char *nombre) { return v->findChild<QToolBar *>(QLatin1String(nombre))->actions(); };
        QCOMPARE(titulos(barra("bbConexionBD")), QStringLiteral("Conectar BD|Desconectar"));
        const QList<QAction *> principal = barra("bbPrincipal");
        // The size is checked before the list is indexed. Positions 3 and 9 have no check of their
        // own; the count of 11 and the fixed neighbours still hold them in place.
        QCOMPARE(principal.size(), 11);
        QCOMPARE(visible(principal[0]->text()), QStringLiteral("Ejecutar SQL"));
        QCOMPARE(visible(principal[1]->text()), QStringLiteral("Cancelar"));
        QCOMPARE(visible(principal[2]->text()), QStringLiteral("Aplicar cambios…"));
        QCOMPARE(visible(principal[4]->text()), QStringLiteral("Guardar SQL"));
        QCOMPARE(visible(principal[5]->text()), QStringLiteral("Abrir fichero SQL"));
        // Compares pointers: the window's members must be the very actions that sit in the bar,
        // since showing or hiding them is what changes the bar.
        QCOMPARE(principal[6], v->bSeparador);
        QCOMPARE(principal[7], v->bSQLOracle);
        QCOMPARE(principal[8], v->bSQLMysql);
        QCOMPARE(visible(principal[10]->text()), QStringLiteral("Salir"));
        // The button shares its name with the action compared above, but it is the widget. Its
        // default action is what a plain click runs; its menu is what the arrow opens.
        auto *oracle = v->findChild<QToolButton *>(QStringLiteral("bSQLOracle"));
        QCOMPARE(oracle->defaultAction()->objectName(), QStringLiteral("actSQLAdEstadoBD"));
        QCOMPARE(oracle->menu()->objectName(), QStringLiteral("PopupMenu2"));
        QCOMPARE(v->findChild<QToolButton *>(QStringLiteral("bSQLMysql"))->defaultAction()->objectName(),
                 QStringLiteral("actSQLMySQLMostrarTablas"));
    }

    // Sends the status tip event that Qt would send when the pointer rests on an action. The hint
    // must land in panel 0 and leave the connection's panel as it was.
    void pistasEnElPanel0()
    {
        Programa p;
        QStatusTipEvent pista(QStringLiteral("Cierra esta aplicación"));
        QApplication::sendEvent(p.ventana.get(), &pista);
        QCOMPARE(p.ventana->panel(0), QStringLiteral("Cierra esta aplicación"));
        QCOMPARE(p.ventana->panel(2), QStringLiteral("No conectado"));
    }

    // At the window's first size every panel shows its whole text; the submenu's hint
    // reaches panel 0; the tool bars offer no menu to hide them.
    void panelesPistasYBarras()
    {
        Programa p;
        // Must come before show(): showing the window opens the login dialog, and with nobody to
        // cancel it show() would not return.
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        QCOMPARE(p.ventana->size(), QSize(600, 398));
        auto *conexion = p.ventana->findChild<QLabel *>(QStringLiteral("panel2"));
        QCOMPARE(conexion->text(), QStringLiteral("No conectado"));
        // Compares the room inside the label with the width of its text in the label's own font,
        // so it holds for other fonts too. The width is printed on failure.
        QVERIFY2(conexion->contentsRect().width() >= conexion->fontMetrics().horizontalAdvance(conexion->text()),
                 qPrintable(QString::number(conexion->contentsRect().width())));
        // A label can be wide enough and still run past the edge of the bar, so its right side is
        // checked as well.
        QVERIFY(conexion->geometry().right() <= p.ventana->statusBar()->width());

        auto *sql = p.ventana->findChild<QMenu *>(QStringLiteral("SQL1"));
        auto *oracle = p.ventana->findChild<QMenu *>(QStringLiteral("Oracle1"));
        auto *modificacion = p.ventana->findChild<QMenu *>(QStringLiteral("Modificacincreacineinsercin1"));
        // Opens the menus one inside the other, as the pointer would. Each level is waited for
        // before the next, because a submenu can only be opened from a menu already on screen.
        p.ventana->menuBar()->setActiveAction(sql->menuAction());
        QTRY_VERIFY(sql->isVisible());
        sql->setActiveAction(oracle->menuAction());
        QTRY_VERIFY(oracle->isVisible());
        oracle->setActiveAction(modificacion->menuAction());
        QTRY_COMPARE(p.ventana->panel(0),
                     QStringLiteral("Consultas SQL de modificación de datos, inserción de datos y creación de tablas"));
        sql->close();

        auto *barra = p.ventana->findChild<QToolBar *>(QStringLiteral("bbPrincipal"));
        // QMainWindow's default answer to this event is a popup that can hide the tool bars. No
        // active popup afterwards means that it is switched off.
        QContextMenuEvent clic(QContextMenuEvent::Mouse, QPoint(5, 5), barra->mapToGlobal(QPoint(5, 5)));
        QApplication::sendEvent(barra, &clic);
        QCOMPARE(QApplication::activePopupWidget(), nullptr);
        QVERIFY(barra->isVisible());
    }

    // FormShow runs the connect action before the window shows; the login dialog comes first.
    void primerArranqueMuestraElInicioDeSesion()
    {
        Programa p;
        // Starts as true so that the check below fails if the dialog never opens and the callback
        // never sets it.
        bool ventanaVisible = true;
        QString dialogo;
        QStringList errores;
        // Everything is read inside the callback, while the dialog is up; once it is cancelled and
        // show() has returned, the window is visible and the order can't be seen any more.
        alAbrirseInicioSesion([&](QDialog *modal) {
            dialogo = modal->windowTitle();
            ventanaVisible = p.ventana->isVisible();
            modal->findChild<QPushButton *>(QStringLiteral("bCancelar"))->click();
        }, &errores);
        p.ventana->show();
        QCOMPARE(dialogo, QStringLiteral("Inicio de sesión"));
        // No Oracle client here: choosing the default kind says so, and the dialog still opens.
        QCOMPARE(errores, QStringList{QStringLiteral("NOE1/INIT - OCI not properly istalled on this machine.")});
        QVERIFY(!ventanaVisible);
        QVERIFY(p.ventana->isVisible());
        QCOMPARE(conexionActual.usuario, QStringLiteral("___"));
        // Waited for, since the pointer to the login form may be cleared only when the event loop
        // gets to run.
        QTRY_VERIFY(!formIncioSesion);
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        // The login dialog had the focus first; after it the user must be able to type SQL without
        // a click.
        QCOMPARE(QApplication::focusWidget(), p.ventana->txtSQL());
    }

    // Ctrl+A, Ctrl+G and Ctrl+S are sent to the editor, not to the window, to prove that the
    // window's shortcuts win over what the editor would do with those keys.
    void atajosDentroDelEditor()
    {
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        p.ventana->activateWindow();
        SqlEditor *editor = p.ventana->txtSQL();
        editor->setFocus();
        QTest::keyClicks(editor, "SELECT 1");

        QString titulo;
        // An empty path stands for a cancelled dialog, so the shortcut is proved by the title
        // alone and the text stays. It is armed first because the key press returns after the
        // dialog has closed.
        responderDialogoFichero(QString(), &titulo);
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(titulo, QStringLiteral("Abrir fichero SQL..."));
        // The editor's own Ctrl+A would have selected the text; no selection means that the key
        // did not reach it as well.
        QVERIFY(!editor->hasSelectedText());

        // After a dialog the window manager gives the window back its activation.
        p.ventana->activateWindow();
        QTRY_VERIFY(p.ventana->isActiveWindow());
        responderDialogoFichero(QString(), &titulo);
        QTest::keyClick(editor, Qt::Key_G, Qt::ControlModifier);
        QCOMPARE(titulo, QStringLiteral("Guardar SQL..."));
        QCOMPARE(editor->plainText(), QStringLiteral("SELECT 1"));

        // Other keys still reach the editor.
        QTest::keyClick(editor, Qt::Key_Home);
        QTest::keyClick(editor, Qt::Key_X);
        QCOMPARE(editor->plainText(), QStringLiteral("xSELECT 1"));

        // The memo and the editor get different texts, so the file read at the end tells which one
        // was saved.
        p.ventana->txtSQLUltima()->setText(QStringLiteral("SELECT 2"));
        p.ventana->activateWindow();
        QTRY_VERIFY(p.ventana->isActiveWindow());
        // Ctrl+S leaves the program. Closing writes the last statement's memo, "SELECT 2", and not
        // the editor's "xSELECT 1".
        QTest::keyClick(editor, Qt::Key_S, Qt::ControlModifier);
        QVERIFY(!p.ventana->isVisible());
        QCOMPARE(Ayudas::leerBytes(TformMenuPrincipal::rutaUltimaSQL()), QByteArray("SELECT 2"));
    }

    // Find, find next (F3, from the top again at the end), replace all as one step to undo.
    void buscarYReemplazar()
    {
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        SqlEditor *editor = p.ventana->txtSQL();
        // Two lines with the same words, so that a search has a second match to go to and a wrap
        // can be told by the line number.
        editor->setText(QStringLiteral("SELECT a FROM t\r\nSELECT b FROM t"));
        editor->setCursorPosition(0, 0);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_F, Qt::ControlModifier);
        // Looked up after Ctrl+F has opened it. The same form serves Ctrl+H; the replacement field
        // is hidden while it only searches.
        auto *buscar = p.ventana->findChild<TformBuscar *>(QStringLiteral("formBuscar"));
        QVERIFY(buscar && buscar->isVisible());
        QVERIFY(!buscar->ui->txtReemplazar->isVisible());
        // Typed in lower case while the text has FROM: the search ignores case unless told
        // otherwise.
        buscar->ui->txtBuscar->setText(QStringLiteral("from"));
        QTest::mouseClick(buscar->ui->bBuscar, Qt::LeftButton);
        int desdeLinea = -1, desde = -1, hastaLinea = -1, hasta = -1;
        editor->getSelection(&desdeLinea, &desde, &hastaLinea, &hasta);
        // "SELECT a " takes columns 0 to 8, so FROM starts at 9 and the selection ends at 13, one
        // past its last letter.
        QCOMPARE((QList<int>{desdeLinea, desde, hasta}), (QList<int>{0, 9, 13}));
        p.ventana->activateWindow();
        QTest::keyClick(editor, Qt::Key_F3);
        editor->getSelection(&desdeLinea, &desde, &hastaLinea, &hasta);
        QCOMPARE(desdeLinea, 1);
        QTest::keyClick(editor, Qt::Key_F3);
        editor->getSelection(&desdeLinea, &desde, &hastaLinea, &hasta);
        QCOMPARE(desdeLinea, 0);
        buscar->ui->txtBuscar->setText(QStringLiteral("ausente"));
        QTest::mouseClick(buscar->ui->bBuscar, Qt::LeftButton);
        QCOMPARE(buscar->ui->lEstado->text(), QStringLiteral("No se encontró «ausente»."));

        QTest::keyClick(editor, Qt::Key_H, Qt::ControlModifier);
        QVERIFY(buscar->ui->txtReemplazar->isVisible());
        buscar->ui->txtBuscar->setText(QStringLiteral("t"));
        buscar->ui->txtReemplazar->setText(QStringLiteral("tabla"));
        // Whole words only. Without it the T of SELECT would match too, as case is ignored, and
        // the count would not be 2.
        buscar->ui->opPalabra->setChecked(true);
        QTest::mouseClick(buscar->ui->bReemplazarTodo, Qt::LeftButton);
        QCOMPARE(buscar->ui->lEstado->text(), QStringLiteral("2 reemplazos."));
        // plainText() gives line ends as a bare LF even though the text was set with CR LF; where
        // the exact characters matter, tests use bytes().
        QCOMPARE(editor->plainText(), QStringLiteral("SELECT a FROM tabla\nSELECT b FROM tabla"));
        // One is one.
        buscar->ui->txtBuscar->setText(QStringLiteral("a"));
        QTest::mouseClick(buscar->ui->bReemplazarTodo, Qt::LeftButton);
        QCOMPARE(buscar->ui->lEstado->text(), QStringLiteral("1 reemplazo."));
        // Two steps for two commands: the first undo takes back the single replacement, the second
        // takes back both table names at once. If each match were a step of its own, one "tabla"
        // would be left.
        editor->undo();
        editor->undo();
        QCOMPARE(editor->plainText(), QStringLiteral("SELECT a FROM t\nSELECT b FROM t"));
        // One redo brings back both table names and stops short of the later replacement.
        editor->redo();
        QCOMPARE(editor->plainText(), QStringLiteral("SELECT a FROM tabla\nSELECT b FROM tabla"));
    }

    // Line numbers in a margin, the current line marked; the words of the server connected to.
    void aspectoDelEditor()
    {
        Programa p;
        SqlEditor *editor = p.ventana->txtSQL();
        QVERIFY(editor->marginLineNumbers(0));
        QVERIFY(editor->marginWidth(0) > 0);
        QVERIFY(editor->lexer());
        QCOMPARE(editor->dialect(), SqlLexer::Dialect::Common);
        // Taken before connecting, to show that the word comes with the server's dialect and is
        // not in the common list.
        QVERIFY(!QByteArray(editor->lexer()->keywords(1)).contains("auto_increment"));
        // The connection's data are global and outlive a Programa, so they are cleared before the
        // test connects. An empty text from the connect helper is taken as success; otherwise the
        // comparison prints what it returned.
        conexionActual = {};
        QCOMPARE(conectarMySqlDePruebas(),
                 QString());
        QCOMPARE(editor->dialect(), SqlLexer::Dialect::MySql);
        QVERIFY(QByteArray(editor->lexer()->keywords(1)).contains("auto_increment"));
        // The text shown takes the new keywords.
        editor->setText(QStringLiteral("SELECT auto_increment"));
        // Scintilla styles text when it needs to draw it, and this window is not shown. Colouring
        // from 0 to -1, the end, forces it now.
        editor->SendScintilla(QsciScintilla::SCI_COLOURISE, 0UL, -1L);
        // "SELECT " fills positions 0 to 6, so 8 is the second letter of auto_increment: the style
        // read is that of the new keyword and not of SELECT.
        QCOMPARE(int(editor->SendScintilla(QsciScintilla::SCI_GETSTYLEAT, 8UL)), int(QsciLexerSQL::Keyword));
        // The last statement's memo is plain text.
        QVERIFY(!p.ventana->txtSQLUltima()->lexer());
    }

    // The window opens at 600 x 398 the first time and where it was left after that,
    // in a section of its own.
    // The window comes back exactly where and as large as it was, start after start,
    // with its splitter; a place off every screen is brought back onto one.
    void tamanoYPosicionRecordados()
    {
        const QRect puesta(141, 71, 620, 420);
        // The first start sets the place, the second and third read it back. Two readings are
        // needed to catch a drift that adds up, such as a frame's width added at each save.
        for (int arranque = 0; arranque < 3; ++arranque) {
            Programa p;
            cancelarInicioSesion();
            p.ventana->show();
            QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
            // init() removed the settings, so the first start has nothing to restore and must use
            // the default size.
            if (arranque == 0) {
                QCOMPARE(p.ventana->size(), QSize(600, 398));
                p.ventana->setGeometry(puesta);
                p.ventana->findChild<QSplitter *>(QStringLiteral("Splitter1"))->setSizes({250, 150});
                // The window manager may apply the geometry later, and closing too soon would save
                // the old one.
                QTRY_COMPARE(p.ventana->geometry(), puesta);
            } else {
                // No creeping: the same place at every start.
                QCOMPARE(p.ventana->geometry(), puesta);
                // Only the upper or first part's size is compared; the other takes what the window
                // leaves.
                QCOMPARE(p.ventana->findChild<QSplitter *>(QStringLiteral("Splitter1"))->sizes().value(0), 250);
            }
            // Closing is what saves the geometry; the Programa is then destroyed, so the next
            // start has just the settings file to go by.
            p.ventana->close();
        }
        {
            Programa p;
            cancelarInicioSesion();
            p.ventana->show();
            QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
            // Far beyond the screen the test expects, as if a second monitor had been unplugged
            // since the last run.
            p.ventana->setGeometry(5000, 4000, 620, 420);
            p.ventana->close();
        }
        Programa p;
        const QRect pantalla = QGuiApplication::primaryScreen()->availableGeometry();
        // The window is not shown here: the place must already be corrected when the window is
        // built. Touching the available area is enough to pass; being wholly inside it is not
        // asked for.
        QVERIFY2(pantalla.intersects(p.ventana->geometry()), qPrintable(QStringLiteral("%1,%2").arg(p.ventana->x()).arg(p.ventana->y())));
    }

    // A settings file of the version before keeps size and place as two pairs: the
    // window opens with them.
    void geometriaDeLaVersionAnterior()
    {
        QFile::remove(rutaFicheroIni());
        // The values are written before the window is built, because it reads them as it starts.
        escribirIniBool(QStringLiteral("Ventana principal"), QStringLiteral("Guardada"), true);
        escribirIniCadena(QStringLiteral("Ventana principal"), QStringLiteral("Tamano"), QStringLiteral("640,430"));
        escribirIniCadena(QStringLiteral("Ventana principal"), QStringLiteral("Posicion"), QStringLiteral("120,90"));
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        QCOMPARE(p.ventana->size(), QSize(640, 430));
        // pos() counts from the window's frame, unlike the geometry() compared in the test before,
        // which leaves the frame out.
        QCOMPARE(p.ventana->pos(), QPoint(120, 90));
    }

    // Panel 1 is as wide as its longest text; panel 0 keeps its place whatever hint it
    // shows, 350 wide when the window has room; the login's last hint goes with it.
    void anchosDeLosPaneles_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::newRow("leyendo") << "Leyendo… 1.441.643 registros";
        QTest::newRow("cancelado") << "Cancelado: 1.840.063 registros leídos";
        QTest::newRow("exportados") << "Exportados 5.000 registros";
        QTest::newRow("abandonada") << "Abandonada: 1.840.063 registros leídos";
        QTest::newRow("restablecida") << "Conexión restablecida";
    }
    void anchosDeLosPaneles()
    {
        QFETCH(QString, texto);
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        QCOMPARE(p.ventana->size(), QSize(600, 398));
        auto *panel0 = p.ventana->findChild<QLabel *>(QStringLiteral("panel0"));
        auto *panel1 = p.ventana->findChild<QLabel *>(QStringLiteral("panel1"));
        auto *panel2 = p.ventana->findChild<QLabel *>(QStringLiteral("panel2"));
        p.ventana->ponerPanel(1, texto);
        // The label grows when the layout is next worked out, not at once, so the width is waited
        // for.
        QTRY_VERIFY2(panel1->contentsRect().width() >= panel1->fontMetrics().horizontalAdvance(texto),
                     qPrintable(QString::number(panel1->contentsRect().width())));
        // The room given to panel 1 must not be taken from the connection's panel, nor push it off
        // the bar, at the window's first size.
        QVERIFY(panel2->contentsRect().width() >= panel2->fontMetrics().horizontalAdvance(panel2->text()));
        QVERIFY(panel2->geometry().right() <= p.ventana->statusBar()->width());
        // Read after panel 1 has settled, so that a later change can only be due to the hint.
        const QRect antes = panel0->geometry();
        QStatusTipEvent pista(QStringLiteral("Una pista muy larga que no cabe en ningún panel de esta barra de estado, ni a lo ancho"));
        QApplication::sendEvent(p.ventana.get(), &pista);
        // A fixed wait, because the check is that nothing happens: a polling check would pass at
        // once, before a late layout had moved the panel.
        QTest::qWait(50);
        QCOMPARE(panel0->geometry(), antes);
        // At 600 wide panel 0 gives way to the others; at 1100 there is room for its full 350.
        p.ventana->resize(1100, 398);
        QTRY_COMPARE(panel0->width(), 350);
    }

    // Every menu opens from the keyboard: an access key on each, and F10 for the bar;
    // F8 takes the focus from the editor to the grid and back.
    void todoDesdeElTeclado()
    {
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        // The access letters met so far, in lower case. Two menus with the same letter would make
        // Alt+letter ambiguous, so a repeat fails.
        QSet<QChar> letras;
        for (QAction *menu : p.ventana->menuBar()->actions()) {
            const qsizetype marca = menu->text().indexOf(u'&');
            QVERIFY2(marca >= 0, qPrintable(menu->text()));
            // The access key is the letter after the mark, which need not be the first of the
            // title.
            const QChar letra = menu->text().at(marca + 1).toLower();
            QVERIFY2(!letras.contains(letra), qPrintable(menu->text()));
            letras.insert(letra);
            // Alt+letter opens it.
            QTest::keyClick(p.ventana.get(), letra.toLatin1(), Qt::AltModifier);
            QTRY_VERIFY2(menu->menu()->isVisible(), qPrintable(menu->text()));
            // Closed before the next round, since an open menu would take the next key press for
            // itself.
            menu->menu()->close();
        }
        for (QMenu *menu : p.ventana->findChildren<QMenu *>()) {
            for (QAction *a : menu->actions()) {
                // Submenus are covered too, as findChildren() goes down the whole tree. The popup
                // menus, told by their names, are left out of this rule.
                if (!a->isSeparator() && menu->objectName().startsWith(QLatin1String("Popup")) == false)
                    QVERIFY2(a->text().contains(u'&'), qPrintable(a->text()));
            }
        }
        p.ventana->txtSQL()->setFocus();
        // Sent to the editor, where the user's focus is, so the key has to get past it to the menu
        // bar.
        QTest::keyClick(p.ventana->txtSQL(), Qt::Key_F10);
        QTRY_VERIFY(p.ventana->menuBar()->activeAction() != nullptr);
        // Two presses, so that the bar is left even if the first one only closes a menu. The focus
        // is then put back by hand, because the F8 check needs a known start.
        QTest::keyClick(p.ventana->menuBar(), Qt::Key_Escape);
        QTest::keyClick(p.ventana->menuBar(), Qt::Key_Escape);
        p.ventana->txtSQL()->setFocus();
        QTRY_VERIFY(p.ventana->txtSQL()->hasFocus());
        QTest::keyClick(p.ventana->txtSQL(), Qt::Key_F8);
        QTRY_VERIFY(p.ventana->grid()->hasFocus());
        QTest::keyClick(p.ventana->grid(), Qt::Key_F8);
        QTRY_VERIFY(p.ventana->txtSQL()->hasFocus());
    }

    // The editor's menu is in Spanish and shows this program's keys: "select all" has
    // none, since Ctrl+A opens a file here.
    void menuDelEditor()
    {
        Programa p;
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 1"));
        // Filled by the timer below; it stays empty if no menu opens, and the comparison then
        // fails.
        QStringList vistas;
        // Started before the event is sent, because the call does not come back until the menu
        // closes. The timer runs inside the menu's own loop, reads the entries and closes it.
        QTimer::singleShot(100, [&vistas] {
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                for (QAction *a : menu->actions())
                    vistas << (a->isSeparator() ? QStringLiteral("—") : visible(a->text()) + u' ' + a->shortcut().toString());
                menu->close();
            }
        });
        QContextMenuEvent clic(QContextMenuEvent::Mouse, QPoint(5, 5), p.ventana->txtSQL()->mapToGlobal(QPoint(5, 5)));
        // Sent to the viewport: in a scrolling widget that is the part under the pointer, and
        // mouse events arrive there first.
        QApplication::sendEvent(p.ventana->txtSQL()->viewport(), &clic);
        QCOMPARE(vistas, (QStringList{"Deshacer Ctrl+Z", "Rehacer Ctrl+Y", "—", "Cortar Ctrl+X", "Copiar Ctrl+C",
                                      "Pegar Ctrl+V", "Borrar Del", "—", "Seleccionar todo "}));
    }

    void pestanaUltimaSQLDesactivaEjecutar()
    {
        Programa p;
        auto *tab = p.ventana->findChild<QTabWidget *>(QStringLiteral("tab"));
        QAction *ejecutar = p.ventana->accion(QStringLiteral("actEjecutarSQL"));
        // Counts real triggers. trigger() on a disabled action emits nothing, so the count of 0
        // shows that F9 or a click could not run anything from this tab.
        QSignalSpy disparos(ejecutar, &QAction::triggered);
        tab->setCurrentIndex(1);
        QVERIFY(!ejecutar->isEnabled());
        ejecutar->trigger();
        QCOMPARE(disparos.count(), 0);
        tab->setCurrentIndex(0);
        QVERIFY(ejecutar->isEnabled());
    }

    void guardarYAbrir()
    {
        Programa p;
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 'año'\nFROM t\n"));
        // Given without an extension: saving must add ".sql", and the file is read back under that
        // name.
        const QString base = m_dir.filePath(QStringLiteral("consulta"));
        QString titulo;
        responderDialogoFichero(base, &titulo);
        p.ventana->accion(QStringLiteral("actGuardarSQL"))->trigger();
        QCOMPARE(titulo, QStringLiteral("Guardar SQL..."));
        // Saved as UTF-8 with no mark at the start, the ñ as the two bytes C3 B1, and line ends as
        // CR LF although the text was set with LF.
        QCOMPARE(Ayudas::leerBytes(base + QStringLiteral(".sql")), QByteArray("SELECT 'a\xC3\xB1o'\r\nFROM t\r\n"));

        // A Windows-1252 file without an extension, with every kind of line end.
        const QString windows = m_dir.filePath(QStringLiteral("antiguo"));
        // F1 is ñ in Windows-1252, and followed by a plain letter it can't be UTF-8, so the reader
        // has to tell the encoding by the contents. The literal is split because the "a" would
        // otherwise be taken as one more hexadecimal digit.
        Ayudas::escribirBytes(windows, "SELECT 'Espa\xF1" "a'\r\nFROM a\rWHERE 1\n");
        responderDialogoFichero(windows, &titulo);
        p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
        QCOMPARE(titulo, QStringLiteral("Abrir fichero SQL..."));
        // CR LF, a lone CR and a lone LF each count as one line end.
        QCOMPARE(p.ventana->txtSQL()->plainText(), QStringLiteral("SELECT 'España'\nFROM a\nWHERE 1\n"));

        // Cancelling changes nothing.
        responderDialogoFichero(QString());
        p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
        QCOMPARE(p.ventana->txtSQL()->plainText(), QStringLiteral("SELECT 'España'\nFROM a\nWHERE 1\n"));
    }

    // A file of several pieces loads beside the window: the editor keeps its text,
    // read-only, and nothing saves or runs it meanwhile; then it holds the file's exact
    // characters, with nothing to undo. The pieces end inside a CR LF or a character.
    void abrirFicheroGrande_data()
    {
        QTest::addColumn<bool>("utf8");
        QTest::addColumn<int>("final");
        QTest::newRow("CR LF partido") << true << 25;
        QTest::newRow("€ partido") << true << 14;
        QTest::newRow("Windows-1252") << false << 22;
    }
    void abrirFicheroGrande()
    {
        QFETCH(bool, utf8);
        QFETCH(int, final);
        const QByteArray linea = utf8 ? QByteArray("SELECT 'a\xC3\xB1o \xE2\x82\xAC' FROM t;\r\n")
                                      : QByteArray("SELECT 'a\xF1o \x80' FROM t;\r\n");
        // The filler puts byte `final` of a line at the end of the first 4 MB piece.
        constexpr int kPieza = 4 * 1024 * 1024;
        // Solves for the filler that makes byte kPieza - 1 fall on offset "final". For 25 and a
        // line of 27 bytes: 4194303 - 25 = 4194278, which leaves 17 when divided by 27, so 17 x's
        // go first. Adding the size and taking the remainder again keeps the result from being
        // negative.
        const int relleno = ((kPieza - 1 - final) % linea.size() + linea.size()) % linea.size();
        QByteArray fichero = QByteArray(relleno, 'x');
        // Past 9 MB there are two full pieces of 4 MB and part of a third, so joining is tested
        // more than once.
        while (fichero.size() < 9 * 1024 * 1024)
            fichero += linea;
        // Checks the sum above: if the line or the piece size changes, the test stops here and
        // does not go on testing a cut in the wrong place.
        QCOMPARE(fichero[kPieza - 1], linea[final]);
        // The editor holds UTF-8 whatever the file's encoding. fromLatin1() reads F1 as ñ but
        // leaves 80 as a control character, which Windows-1252 uses for €, so that one is replaced
        // by hand.
        const QByteArray esperado =
            utf8 ? fichero : QString::fromLatin1(fichero).replace(QChar(0x80), QChar(0x20AC)).toUtf8();
        const QString ruta = m_dir.filePath(QStringLiteral("grande.sql"));
        Ayudas::escribirBytes(ruta, fichero);

        Programa p;
        SqlEditor *editor = p.ventana->txtSQL();
        editor->setText(QStringLiteral("SELECT 1"));
        responderDialogoFichero(ruta);
        p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
        // Checked straight after trigger() returns, with no events run in between, so the load
        // can't have finished yet.
        QVERIFY(editor->isReadOnly());
        QCOMPARE(editor->plainText(), QStringLiteral("SELECT 1"));
        QVERIFY(!p.ventana->accion(QStringLiteral("actGuardarSQL"))->isEnabled());
        QVERIFY(!p.ventana->accion(QStringLiteral("actEjecutarSQL"))->isEnabled());

        QTRY_VERIFY_WITH_TIMEOUT(!editor->isReadOnly(), 30000);
        // Compared by hand so that a failure prints two sizes and not 9 MB of text.
        QVERIFY2(editor->bytes() == esperado, qPrintable(QStringLiteral("%1 bytes, se esperaban %2")
                                                              .arg(editor->bytes().size())
                                                              .arg(esperado.size())));
        // The file ends in a line end, after which the editor counts one more, empty line.
        QCOMPARE(editor->lines(), int(fichero.count('\n')) + 1);
        // Loading must not be a step to undo, or Ctrl+Z would empty the editor, and the text must
        // not count as changed.
        QVERIFY(!editor->isUndoAvailable());
        QVERIFY(!editor->isModified());
        QVERIFY(p.ventana->accion(QStringLiteral("actGuardarSQL"))->isEnabled());
        QVERIFY(p.ventana->accion(QStringLiteral("actEjecutarSQL"))->isEnabled());

        // It edits like any text, and saves back what it holds.
        editor->SendScintilla(QsciScintilla::SCI_DOCUMENTEND);
        // The key event carries its text explicitly, since ñ is outside ASCII.
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key_Ntilde, QStringLiteral("ñ"), Qt::NoModifier);
        QVERIFY(editor->bytes().endsWith("\r\n\xC3\xB1"));
        QVERIFY(editor->isModified());
        const QString copia = m_dir.filePath(QStringLiteral("copia.sql"));
        responderDialogoFichero(copia);
        p.ventana->accion(QStringLiteral("actGuardarSQL"))->trigger();
        // The copy is in UTF-8 for the Windows-1252 row too: it holds the file's characters, not
        // its original bytes.
        QVERIFY(Ayudas::leerBytes(copia) == esperado + "\xC3\xB1");
    }

    // A second file opened while a large one loads is the one the editor ends with.
    void abrirOtroMientrasCarga()
    {
        const QString grande = m_dir.filePath(QStringLiteral("otro-grande.sql"));
        // Less than one 4 MB piece, and still big enough to be loaded in the background, as the
        // read-only check below shows.
        Ayudas::escribirBytes(grande, QByteArray(3 * 1024 * 1024, 'a'));
        const QString pequeno = m_dir.filePath(QStringLiteral("pequeno.sql"));
        Ayudas::escribirBytes(pequeno, "SELECT 2\r\n");
        Programa p;
        responderDialogoFichero(grande);
        p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
        QVERIFY(p.ventana->txtSQL()->isReadOnly());
        responderDialogoFichero(pequeno);
        p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
        // The small file is in place as soon as trigger() returns, and the editor is free again
        // although the first load was cut short.
        QCOMPARE(p.ventana->txtSQL()->bytes(), QByteArrayView("SELECT 2\r\n"));
        QVERIFY(!p.ventana->txtSQL()->isReadOnly());
        // Time for something late from the first load to arrive; it must not touch the text or
        // lock the editor again.
        QTest::qWait(300);
        QCOMPARE(p.ventana->txtSQL()->bytes(), QByteArrayView("SELECT 2\r\n"));
        QVERIFY(p.ventana->accion(QStringLiteral("actGuardarSQL"))->isEnabled());
    }

    void erroresDeFichero()
    {
        Programa p;
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 1"));
        const QString falta = m_dir.filePath(QStringLiteral("no-existe.sql"));
        // Two answers are armed: one gives the path to the file dialog, the other reads the error
        // box. The second skips file dialogs so as not to close the first one's.
        Caja caja;
        responderDialogoFichero(falta);
        Ayudas::alAbrirseModal([&](QWidget *m) {
            if (qobject_cast<QFileDialog *>(m))
                return;
            caja = leerYCerrar(m);
        });
        p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
        // The message names the path asked for. It is waited for because the box may open after
        // trigger() has returned.
        QTRY_COMPARE(caja.texto, QStringLiteral("Cannot open file %1.").arg(falta));
        QCOMPARE(caja.titulo, QStringLiteral("Tarvenix Administración Bases de Datos"));
        QCOMPARE(caja.icono, QMessageBox::Critical);
        QCOMPARE(caja.botones.size(), 1);
        // The failed open must leave the text the user had.
        QCOMPARE(p.ventana->txtSQL()->plainText(), QStringLiteral("SELECT 1"));
    }

    void guardarDondeNoSePuedeEscribir()
    {
        Programa p;
        // Nobody can create files in /proc, not even root.
        const QString destino = QStringLiteral("/proc/tarvenix-prueba.sql");
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 1"));
        Caja caja;
        // One callback for two dialogs in a row: it returns false after the file dialog, to go on
        // to the error box, and true once that has been read.
        Ayudas::mientrasHayaModales([&](QWidget *m) {
            if (auto *dialogo = qobject_cast<QFileDialog *>(m)) {
                dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(destino);
                // QFileDialog declares accept() protected while QDialog has it public; through the
                // base pointer the call compiles and, being virtual, still runs the file dialog's
                // own version.
                static_cast<QDialog *>(dialogo)->accept();
                return false;
            }
            caja = leerYCerrar(m);
            return true;
        });
        p.ventana->accion(QStringLiteral("actGuardarSQL"))->trigger();
        QCOMPARE(caja.texto, QStringLiteral("Cannot create file %1.").arg(destino));
        QCOMPARE(p.ventana->txtSQL()->plainText(), QStringLiteral("SELECT 1"));
    }

    // An executed statement comes back after a restart exactly as it was, byte for byte.
    void ultimaSQLIdaYVuelta()
    {
        // The three kinds of line end are mixed on purpose, two of them inside quoted values,
        // where changing them would change the data that the statement sends.
        const QByteArray sentencia("SELECT 'a\r\nb',\n'c\rd'\r\nFROM t\r\n");
        {
            Programa p;
            p.ventana->mostrarUltimaSQL(QString::fromUtf8(sentencia));
            QCOMPARE(p.ventana->txtSQLUltima()->bytes(), sentencia);
            // Closing writes the file; the block then destroys the first program, so the second
            // can have the text only from disk.
            p.ventana->close();
        }
        QCOMPARE(Ayudas::leerBytes(TformMenuPrincipal::rutaUltimaSQL()), sentencia);
        Programa otra;
        QCOMPARE(otra.ventana->txtSQLUltima()->bytes(), sentencia);
    }

    void ultimaSQLEscritaPorWindows()
    {
        // Each line ends in LF CR, the reverse of the usual order, and must be read as one line
        // end and not as two, which would leave blank lines. ED is í in Windows-1252.
        Ayudas::escribirBytes(TformMenuPrincipal::rutaUltimaSQL(), "SELECT *\n\rFROM clientes\n\rWHERE pa\xEDs = 1");
        Programa p;
        QCOMPARE(p.ventana->txtSQLUltima()->plainText(), QStringLiteral("SELECT *\nFROM clientes\nWHERE país = 1"));
    }

    void sinUltimaSQLSeCreaVacio()
    {
        {
            Programa p;
            QCOMPARE(p.ventana->txtSQLUltima()->plainText(), QString());
            p.ventana->close();
        }
        // Closing creates the file even when there is no statement to keep, with nothing in it.
        QVERIFY(QFile::exists(TformMenuPrincipal::rutaUltimaSQL()));
        QCOMPARE(Ayudas::leerBytes(TformMenuPrincipal::rutaUltimaSQL()), QByteArray());
    }

    void ultimaSQLIlegibleNoImpideArrancar()
    {
        // A folder in the file's place can't be opened or created as a file, even by root, so both
        // the read and the write fail.
        QVERIFY(QDir().mkpath(TformMenuPrincipal::rutaUltimaSQL()));
        Caja caja;
        // Armed before the window is built, because the file is read, and the box shown, while it
        // starts.
        Ayudas::alAbrirseModal([&](QWidget *m) { caja = leerYCerrar(m); });
        {
            Programa p;
            QCOMPARE(caja.texto, QStringLiteral("Cannot open file %1.").arg(TformMenuPrincipal::rutaUltimaSQL()));
            QCOMPARE(p.ventana->txtSQLUltima()->plainText(), QString());
            // Armed again for the second box: closing tries to write the same path and fails as
            // well, and the window must still close.
            Ayudas::alAbrirseModal([&](QWidget *m) { caja = leerYCerrar(m); });
            p.ventana->close();
            QVERIFY(caja.texto.startsWith(QStringLiteral("Cannot create file")));
        }
        // init() can't remove a folder with QFile::remove(), so leaving it here would break the
        // tests that follow.
        QVERIFY(QDir(TformMenuPrincipal::rutaUltimaSQL()).removeRecursively());
    }

    void desconectarSinConexion()
    {
        Programa p;
        // The usual title already says that there is no connection, so writing it again would go
        // unseen. A title of the test's own shows whether the action touched it.
        p.ventana->setWindowTitle(QStringLiteral("sin cambios"));
        // A box would be shown, and closed by the collector, before trigger() returns.
        Recolector cajas;
        p.ventana->accion(QStringLiteral("actDesconectar"))->trigger();
        QCOMPARE(cajas.textos, QStringList());
        QCOMPARE(p.ventana->windowTitle(), QStringLiteral("sin cambios"));
    }

    void acercaDe()
    {
        Programa p;
        // Filled while the dialog is open and compared after trigger() returns, when the dialog is
        // over.
        QString titulo, web, licencia;
        bool sigueAbierta = false;
        QStringList lineas;
        // Starts at -1 so that the 0 expected below can only come from the dialog.
        int barraMemo = -1;
        Ayudas::alAbrirseModal([&](QWidget *m) {
            titulo = m->windowTitle();
            auto *enlace = m->findChild<QLabel *>(QStringLiteral("LWEB"));
            web = enlace->text();
            licencia = m->findChild<QLabel *>(QStringLiteral("lblLicencia"))->text();
            auto *memo = m->findChild<QPlainTextEdit *>(QStringLiteral("mm"));
            lineas = memo->toPlainText().split(u'\n');
            // The largest position of the scroll bar is 0 when the whole text fits.
            barraMemo = memo->verticalScrollBar()->maximum();
            QVERIFY(!m->findChild<QPlainTextEdit *>(QStringLiteral("mm"))->isEnabled());
            // Following the link must not close the dialog, so its visibility is read right after
            // the click and before its button is pressed.
            QTest::mouseClick(enlace, Qt::LeftButton);
            sigueAbierta = m->isVisible();
            m->findChild<QPushButton *>(QStringLiteral("Button1"))->click();
        });
        p.ventana->accion(QStringLiteral("actAcercaDe"))->trigger();
        QCOMPARE(titulo, QStringLiteral("Acerca de..."));
        QCOMPARE(web, TformAcercaDe::direccionWeb());
        QVERIFY(licencia.contains(QStringLiteral("GPL, versión 3 o posterior")));
        QVERIFY(sigueAbierta);
        // Two paragraphs, each one line that the memo wraps, all of it on view.
        QCOMPARE(lineas.size(), 3);
        QVERIFY(lineas[0].startsWith(QStringLiteral("Ejecuta sentencias SQL y muestra el resultado en un grid. Admite bases")));
        QVERIFY(lineas[0].endsWith(QStringLiteral("(sin necesidad de utilizar ODBC ni BDE).")));
        QCOMPARE(lineas[1], QString());
        QVERIFY(lineas[2].endsWith(QStringLiteral("a la que se conectará).")));
        QCOMPARE(barraMemo, 0);
    }

    // Qt's own file dialog speaks Spanish and writes Spanish dates, whatever the
    // environment's locale (the tests run under C.UTF-8).
    void dialogoDeFicherosEnEspanol()
    {
        // A condition of the test, not a result: under a Spanish environment the dialog would be
        // in Spanish anyway and nothing would be proved.
        QVERIFY(qgetenv("LC_ALL").startsWith("C"));
        QVERIFY(QDir(m_dir.path()).mkpath(QStringLiteral("carpeta")));
        Ayudas::escribirBytes(m_dir.filePath(QStringLiteral("consulta.sql")), "SELECT 1");
        const QString antes = QDir::currentPath();
        // The dialog starts in the current folder, so this makes it list the test's own. The old
        // one is put back before the first comparison, since a failed comparison leaves the
        // function at once.
        QDir::setCurrent(m_dir.path());
        Programa p;
        QString tipoCarpeta, fecha, boton;
        QStringList columnas;
        Ayudas::alAbrirseModal([&](QWidget *m) {
            auto *dialogo = qobject_cast<QFileDialog *>(m);
            auto *modelo = dialogo ? dialogo->findChild<QFileSystemModel *>() : nullptr;
            // Without Qt's own dialog and its file model there is nothing to read; it is closed so
            // that the test goes on, and the empty texts fail below.
            if (!modelo) {
                m->close();
                return;
            }
            const QString ruta = m_dir.filePath(QStringLiteral("carpeta"));
            // Read after the wait either way: an empty date fails the comparison below.
            (void)QTest::qWaitFor([&] { return !modelo->index(ruta).siblingAtColumn(3).data().toString().isEmpty(); });
            // Asked for again after the wait, because the file model reads the disk in the
            // background and fills its rows as it goes.
            const QModelIndex carpeta = modelo->index(ruta);
            tipoCarpeta = carpeta.siblingAtColumn(2).data().toString();
            fecha = carpeta.siblingAtColumn(3).data().toString();
            for (int c = 0; c < 4; ++c)
                columnas << modelo->headerData(c, Qt::Horizontal).toString();
            boton = dialogo->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel)->text();
            dialogo->reject();
        });
        p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
        QDir::setCurrent(antes);
        QCOMPARE(tipoCarpeta, QStringLiteral("Carpeta"));
        QCOMPARE(columnas, (QStringList{QStringLiteral("Nombre"), QStringLiteral("Tamaño"), QStringLiteral("Tipo"),
                                        QStringLiteral("Última modificación")}));
        QCOMPARE(boton, QStringLiteral("Cancelar"));
        // The Spanish short form: day, month, year (one digit below 10), then the time.
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{1,2}/\\d{1,2}/\\d{2} \\d{1,2}:\\d{2}$")).match(fecha).hasMatch(),
                 qPrintable(fecha));
        const QDate dia = QFileInfo(m_dir.filePath(QStringLiteral("carpeta"))).lastModified().date();
        // Day and month go without a leading zero, the year as two digits with one: 5 March 2007
        // would be "5/3/07". The date comes from the disk, so the test does not depend on the day
        // it runs.
        QCOMPARE(fecha.section(u' ', 0, 0), QStringLiteral("%1/%2/%3").arg(dia.day()).arg(dia.month()).arg(dia.year() % 100, 2, 10, QChar(u'0')));
        // The dialog is not a special case: the program's default locale writes a decimal comma as
        // well.
        QCOMPARE(QLocale().toString(1234.5, 'f', 1), QStringLiteral("1234,5"));
    }

    // A full stop is added after a letter or a digit. A text that already ends in one, or in a
    // closing bracket, stays as it is, and an empty one stays empty.
    void puntoFinalDelError_data()
    {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("mostrado");
        QTest::newRow("letra") << "Cannot open file x" << "Cannot open file x.";
        QTest::newRow("punto") << "Fin." << "Fin.";
        QTest::newRow("parentesis") << "Denegado (using password: YES)" << "Denegado (using password: YES)";
        QTest::newRow("cifra") << "Error 1045" << "Error 1045.";
        QTest::newRow("vacio") << "" << "";
    }
    void puntoFinalDelError()
    {
        QFETCH(QString, mensaje);
        QFETCH(QString, mostrado);
        QCOMPARE(Mensajes::conPunto(mensaje), mostrado);
    }

    // Messages built from a step read as sentences, in the error box and in panel 0,
    // whose tip holds what the panel cuts.
    void frases_data()
    {
        QTest::addColumn<QString>("mensaje");
        QTest::addColumn<QString>("frase");
        QTest::newRow("paso") << "al iniciar el cifrado: el servidor no ofrece TLS"
                              << "Al iniciar el cifrado: el servidor no ofrece TLS.";
        QTest::newRow("acento") << "ñ no es válida" << "Ñ no es válida.";
        QTest::newRow("ya es frase") << "Conexión perdida." << "Conexión perdida.";
        QTest::newRow("cifra delante") << "1045: acceso denegado" << "1045: acceso denegado.";
        QTest::newRow("vacío") << "" << "";
    }
    void frases()
    {
        QFETCH(QString, mensaje);
        QFETCH(QString, frase);
        // The rule is checked on its own first; then the same text goes through the error box and
        // panel 0, which must both apply it. It raises the first letter, ñ included, leaves a
        // leading digit alone, and ends the text as conPunto() does.
        QCOMPARE(Mensajes::frase(mensaje), frase);

        Programa p;
        QString caja;
        // Armed first, because the error box is modal and holds mostrarError() until it is closed.
        Ayudas::alAbrirseModal([&](QWidget *m) { caja = leerYCerrar(m).texto; });
        Mensajes::mostrarError(mensaje);
        QCOMPARE(caja, frase);
        // The 300 x's make the text wider than the 350 that panel 0 can have, so it has to be cut
        // on screen.
        const QString largo = mensaje + QStringLiteral(" ") + QString(300, u'x');
        emit md->aviso(largo);
        auto *panel0 = p.ventana->findChild<QLabel *>(QStringLiteral("panel0"));
        // panel(0) must return the whole sentence and not the cut one; the tip has to match it so
        // that the user can read the rest.
        QCOMPARE(p.ventana->panel(0), Mensajes::frase(largo));
        QVERIFY(panel0);
        QCOMPARE(panel0->toolTip(), Mensajes::frase(largo));
    }
};

TARVENIX_TEST_MAIN(PruebaVentanaPrincipal)
#include "tst_ventana_principal.moc"
