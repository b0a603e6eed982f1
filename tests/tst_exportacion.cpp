// "Exportar resultado…": the whole result to CSV or an Excel workbook, read back with
// standard tools (Python's csv module; the workbook unzipped and its sheet read).
#include "comun/Ayudas.h"
#include "comun/DiscoLleno.h"
#include "comun/Entorno.h"

#include "platform/db/QueryModel.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"

#include <QAction>
#include <QDirIterator>
#include <QCheckBox>
#include <QFileDialog>
#include "query/Exportacion.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QTemporaryDir>

namespace {

// The tests hand these texts to selectNameFilter() and compare them with selectedNameFilter(), so
// each must equal the dialog's own filter text to the letter. They also serve as keys by which the
// tests choose a file name and the format they expect back.
const QString kComa = QStringLiteral("CSV separado por comas (*.csv)");
const QString kPuntoYComa = QStringLiteral("CSV separado por punto y coma (*.csv)");
const QString kExcel = QStringLiteral("Libro de Excel (*.xlsx)");

// Clears conexionActual first, so that no setting of an earlier test carries over, then connects.
// The text returned is the error; the tests take an empty one as connected.
QString conectar()
{
    conexionActual = {};
    conexionActual.usuario = Ayudas::servicio("TARVENIX_MYSQL_USER");
    return conectarMySqlDePruebas();
}

// Presses F9 and returns once the result's columns show, while its rows may still arrive.
bool mostrarColumnas(const QString &sql)
{
    formMenuPrincipal->txtSQL()->setText(sql);
    formMenuPrincipal->accion(QStringLiteral("actEjecutarSQL"))->trigger();
    // Waits for columns, not rows. A caller that needs every row in before it goes on must follow
    // with esperarLibre(), as excel() and discoLleno() do.
    return QTest::qWaitFor([] { return formMenuPrincipal->grid()->model()->columnCount() > 0; }, 20000);
}

// Answers the export dialog with a path and a format, yes to replacing a file that is
// there, and collects the other boxes shown after.
QStringList exportar(const QString &ruta, const QString &filtro, bool esperar = true, bool bom = false)
{
    // Set before the action is triggered below, since the handler has to be waiting when the
    // dialog shows. It keeps its own copies of the path, filter and flag. A QVERIFY that fails in
    // here leaves only the handler, not the test function, though the test is still marked as
    // failed.
    Ayudas::alAbrirseModal([ruta, filtro, bom](QWidget *modal) {
        auto *dialogo = qobject_cast<QFileDialog *>(modal);
        QVERIFY(dialogo);
        dialogo->selectNameFilter(filtro);
        // QFileDialog emits this when a user picks a filter; selecting one from code needs the
        // signal sent by hand, so that whatever listens to it reacts as it would to a click.
        emit dialogo->filterSelected(filtro);
        // setChecked() works on a disabled box too, which lets opcionesRecordadas() ask for the
        // mark together with the Excel filter.
        dialogo->findChild<QCheckBox *>(QStringLiteral("opBom"))->setChecked(bom);
        // "fileNameEdit" is the name box inside Qt's own widget dialog; a native platform dialog
        // has no such child.
        dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(ruta);
        // accept() is protected in QFileDialog but public in QDialog. The cast only opens access:
        // the call is virtual, so QFileDialog's version still runs.
        static_cast<QDialog *>(dialogo)->accept();
    });
    // Holds the texts and the timer that fills them. The timer is declared last and so destroyed
    // first, which means no tick can reach a list that is gone. Boxes shown after exportar()
    // returns are not collected here; a test that does not wait needs its own Recolector.
    struct Cajas
    {
        QStringList textos;
        QTimer temporizador;
    } cajas;
    // Each tick looks at the active modal widget. A message box that says "ya existe" gets Yes and
    // is not recorded; any other message box is closed and its text kept, so an empty list means
    // the export raised no complaint.
    QObject::connect(&cajas.temporizador, &QTimer::timeout, [&cajas] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box)
            return;
        if (box->text().contains(QStringLiteral("ya existe")))
            box->button(QMessageBox::Yes)->click();
        else
            cajas.textos << leerYCerrar(box).texto;
    });
    // Started before the trigger, because a modal box runs its own event loop inside that call and
    // the ticks have to arrive there to close it.
    cajas.temporizador.start(15);
    formMenuPrincipal->accion(QStringLiteral("actExportar"))->trigger();
    if (esperar) {
        // Ends on the success text in the panel or on the first recorded box, whichever comes
        // first. A text left by an earlier export in the same window satisfies it at once, so a
        // second export there needs a wait of its own. A time-out returns a message in place of
        // the boxes, which makes the caller's comparison fail with a readable reason.
        if (!QTest::qWaitFor([&] {
                return formMenuPrincipal->panel(1).startsWith(QLatin1String("Exportados")) || !cajas.textos.isEmpty();
            }, 60000))
            return {QStringLiteral("la exportación no terminó")};
    }
    return cajas.textos;
}

