// The editor's text is never lost: the recovery store across runs and instances, a
// damaged or newer file, a full disk; opening a file over typed text, then undoing it.
#include "comun/Ayudas.h"
#include "comun/DiscoLleno.h"
#include "comun/Dialogo.h"
#include "comun/Entorno.h"

#include "app/Recuperacion.h"
#include "app/UnidadTextosRecuperados.h"
#include "ui_UnidadTextosRecuperados.h"
#include "platform/RecoveryStore.h"
#include "platform/editor/SqlEditor.h"

#include <QAction>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QListWidget>
#include <QLockFile>
#include <QPushButton>
#include <QUuid>

#include <sys/stat.h>

namespace {

RecoveryStore::Texts textos(const QByteArray &editor, const QByteArray &ultima = {})
{
    RecoveryStore::Texts t;
    t.editor = editor;
    t.last = ultima;
    t.line = 1;
    t.index = 2;
    return t;
}

// The copy an instance killed with kill -9 leaves: its file, and its lock file naming a
// process that is gone. Older copies are written with older times.
QString copiaDeInstanciaMuerta(const QString &carpeta, const QByteArray &editor, int minutosAtras)
{
    QDir().mkpath(carpeta);
    const QString ruta = QDir(carpeta).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)
                                                + QStringLiteral(".recuperacion"));
    Ayudas::escribirBytes(ruta, RecoveryStore::encode(textos(editor)));
    QFile fichero(ruta);
    fichero.open(QIODevice::ReadWrite);
    fichero.setFileTime(QDateTime::currentDateTime().addSecs(-60 * minutosAtras), QFileDevice::FileModificationTime);
    fichero.close();
    // A lock file as this process writes it, with the number of no running process:
    // process numbers stay below pid_max. (Starting and ending a process to get one
    // would fork, which the thread sanitizer's runtime does not survive here.)
    QByteArray cerrojo;
    {
        QLockFile propio(ruta + QStringLiteral(".lock"));
        propio.lock();
        cerrojo = Ayudas::leerBytes(ruta + QStringLiteral(".lock"));
    }
    const QByteArray ninguno = Ayudas::leerBytes(QStringLiteral("/proc/sys/kernel/pid_max")).trimmed();
    cerrojo.replace(0, cerrojo.indexOf('\n'), ninguno);
    Ayudas::escribirBytes(ruta + QStringLiteral(".lock"), cerrojo);
    return ruta;
}

} // namespace

