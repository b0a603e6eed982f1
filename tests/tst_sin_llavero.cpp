// Without any credential store the password is not remembered, and the connect still happens.
#include "comun/Dialogo.h"
#include "platform/db/mysql/MySqlConnection.h"

// Runs one login with the remember box ticked, then checks the live connection before the settings
// file.
class PruebaSinLlavero : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase() { prepararAplicacion(*qApp); }

    void contrasenaNoRecordadaPeroConecta()
    {
        QFile::remove(rutaFicheroIni());
        Programa p;
        Recolector errores;
        QPointer<TformIncioSesion> d = abrirInicioSesion();
        elegirMySQL(d);
        d->ui->opRecordar->setChecked(true);
        QTest::mouseClick(d->ui->bAceptar, Qt::LeftButton);
        // The dialog is destroyed once the login succeeds, so the null QPointer marks the moment
        // from which the results can be read.
        QTRY_VERIFY(!d);
        QVERIFY(md->bdNativoMySQL->connected());
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Contraseña"), QStringLiteral("?")), QString());
        // The raw bytes are searched as well, since a plain password under another section or key
        // would escape the keyed read above.
        QVERIFY(!Ayudas::leerBytes(rutaFicheroIni()).contains(Ayudas::servicio("TARVENIX_MYSQL_PASSWORD").toUtf8()));
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QString()),
                 Ayudas::servicio("TARVENIX_MYSQL_USER"));
        QCOMPARE(errores.textos, QStringList{QStringLiteral("NOE1/INIT - OCI not properly istalled on this machine.")});
    }
};

QTEST_MAIN(PruebaSinLlavero)
#include "tst_sin_llavero.moc"