// Runs the Python script on the file and parses the JSON it prints: one array for each row, with
// the titles first. The word in forma tells the script how to read the file. If there is no
// output, or it is not a JSON array, the result is empty, which the size checks in the tests
// catch.
QJsonArray leer(const QString &ruta, const QString &forma)
{
    const auto salida = Ayudas::salidaDe(QStringLiteral("python3"), {QFINDTESTDATA("leer_exportacion.py"), ruta, forma});
    return salida ? QJsonDocument::fromJson(*salida).array() : QJsonArray();
}

// An index past the end gives an empty list rather than a crash. toString() yields text only for
// JSON strings, so the script has to deliver numbers as text as well, such as "n:12.5" for a
// numeric cell.
QStringList fila(const QJsonArray &filas, int i)
{
    QStringList valores;
    for (const QJsonValue &v : filas.at(i).toArray())
        valores << v.toString();
    return valores;
}

// Nothing but the exported file itself is left in the folder.
QStringList ficheros(const QString &carpeta)
{
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot would
    // show up and fail the comparison.
    return QDir(carpeta).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

// The tests share one table, filled once, and one temporary folder, m_dir. Those that compare a
// folder's whole listing use a subfolder of their own, because a file from another test would
// break the comparison.
class PruebaExportacion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase()
    {
        auto directa = sesionDirecta();
        // Each row brings its own difficulty: line breaks inside a text, quotes with both
        // separators and a tab, NULLs between values and at the end, characters beyond Latin-1,
        // and a text of 10 MiB (10 × 1024 × 1024 = 10485760), which needs LONGTEXT. The amount
        // 1234567890.12 uses all twelve digits of DECIMAL(12,2). Changing a row means changing
        // what csv() and excel() expect.
        sql(*directa, QStringLiteral(
                          "DROP TABLE IF EXISTS exportar;"
                          "CREATE TABLE exportar (id INT, texto LONGTEXT, importe DECIMAL(12,2), fecha DATE, momento DATETIME);"
                          "INSERT INTO exportar VALUES"
                          " (1, 'línea 1\\nlínea 2\\r\\nfin', 12.5, '2024-02-29', '2024-02-29 13:45:10'),"
                          " (2, 'comillas \"dobles\", comas, punto y coma; y\\ttab', -3.25, NULL, NULL),"
                          " (3, NULL, NULL, '1999-12-31', '2000-01-01 00:00:00'),"
                          " (4, 'ñandú 日本 € ''simple''', 0, '2024-01-01', NULL),"
                          " (5, REPEAT('x', 10485760), 1234567890.12, NULL, NULL)"));
    }
    // Qt Test calls this before each test function and each of its data rows. Removing a file that
    // is not there does no harm.
    void init() { QFile::remove(TformMenuPrincipal::rutaUltimaSQL()); }

    void csv_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("forma");
        QTest::addColumn<bool>("bom");
        QTest::newRow("comas") << kComa << "coma" << false;
        QTest::newRow("punto y coma con BOM") << kPuntoYComa << "puntoycoma-bom" << true;
    }
    void csv()
    {
        QFETCH(QString, filtro);
        QFETCH(QString, forma);
        QFETCH(bool, bom);
        Programa p;
        QCOMPARE(conectar(), QString());
        QVERIFY(mostrarColumnas(QStringLiteral("SELECT id, texto, importe, fecha, momento FROM exportar ORDER BY id")));
        const QString carpeta = m_dir.filePath(forma);
        QVERIFY(QDir().mkpath(carpeta));
        // The name has no extension; the listing below expects the export to have added ".csv".
        const QString ruta = carpeta + QStringLiteral("/resultado");
        QCOMPARE(exportar(ruta, filtro, true, bom), QStringList());
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Exportados 5 registros"));
        QCOMPARE(ficheros(carpeta), QStringList{QStringLiteral("resultado.csv")});
        const QJsonArray filas = leer(ruta + QStringLiteral(".csv"), forma);
        // Five rows and the line of titles.
        QCOMPARE(filas.size(), 6);
        QCOMPARE(fila(filas, 0), (QStringList{"id", "texto", "importe", "fecha", "momento"}));
        // The amount went in as 12.5 and comes out as 12.50, with the two decimals of its column.
        // Both kinds of line break must survive unchanged inside the field.
        QCOMPARE(fila(filas, 1), (QStringList{"1", "línea 1\nlínea 2\r\nfin", "12.50", "2024-02-29", "2024-02-29 13:45:10"}));
        // NULL is written as an empty field, so in the CSV it looks the same as an empty text.
        QCOMPARE(fila(filas, 2), (QStringList{"2", "comillas \"dobles\", comas, punto y coma; y\ttab", "-3.25", "", ""}));
        QCOMPARE(fila(filas, 3), (QStringList{"3", "", "", "1999-12-31", "2000-01-01 00:00:00"}));
        QCOMPARE(fila(filas, 4), (QStringList{"4", "ñandú 日本 € 'simple'", "0.00", "2024-01-01", ""}));
        // CSV keeps the long text whole, while excel() expects the same value cut to 32767
        // characters.
        QCOMPARE(fila(filas, 5), (QStringList{"5", QString(10485760, u'x'), "1234567890.12", "", ""}));
    }

    // A character that needs quotes found wherever it stands in a field: before, on and
    // after each eight-byte boundary, with both separators; quotes doubled, the other
    // separator left as it is.
    void csvCaracterEnCadaPosicion_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("forma");
        QTest::newRow("comas") << kComa << "coma";
        QTest::newRow("punto y coma") << kPuntoYComa << "puntoycoma";
    }
    void csvCaracterEnCadaPosicion()
    {
        QFETCH(QString, filtro);
        QFETCH(QString, forma);
        Programa p;
        QCOMPARE(conectar(), QString());
        const QStringList especiales{QStringLiteral(","), QStringLiteral(";"), QStringLiteral("\""), QStringLiteral("\n"),
                                     QStringLiteral("\r")};
        QStringList partes;
        // One SELECT for each special character, over MariaDB's sequence table. The first column
        // numbers the rows c * 100 + seq, so the characters take 0–17, 100–117 and so on up to
        // 400–417, and ORDER BY 1 restores an order that UNION ALL does not promise. Every text is
        // 18 characters long: for the comma with seq = 3 it is three a, the comma and fourteen b.
        // Writing the character as CHAR(44) avoids quoting it in the SQL.
        for (int c = 0; c < especiales.size(); ++c)
            partes << QStringLiteral("SELECT %1 * 100 + seq, CONCAT(REPEAT('a', seq), %2, REPEAT('b', 17 - seq)) FROM seq_0_to_17")
                          .arg(c)
                          .arg(QStringLiteral("CHAR(%1)").arg(especiales[c].at(0).unicode()));
        // Twenty quotes and nothing else: doubled and enclosed they take 20 × 2 + 2 = 42
        // characters in the file. The number 900 sorts this row last.
        partes << QStringLiteral("SELECT 900, REPEAT('\"', 20)");
        QVERIFY(mostrarColumnas(partes.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(" ORDER BY 1")));
        const QString ruta = m_dir.filePath(QStringLiteral("posiciones-") + forma);
        QCOMPARE(exportar(ruta, filtro), QStringList());
        const QJsonArray filas = leer(ruta + QStringLiteral(".csv"), forma);
        // Titles, 5 × 18 rows and the row of quotes: 92.
        QCOMPARE(filas.size(), 1 + especiales.size() * 18 + 1);
        // Starts after the titles and advances with k, so after both loops it stands at 91, the
        // row of quotes.
        int i = 1;
        for (int c = 0; c < especiales.size(); ++c) {
            for (int k = 0; k <= 17; ++k, ++i)
                QCOMPARE(fila(filas, i).value(1), QString(k, u'a') + especiales[c] + QString(17 - k, u'b'));
        }
        QCOMPARE(fila(filas, i).value(1), QString(20, u'"'));
    }

    // The first time the dialog offers ";" (the decimal separator is a comma here) and the
    // byte-order mark; then what was chosen last.
    void opcionesRecordadas()
    {
        // Has to come before Programa, so that the program starts with no remembered options.
        QFile::remove(rutaFicheroIni());
        Programa p;
        QCOMPARE(conectar(), QString());
        QVERIFY(mostrarColumnas(QStringLiteral("SELECT id FROM exportar ORDER BY id")));
        // Opens the export dialog, notes what it offers and rejects it, so nothing is exported.
        // The handler writes to locals by reference and they are returned right after the trigger,
        // which relies on trigger() not returning until the dialog has closed.
        const auto ofrecido = [] {
            QString filtro;
            bool bom = false;
            bool bomActivo = false;
            Ayudas::alAbrirseModal([&](QWidget *modal) {
                auto *dialogo = qobject_cast<QFileDialog *>(modal);
                if (!dialogo) {
                    // Should some other window open instead, its class and text take the filter's
                    // place, so the failed comparison shows what appeared.
                    filtro = modal->metaObject()->className() + (QStringLiteral(": ") + leerYCerrar(modal).texto);
                    return;
                }
                filtro = dialogo->selectedNameFilter();
                auto *opcion = dialogo->findChild<QCheckBox *>(QStringLiteral("opBom"));
                bom = opcion && opcion->isChecked();
                bomActivo = opcion && opcion->isEnabled();
                dialogo->reject();
            });
            formMenuPrincipal->accion(QStringLiteral("actExportar"))->trigger();
            return std::tuple{filtro, bom, bomActivo};
        };
        QCOMPARE(ofrecido(), std::tuple(kPuntoYComa, true, true));
        const QString carpeta = m_dir.filePath(QStringLiteral("recordadas"));
        QVERIFY(QDir().mkpath(carpeta));
        QCOMPARE(exportar(carpeta + QStringLiteral("/a.csv"), kComa, true, false), QStringList());
        QCOMPARE(ofrecido(), std::tuple(kComa, false, true));
        QCOMPARE(exportar(carpeta + QStringLiteral("/b.xlsx"), kExcel, true, true), QStringList());
        // The panel said "Exportados" already: the workbook is awaited by its file.
        QTRY_VERIFY(QFile::exists(carpeta + QStringLiteral("/b.xlsx")));
        QTest::qWait(200);
        // The mark chosen with the workbook is still remembered as checked, but the box is
        // disabled because the option does not apply to the Excel format.
        QCOMPARE(ofrecido(), std::tuple(kExcel, true, false));
    }

    // Numbers and dates are typed cells; text is text, cut at what an Excel cell holds.
    void excel()
    {
        Programa p;
        QCOMPARE(conectar(), QString());
        QVERIFY(mostrarColumnas(QStringLiteral("SELECT id, texto, importe, fecha, momento FROM exportar ORDER BY id")));
        // The widths come from the rows in when the export starts: all of them, here.
        QVERIFY(esperarLibre());
        const QString carpeta = m_dir.filePath(QStringLiteral("excel"));
        QVERIFY(QDir().mkpath(carpeta));
        const QString ruta = carpeta + QStringLiteral("/libro.xlsx");
        QCOMPARE(exportar(ruta, kExcel), QStringList());
        QCOMPARE(ficheros(carpeta), QStringList{QStringLiteral("libro.xlsx")});
        const QJsonArray filas = leer(ruta, QStringLiteral("xlsx"));
        QCOMPARE(filas.size(), 6);
        QCOMPARE(fila(filas, 0), (QStringList{"id", "texto", "importe", "fecha", "momento"}));
        // Each column as wide as its title, its dates' whole format and its longest value
        // (a long text stops at 60), plus a margin of two; Excel rounds to its pixels.
        const QJsonArray anchos = leer(ruta, QStringLiteral("xlsx-anchos"));
        // 60 is the cap for the long text, 13 the length of 1234567890.12, 10 that of 2024-02-29
        // and 19 that of 2024-02-29 13:45:10. Each measured width may exceed its figure by less
        // than one.
        const double esperados[] = {3 + 2, 60 + 2, 13 + 2, 10 + 2, 19 + 2};
        QCOMPARE(anchos.size(), 5);
        for (int c = 0; c < 5; ++c)
            QVERIFY2(anchos[c].toDouble() >= esperados[c] && anchos[c].toDouble() < esperados[c] + 1,
                     qPrintable(QStringLiteral("%1: %2").arg(c).arg(anchos[c].toDouble())));
        // 2024-02-29 is day 45351 counted from 1899-12-30; 13:45:10 a fraction of it.
        const QStringList primera = fila(filas, 1);
        // The prefix "n:" marks a numeric cell. The amount reads 12.5 and not 12.50, since the
        // cell holds a number and not its decimals as text.
        QCOMPARE(primera.mid(0, 4), (QStringList{"n:1", "línea 1\nlínea 2\r\nfin", "n:12.5", "n:45351"}));
        QVERIFY(primera[4].startsWith(QLatin1String("n:")));
        // 13:45:10 is 49510 seconds, about 0.57303 of a day. The tolerance of 1e-6 days is under a
        // tenth of a second and allows for floating-point rounding.
        QVERIFY(qAbs(primera[4].mid(2).toDouble() - (45351 + (13 * 3600 + 45 * 60 + 10) / 86400.0)) < 1e-6);
        // NULLs at the end of a row leave no cells, so only three values come back; in the next
        // row the NULLs stand before a date and read as empty texts.
        QCOMPARE(fila(filas, 2), (QStringList{"n:2", "comillas \"dobles\", comas, punto y coma; y\ttab", "n:-3.25"}));
        QCOMPARE(fila(filas, 3).mid(0, 4), (QStringList{"n:3", "", "", "n:36525"}));
        QCOMPARE(fila(filas, 4).mid(0, 3), (QStringList{"n:4", "ñandú 日本 € 'simple'", "n:0"}));
        // 32767 characters is the most an Excel cell holds; the other 10452993 of the text are
        // dropped.
        QCOMPARE(fila(filas, 5), (QStringList{"n:5", QString(32767, u'x'), "n:1234567890.12"}));
    }

    // A result still arriving is exported whole; a cancelled export leaves nothing.
    void resultadoQueLlegaYCancelar()
    {
        Programa p;
        QCOMPARE(conectar(), QString());
        QVERIFY(mostrarColumnas(QStringLiteral("SELECT seq, CONCAT('fila ', seq) AS t FROM seq_1_to_1000000")));
        const QString carpeta = m_dir.filePath(QStringLiteral("entera"));
        QVERIFY(QDir().mkpath(carpeta));
        QCOMPARE(exportar(carpeta + QStringLiteral("/todo.csv"), kComa), QStringList());
        // The panel groups the digits with points, as Spanish does.
        QCOMPARE(p.ventana->panel(1), QStringLiteral("Exportados 1.000.000 registros"));
        QFile fichero(carpeta + QStringLiteral("/todo.csv"));
        QVERIFY(fichero.open(QIODevice::ReadOnly));
        qint64 lineas = 0;
        QByteArray ultima;
        while (!fichero.atEnd()) {
            ultima = fichero.readLine();
            ++lineas;
        }
        // A million rows and the titles. Counting lines works here because no value contains a
        // line break.
        QCOMPARE(lineas, qint64(1000001));
        // readLine() keeps the line ending, so this also checks that rows end in CR LF and that
        // plain values get no quotes.
        QCOMPARE(ultima, QByteArray("1000000,fila 1000000\r\n"));
        QVERIFY(esperarLibre());

        const QString otra = m_dir.filePath(QStringLiteral("cancelada"));
        QVERIFY(QDir().mkpath(otra));
        for (const QString &filtro : {kComa, kExcel}) {
            // A million rows times ten, so that the export is still under way when it is
            // cancelled.
            QVERIFY(mostrarColumnas(QStringLiteral("SELECT a.seq, b.seq FROM seq_1_to_1000000 a, seq_1_to_10 b")));
            QCOMPARE(exportar(otra + QStringLiteral("/parte"), filtro, false), QStringList());
            // While it writes, another export waits; Cancelar stops it (and the reading).
            QAction *exportarOtra = p.ventana->accion(QStringLiteral("actExportar"));
            QVERIFY(!exportarOtra->isEnabled());
            p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
            // The export action is enabled again once the export has ended, and esperarLibre()
            // then waits for the statement. Only after both is the folder listed; earlier, a file
            // still being removed could show.
            QVERIFY(QTest::qWaitFor([&] { return exportarOtra->isEnabled(); }, 20000));
            QVERIFY(esperarLibre());
            QCOMPARE(ficheros(otra), QStringList());
        }
    }

    // A statement that fails, or is cancelled, before its last row fails the export too:
    // the file it would replace stays as it was and nothing is left beside it.
    void laSentenciaFallaOSeCancela_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<bool>("cancelar");
        QTest::newRow("csv, falla") << kComa << false;
        QTest::newRow("xlsx, falla") << kExcel << false;
        QTest::newRow("csv, cancelada") << kComa << true;
    }
    // The overflow comes from adding to 18446744073709551615, the largest unsigned BIGINT, at row
    // 150000. The SLEEP holds the query for 0.3 s at every 50000th row, six times in all when it
    // runs to the end, so the export starts while rows are still due and the failure or the cancel
    // catches it halfway.
    void laSentenciaFallaOSeCancela()
    {
        QFETCH(QString, filtro);
        QFETCH(bool, cancelar);
        Programa p;
        QCOMPARE(conectar(), QString());
        // The error comes once many rows have arrived: a value out of range at one row.
        QVERIFY(mostrarColumnas(QStringLiteral("SELECT seq, IF(seq = 150000, 18446744073709551615 + seq, seq) AS v, "
                                        "SLEEP(IF(seq % 50000 = 0, 0.3, 0)) AS s FROM seq_1_to_300000")));
        const QString carpeta = m_dir.filePath(QStringLiteral("fallo-%1-%2").arg(filtro == kExcel).arg(cancelar));
        QVERIFY(QDir().mkpath(carpeta));
        const QString ruta = carpeta + (filtro == kExcel ? QStringLiteral("/viejo.xlsx") : QStringLiteral("/viejo.csv"));
        Ayudas::escribirBytes(ruta, "lo que había");
        // exportar() is called without waiting and its own collector ends with it, so the box with
        // the server's error, which comes later, is gathered here.
        Recolector cajas;
        exportar(ruta, filtro, false);
        if (cancelar)
            p.ventana->accion(QStringLiteral("actCancelar"))->trigger();
        QVERIFY(QTest::qWaitFor([&] { return p.ventana->accion(QStringLiteral("actExportar"))->isEnabled(); }, 30000));
        QVERIFY(esperarLibre());
        if (cancelar) {
            // The statement is stopped with it; either says so last.
            QVERIFY2(p.ventana->panel(1) == QStringLiteral("Exportación cancelada")
                         || p.ventana->panel(1).startsWith(QLatin1String("Cancelado")),
                     qPrintable(p.ventana->panel(1)));
        } else {
            // The box may come after the window is free again, hence the retry. The server's
            // reason is looked for in the last box, as others may precede it.
            QTRY_VERIFY(cajas.textos.size() >= 1);
            QVERIFY2(cajas.textos.last().contains(QLatin1String("out of range")), qPrintable(cajas.textos.join(u'|')));
            QVERIFY(!p.ventana->panel(1).startsWith(QLatin1String("Exportados")));
        }
        QCOMPARE(Ayudas::leerBytes(ruta), QByteArray("lo que había"));
        QCOMPARE(ficheros(carpeta), QStringList{QFileInfo(ruta).fileName()});
    }

    // The name's extension decides the format; the filter only a name without one.
    void formatoSegunElNombre_data()
    {
        QTest::addColumn<QString>("nombre");
        QTest::addColumn<QString>("filtro");
        QTest::addColumn<QString>("forma");
        QTest::newRow("xlsx con filtro CSV") << "notas.xlsx" << kComa << "xlsx";
        QTest::newRow("csv con filtro Excel") << "notas.csv" << kExcel << "coma";
        QTest::newRow("csv con punto y coma") << "notas.csv" << kPuntoYComa << "puntoycoma";
        QTest::newRow("sin extensión, Excel") << "notas" << kExcel << "xlsx";
    }
    void formatoSegunElNombre()
    {
        QFETCH(QString, nombre);
        QFETCH(QString, filtro);
        QFETCH(QString, forma);
        // Checks the rule directly first, then through the dialog and the written file. With
        // "notas.csv", the semicolon filter keeps its separator, but the Excel filter gives way to
        // the extension and the file is written with commas.
        QCOMPARE(Exportacion::formatoPara(nombre, filtro == kExcel         ? Exportacion::Formato::Xlsx
                                                  : filtro == kPuntoYComa ? Exportacion::Formato::CsvPuntoYComa
                                                                          : Exportacion::Formato::CsvComa),
                 forma == QLatin1String("xlsx")         ? Exportacion::Formato::Xlsx
                 : forma == QLatin1String("puntoycoma") ? Exportacion::Formato::CsvPuntoYComa
                                                        : Exportacion::Formato::CsvComa);
        Programa p;
        QCOMPARE(conectar(), QString());
        QVERIFY(mostrarColumnas(QStringLiteral("SELECT 1 AS uno, 'dos' AS dos")));
        // Two rows use the name "notas.csv", so the folder's name comes from name and filter
        // together.
        const QString carpeta = m_dir.filePath(QStringLiteral("formato-") + QString::number(qHash(nombre + filtro)));
        QVERIFY(QDir().mkpath(carpeta));
        QCOMPARE(exportar(carpeta + u'/' + nombre, filtro), QStringList());
        // The name is taken from the folder, because the export may have added the extension:
        // "notas" with the Excel filter has to be read as a workbook.
        const QString escrito = carpeta + u'/' + ficheros(carpeta).value(0);
        QCOMPARE(fila(leer(escrito, forma), 1).value(1), QStringLiteral("dos"));
        // What the user exports gets the user's normal mode.
        QCOMPARE(QFileInfo(escrito).permissions() & (QFile::ReadGroup | QFile::ReadOther),
                 QFile::ReadGroup | QFile::ReadOther);
    }

    // On a full disk an export fails with the system's reason and the old file stays.
    void discoLleno_data()
    {
        QTest::addColumn<QString>("filtro");
        QTest::newRow("csv") << kComa;
        QTest::newRow("xlsx") << kExcel;
    }
    void discoLleno()
    {
        QFETCH(QString, filtro);
        DiscoLleno disco;
        // Without the small disk mounted there is nothing to fill, so the test is skipped with the
        // reason instead of failing.
        if (!disco.montado())
            QSKIP(qPrintable(disco.motivo()));
        Programa p;
        QCOMPARE(conectar(), QString());
        QVERIFY(mostrarColumnas(QStringLiteral("SELECT seq, REPEAT('d', 100) FROM seq_1_to_50000")));
        QVERIFY(esperarLibre());
        const QString ruta = disco.ruta(filtro == kExcel ? QStringLiteral("lleno.xlsx") : QStringLiteral("lleno.csv"));
        // The old file is written before llenar(), while there is still room for it.
        // esperarLibre() above has already let the query finish, so only the export meets the full
        // disk.
        Ayudas::escribirBytes(ruta, "lo que había");
        disco.llenar();
        const QStringList cajas = exportar(ruta, filtro);
        QCOMPARE(cajas.size(), 1);
        QVERIFY2(cajas[0].startsWith(QStringLiteral("Unable to write to %1").arg(ruta)), qPrintable(cajas[0]));
        QVERIFY(!p.ventana->panel(1).startsWith(QLatin1String("Exportados")));
        QCOMPARE(Ayudas::leerBytes(ruta), QByteArray("lo que había"));
        // Comes before the listing, which expects to find the old file alone.
        disco.vaciar();
        QCOMPARE(QDir(disco.ruta(QString())).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(ruta).fileName()});
    }

    void carpetaSinPermiso()
    {
        Programa p;
        QCOMPARE(conectar(), QString());
        QVERIFY(mostrarColumnas(QStringLiteral("SELECT 1 AS uno")));
        for (const QString &filtro : {kComa, kExcel}) {
            // Linux lets nobody create files in /proc, not even root, so the failure does not
            // depend on which user runs the tests.
            const QString ruta = filtro == kExcel ? QStringLiteral("/proc/tarvenix.xlsx") : QStringLiteral("/proc/tarvenix.csv");
            QCOMPARE(exportar(ruta, filtro), QStringList{QStringLiteral("Cannot create file %1.").arg(ruta)});
            QVERIFY(!QFileInfo::exists(ruta));
        }
    }
};

TARVENIX_TEST_MAIN(PruebaExportacion)
#include "tst_exportacion.moc"