class PruebaRecuperacion : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }

    // What one run saved, the next takes over, with the caret; its file is the user's alone.
    void unaEjecucionLeDevuelveSuTextoALaSiguiente()
    {
        const QString carpeta = m_dir.filePath(QStringLiteral("una"));
        const QByteArray texto("SELECT 'a\xC3\xB1o'\r\n\r\nUPDATE t\nSET x = '\xC2\xA0'\r");
        QString ruta;
        {
            RecoveryStore primera(carpeta);
            QVERIFY(!primera.recover(nullptr));
            primera.save(textos(texto, "SELECT 1"));
            primera.flush();
            ruta = primera.path();
            struct stat datos{};
            QCOMPARE(stat(QFile::encodeName(ruta).constData(), &datos), 0);
            QCOMPARE(int(datos.st_mode & 0777), 0600);
        }
        RecoveryStore segunda(carpeta);
        QString problema;
        const auto devuelto = segunda.recover(&problema);
        QVERIFY(devuelto);
        QCOMPARE(problema, QString());
        QCOMPARE(devuelto->editor, texto);
        QCOMPARE(devuelto->last, QByteArray("SELECT 1"));
        QCOMPARE(devuelto->line, 1);
        QCOMPARE(devuelto->index, 2);
        QCOMPARE(segunda.path(), ruta);
    }

    // Two instances at once never write each other's file; the one that ends first is
    // what the next start gets, while the other still runs.
    void dosInstanciasNoSePisan()
    {
        const QString carpeta = m_dir.filePath(QStringLiteral("dos"));
        RecoveryStore primera(carpeta);
        primera.recover(nullptr);
        primera.save(textos("de la primera"));
        primera.flush();
        {
            RecoveryStore segunda(carpeta);
            QVERIFY(!segunda.recover(nullptr));
            QVERIFY(segunda.path() != primera.path());
            segunda.save(textos("de la segunda"));
            segunda.flush();
        }
        RecoveryStore tercera(carpeta);
        const auto devuelto = tercera.recover(nullptr);
        QVERIFY(devuelto);
        QCOMPARE(devuelto->editor, QByteArray("de la segunda"));
        QCOMPARE(RecoveryStore::decode(Ayudas::leerBytes(primera.path()))->editor, QByteArray("de la primera"));
    }

    // A file cut short, changed by hand or written by a newer version is set aside, not
    // lost, and the start goes on with what it says.
    void ficheroIlegibleSeAparta_data()
    {
        QTest::addColumn<QByteArray>("contenido");
        QTest::addColumn<QString>("aviso");
        const QByteArray bueno = RecoveryStore::encode(textos("SELECT 1"));
        QTest::newRow("cortado") << bueno.left(bueno.size() / 2) << "dañado";
        QByteArray cambiado = bueno;
        cambiado.replace("SELECT 1", "SELECT 2");
        QTest::newRow("cambiado") << cambiado << "dañado";
        QByteArray nuevo = bueno;
        nuevo.replace("recuperaci\xC3\xB3n 1", "recuperaci\xC3\xB3n 7");
        QTest::newRow("versión más reciente") << nuevo << "versión más reciente";
        QTest::newRow("vacío") << QByteArray() << "dañado";
    }
    void ficheroIlegibleSeAparta()
    {
        QFETCH(QByteArray, contenido);
        QFETCH(QString, aviso);
        QTemporaryDir carpeta;
        const QString ruta = carpeta.filePath(QStringLiteral("viejo.recuperacion"));
        Ayudas::escribirBytes(ruta, contenido);
        RecoveryStore almacen(carpeta.path());
        QString problema;
        QVERIFY(!almacen.recover(&problema));
        QVERIFY2(problema.contains(aviso), qPrintable(problema));
        QVERIFY(!QFileInfo::exists(ruta));
        const QStringList apartados = QDir(carpeta.path()).entryList({QStringLiteral("viejo.recuperacion.apartado-*")});
        QCOMPARE(apartados.size(), 1);
        QCOMPARE(Ayudas::leerBytes(carpeta.filePath(apartados[0])), contenido);
        QVERIFY(almacen.path() != ruta);
    }

    // On a full disk the last copy written stays whole and the failure is said once.
    void discoLlenoConservaLaUltimaCopia()
    {
        DiscoLleno disco("size=1m");
        if (!disco.montado())
            QSKIP(qPrintable(disco.motivo()));
        RecoveryStore almacen(disco.ruta(QStringLiteral("recuperacion")));
        almacen.recover(nullptr);
        almacen.save(textos("lo que había"));
        almacen.flush();
        const QByteArray antes = Ayudas::leerBytes(almacen.path());
        disco.llenar();
        QSignalSpy fallos(&almacen, &RecoveryStore::writeFailed);
        for (int i = 0; i < 3; ++i) {
            almacen.save(textos(QByteArray(400 * 1024, char('a' + i))));
            almacen.flush();
        }
        QTRY_COMPARE(fallos.size(), 1);
        QVERIFY2(fallos[0][0].toString().contains(QString::fromLocal8Bit(std::strerror(ENOSPC))),
                 qPrintable(fallos[0][0].toString()));
        QCOMPARE(Ayudas::leerBytes(almacen.path()), antes);
    }

    // The copy cannot be written (a full disk): panel 0 says so until it can, whatever
    // else is told there; closing asks first, and "Cancelar" or a save that does not
    // happen keeps the window open; saved elsewhere, it closes.
    void discoLlenoAvisaHastaQueHayaCopia()
    {
        Programa p;
        QVERIFY(QDir().mkpath(TformMenuPrincipal::carpetaRecuperacion()));
        auto disco = std::make_unique<DiscoLleno>(TformMenuPrincipal::carpetaRecuperacion(), "size=1m");
        QVERIFY2(disco->montado(), qPrintable(disco->motivo()));
        disco->llenar();
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 'sin_copia'"));
        const QString sinEspacio = QString::fromLocal8Bit(std::strerror(ENOSPC));
        QTRY_VERIFY_WITH_TIMEOUT(p.ventana->panel(0).startsWith(QStringLiteral("No se pudo guardar la copia del texto del editor: ")),
                                 Recuperacion::kEsperaMs + 3000);
        QVERIFY2(p.ventana->panel(0).contains(sinEspacio), qPrintable(p.ventana->panel(0)));
        const QString aviso = p.ventana->panel(0);
        p.ventana->ponerPanel(0, QStringLiteral("otra cosa"));
        QCOMPARE(p.ventana->panel(0), aviso);

        // Cancelar, then a save dialog closed without saving: the window stays.
        for (const bool conDialogo : {false, true}) {
            QString pregunta;
            Ayudas::mientrasHayaModales([&](QWidget *m) {
                if (auto *box = qobject_cast<QMessageBox *>(m)) {
                    pregunta = box->text();
                    for (QAbstractButton *b : box->buttons()) {
                        if (b->text() == (conDialogo ? QStringLiteral("Guardar como…") : QStringLiteral("Cancelar")))
                            b->click();
                    }
                    return !conDialogo;
                }
                if (auto *dialogo = qobject_cast<QFileDialog *>(m))
                    dialogo->reject();
                return true;
            });
            QVERIFY(!p.ventana->close());
            QVERIFY2(pregunta.startsWith(QStringLiteral("El texto del editor no está en ninguna copia: ")), qPrintable(pregunta));
        }

        // Room again: the next copy is written and the panel is free.
        disco->vaciar();
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 'con_copia'"));
        QTRY_VERIFY_WITH_TIMEOUT(p.ventana->panel(0).isEmpty(), Recuperacion::kEsperaMs + 3000);
        p.ventana->ponerPanel(0, QStringLiteral("otra cosa"));
        QCOMPARE(p.ventana->panel(0), QStringLiteral("otra cosa"));

        // Full again: saved elsewhere, the window closes.
        disco->llenar();
        p.ventana->txtSQL()->setText(QStringLiteral("SELECT 'a_otro_sitio'"));
        QTRY_VERIFY_WITH_TIMEOUT(!p.ventana->panel(0).startsWith(QStringLiteral("otra")), Recuperacion::kEsperaMs + 3000);
        const QString destino = m_dir.filePath(QStringLiteral("salvado.sql"));
        Ayudas::mientrasHayaModales([&](QWidget *m) {
            if (auto *box = qobject_cast<QMessageBox *>(m)) {
                for (QAbstractButton *b : box->buttons()) {
                    if (b->text() == QStringLiteral("Guardar como…"))
                        b->click();
                }
                return false;
            }
            if (auto *dialogo = qobject_cast<QFileDialog *>(m)) {
                dialogo->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(destino);
                static_cast<QDialog *>(dialogo)->accept();
            }
            return true;
        });
        QVERIFY(p.ventana->close());
        QCOMPARE(Ayudas::leerBytes(destino), QByteArray("SELECT 'a_otro_sitio'"));
        disco.reset();
    }

    // Three instances killed: the next start takes over the newest copy and offers the
    // other two; one is added to the editor, after its text, the other discarded, and
    // the next start finds both texts in the editor and nothing left on offer.
    void copiasDeOtrasInstanciasSeOfrecen()
    {
        const QString carpeta = TformMenuPrincipal::carpetaRecuperacion();
        QDir(carpeta).removeRecursively();
        copiaDeInstanciaMuerta(carpeta, "SELECT 'la más nueva'", 1);
        const QString media = copiaDeInstanciaMuerta(carpeta, "SELECT 'la de en medio'\r\nFROM t", 5);
        const QString vieja = copiaDeInstanciaMuerta(carpeta, "SELECT 'la más vieja'", 9);
        copiaDeInstanciaMuerta(carpeta, "", 12); // nothing of the user's: not offered, removed
        {
            Programa p(true);
            SqlEditor *editor = p.ventana->txtSQL();
            QCOMPARE(editor->bytes(), QByteArrayView("SELECT 'la más nueva'"));
            QAction *ofrecidos = p.ventana->accion(QStringLiteral("actTextosRecuperados"));
            QVERIFY(ofrecidos->isEnabled());
            QCOMPARE(ofrecidos->text(), QStringLiteral("Textos &recuperados (2)…"));
            QCOMPARE(p.ventana->panel(0), QStringLiteral("Otras sesiones dejaron 2 textos sin abrir: SQL ▸ Textos recuperados"));

            ofrecidos->trigger();
            auto *lista = p.ventana->findChild<TformTextosRecuperados *>();
            QVERIFY(lista);
            QCOMPARE(lista->ui->lista->count(), 2);
            QVERIFY(lista->ui->lista->item(0)->text().contains(QStringLiteral("SELECT 'la de en medio'")));
            QCOMPARE(lista->ui->vista->toPlainText(), QStringLiteral("SELECT 'la de en medio'\nFROM t"));
            QTest::mouseClick(lista->ui->bAnadir, Qt::LeftButton);
            QCOMPARE(editor->bytes(), QByteArrayView("SELECT 'la más nueva'\r\n\r\nSELECT 'la de en medio'\r\nFROM t"));
            int linea = 0, columna = 0;
            editor->getCursorPosition(&linea, &columna);
            QCOMPARE(linea, 2);
            QVERIFY(!QFileInfo::exists(media));
            QCOMPARE(ofrecidos->text(), QStringLiteral("Textos &recuperados (1)…"));

            // Discarding asks first; Cancelar keeps it.
            const auto responder = [](const QString &boton) {
                Ayudas::alAbrirseModal([boton](QWidget *w) {
                    for (QAbstractButton *b : qobject_cast<QMessageBox *>(w)->buttons())
                        if (b->text() == boton)
                            b->click();
                });
            };
            responder(QStringLiteral("Cancelar"));
            QTest::mouseClick(lista->ui->bDescartar, Qt::LeftButton);
            QVERIFY(QFileInfo::exists(vieja));
            responder(QStringLiteral("Descartar"));
            QTest::mouseClick(lista->ui->bDescartar, Qt::LeftButton);
            QVERIFY(!QFileInfo::exists(vieja));
            QCOMPARE(lista->ui->lista->count(), 0);
            QVERIFY(!ofrecidos->isEnabled());
            p.ventana->close();
        }
        Programa p(true);
        QCOMPARE(p.ventana->txtSQL()->bytes(), QByteArrayView("SELECT 'la más nueva'\r\n\r\nSELECT 'la de en medio'\r\nFROM t"));
        QVERIFY(!p.ventana->accion(QStringLiteral("actTextosRecuperados"))->isEnabled());
        QCOMPARE(QDir(carpeta).entryList({QStringLiteral("*.recuperacion")}).size(), 1);
    }

    // An offered copy another instance takes over in the meantime is not added twice.
    void copiaTomadaPorOtraInstancia()
    {
        const QString carpeta = m_dir.filePath(QStringLiteral("tomada"));
        copiaDeInstanciaMuerta(carpeta, "SELECT 'de una'", 1);
        const QString otra = copiaDeInstanciaMuerta(carpeta, "SELECT 'de otra'", 5);
        RecoveryStore esta(carpeta);
        QCOMPARE(esta.recover(nullptr)->editor, QByteArray("SELECT 'de una'"));
        const QList<RecoveryStore::Orphan> ofrecidas = esta.orphans();
        QCOMPARE(ofrecidas.size(), 1);
        QCOMPARE(ofrecidas[0].path, otra);
        RecoveryStore segunda(carpeta);
        QCOMPARE(segunda.recover(nullptr)->editor, QByteArray("SELECT 'de otra'"));
        QVERIFY(!esta.claim(otra));
        QVERIFY(esta.orphans().isEmpty());
    }

    // The window gives back at start what the editor held when the program last ended.
    void laVentanaDevuelveElTextoAlArrancar()
    {
        QFile::remove(TformMenuPrincipal::rutaUltimaSQL());
        {
            Programa p;
            p.ventana->txtSQL()->setText(QStringLiteral("SELECT 'guardado'\r\nFROM t"));
            p.ventana->txtSQL()->setCursorPosition(1, 3);
            // The copy is made a moment after the change, without closing anything.
            QTest::qWait(Recuperacion::kEsperaMs + 500);
        }
        Programa p(true);
        QCOMPARE(p.ventana->txtSQL()->bytes(), QByteArrayView("SELECT 'guardado'\r\nFROM t"));
        int linea = 0, columna = 0;
        p.ventana->txtSQL()->getCursorPosition(&linea, &columna);
        QCOMPARE(linea, 1);
        QCOMPARE(columna, 3);
        // Restoring is not an edit to undo.
        QVERIFY(!p.ventana->txtSQL()->isUndoAvailable());
    }

    // After a restart the editor shows the text as it was left: the same first line and
    // the same sideways scroll, so a short line is seen from its start.
    void vuelveComoSeDejo_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<int>("linea");
        QTest::addColumn<int>("columna");
        QTest::addColumn<int>("primera");
        QTest::addColumn<int>("desplazamiento");
        QTest::newRow("línea corta, cursor al final") << QStringLiteral("SELECT COUNT(*) FROM pedidos") << 0 << 28 << 0 << 0;
        QString largo;
        for (int i = 0; i < 200; ++i)
            largo += QStringLiteral("SELECT %1, '%2' FROM t\n").arg(i).arg(QString(i == 150 ? 400 : 5, u'x'));
        QTest::newRow("abajo y de lado") << largo << 150 << 300 << 120 << 1200;
    }
    void vuelveComoSeDejo()
    {
        QFETCH(QString, texto);
        QFETCH(int, linea);
        QFETCH(int, columna);
        QFETCH(int, primera);
        QFETCH(int, desplazamiento);
        {
            Programa p;
            // The first start opens the login over the window: it is cancelled.
            cancelarInicioSesion();
            p.ventana->show();
            QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
            SqlEditor *editor = p.ventana->txtSQL();
            editor->setText(texto);
            editor->placeView(linea, columna, primera, desplazamiento);
            int l, c, f, x;
            editor->readView(&l, &c, &f, &x);
            QCOMPARE(f, primera);
            QCOMPARE(x, desplazamiento);
            QTest::qWait(Recuperacion::kEsperaMs + 500);
        }
        Programa p(true);
        cancelarInicioSesion();
        p.ventana->show();
        QVERIFY(QTest::qWaitForWindowExposed(p.ventana.get()));
        QTest::qWait(300);
        int l, c, f, x;
        p.ventana->txtSQL()->readView(&l, &c, &f, &x);
        QCOMPARE(l, linea);
        QCOMPARE(c, columna);
        QCOMPARE(f, primera);
        QCOMPARE(x, desplazamiento);
    }

    // Opening a file over typed text: Ctrl+Z brings the text back.
    void abrirSobreTextoEscritoSeDeshace()
    {
        const QString ruta = m_dir.filePath(QStringLiteral("pequeno.sql"));
        Ayudas::escribirBytes(ruta, "SELECT 'del fichero'");
        Programa p;
        SqlEditor *editor = p.ventana->txtSQL();
        editor->setFocus();
        QTest::keyClicks(editor, "SELECT 'escrito'");
        Ayudas::responderDialogoFichero(ruta);
        p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
        QTRY_COMPARE(editor->bytes(), QByteArrayView("SELECT 'del fichero'"));
        QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(editor->bytes(), QByteArrayView("SELECT 'escrito'"));
    }

    // A large file fills a new document: the text it replaced comes back with "Deshacer
    // apertura", also after the program has ended in between.
    void deshacerAperturaDeUnFicheroGrande()
    {
        const QString ruta = m_dir.filePath(QStringLiteral("grande.sql"));
        Ayudas::escribirBytes(ruta, QByteArray(3 * 1024 * 1024, 'g'));
        {
            Programa p;
            SqlEditor *editor = p.ventana->txtSQL();
            editor->setText(QStringLiteral("SELECT 'mi texto'"));
            QAction *deshacer = p.ventana->accion(QStringLiteral("actDeshacerApertura"));
            QVERIFY(!deshacer->isEnabled());
            Ayudas::responderDialogoFichero(ruta);
            p.ventana->accion(QStringLiteral("actAbrirSQL"))->trigger();
            QTRY_VERIFY_WITH_TIMEOUT(!editor->isReadOnly(), 30000);
            QCOMPARE(editor->bytes().size(), 3 * 1024 * 1024);
            QVERIFY(deshacer->isEnabled());
            p.ventana->close();
        }
        Programa p(true);
        QCOMPARE(p.ventana->txtSQL()->bytes().size(), 3 * 1024 * 1024);
        QAction *deshacer = p.ventana->accion(QStringLiteral("actDeshacerApertura"));
        QVERIFY(deshacer->isEnabled());
        deshacer->trigger();
        QCOMPARE(p.ventana->txtSQL()->bytes(), QByteArrayView("SELECT 'mi texto'"));
        QVERIFY(!deshacer->isEnabled());
    }
};

DISCO_LLENO_MAIN(PruebaRecuperacion)
#include "tst_recuperacion.moc"
