// The settings file: Windows profile-file rules, byte for byte.
#include "comun/Ayudas.h"

#include "platform/Error.h"
#include "platform/ProfileFile.h"
#include "settings/UnidadProcedimientos.h"

#include <QTemporaryDir>

class PruebaPerfil : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString ruta(const QString &nombre) const { return m_dir.filePath(nombre); }

private slots:
    void init()
    {
        QFile::remove(rutaFicheroIni());
    }

    void rutaDelFichero_data()
    {
        QTest::addColumn<QString>("ejecutable");
        QTest::addColumn<QString>("ini");
        QTest::newRow("windows") << "C:\\Herramientas\\adminbd.exe" << "C:\\Herramientas\\adminbd.INI";
        QTest::newRow("sin extension") << "/opt/tarvenix/tarvenix" << "/opt/tarvenix/tarvenix.INI";
        QTest::newRow("punto en carpeta") << "/opt/mi.app/tarvenix" << "/opt/mi.app/tarvenix.INI";
        QTest::newRow("punto en carpeta windows") << "C:\\a.b\\prog" << "C:\\a.b\\prog.INI";
        QTest::newRow("dos puntos") << "/x/prog.bin.exe" << "/x/prog.bin.INI";
        QTest::newRow("unidad") << "C:prog" << "C:prog.INI";
    }
    void rutaDelFichero()
    {
        QFETCH(QString, ejecutable);
        QFETCH(QString, ini);
        QCOMPARE(ProfileFile::pathFor(ejecutable), ini);
    }

    void lectura_data()
    {
        QTest::addColumn<QByteArray>("fichero");
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<QString>("clave");
        QTest::addColumn<QString>("esperado"); // "<def>" is the default

        const QByteArray base = "[Conexi\xF3n]\r\nUsuario=ana\r\n  Servidor  =  srv1  \r\n"
                                "Comillas=\"  con blancos \"\r\nSimples='x'\r\nMezcla=\"x'\r\n"
                                "Sola=\"\r\nsin igual\r\n[Script]\r\nFichero=C:\\a.sql\r\n";
        QTest::newRow("valor") << base << "Conexión" << "Usuario" << "ana";
        QTest::newRow("mayusculas") << base << "CONEXIÓN" << "usuario" << "ana";
        QTest::newRow("blancos") << base << "Conexión" << "Servidor" << "srv1";
        QTest::newRow("comillas dobles") << base << "Conexión" << "Comillas" << "  con blancos ";
        QTest::newRow("comillas simples") << base << "Conexión" << "Simples" << "x";
        QTest::newRow("comillas distintas") << base << "Conexión" << "Mezcla" << "\"x'";
        QTest::newRow("una comilla") << base << "Conexión" << "Sola" << "\"";
        QTest::newRow("linea sin igual") << base << "Conexión" << "sin igual" << "<def>";
        QTest::newRow("clave en otra seccion") << base << "Script" << "Usuario" << "<def>";
        QTest::newRow("otra seccion") << base << "Script" << "Fichero" << "C:\\a.sql";
        QTest::newRow("seccion ausente") << base << "Nada" << "Usuario" << "<def>";
        QTest::newRow("sin fichero") << QByteArray() << "Conexión" << "Usuario" << "<def>";
        QTest::newRow("claves duplicadas") << QByteArray("[A]\r\nk=1\r\nk=2\r\n") << "A" << "k" << "1";
        QTest::newRow("secciones duplicadas") << QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n") << "A" << "j" << "<def>";
        QTest::newRow("solo LF") << QByteArray("[A]\nk=lf\n") << "A" << "k" << "lf";
        QTest::newRow("solo CR") << QByteArray("[A]\rk=cr\r") << "A" << "k" << "cr";
        QTest::newRow("utf8") << QByteArray("[Conexi\xC3\xB3n]\r\nk=\xE6\x97\xA5\r\n") << "Conexión" << "k" << "日";
        QTest::newRow("basura binaria") << QByteArray("\x00\xFF[\x01]=\r\n\x80\x81=\x82\r\n[A]\r\nk=v\r\n", 24) << "A" << "k" << "v";
        QTest::newRow("2047 caracteres") << QByteArray("[A]\r\nk=" + QByteArray(3000, 'z') + "\r\n") << "A" << "k"
                                         << QString(2047, u'z');
        QTest::newRow("valor vacio") << QByteArray("[A]\r\nk=\r\n") << "A" << "k" << "";
    }
    void lectura()
    {
        QFETCH(QByteArray, fichero);
        QFETCH(QString, seccion);
        QFETCH(QString, clave);
        QFETCH(QString, esperado);
        if (!fichero.isNull())
            Ayudas::escribirBytes(rutaFicheroIni(), fichero);
        QCOMPARE(leerIniCadena(seccion, clave, QStringLiteral("<def>")), esperado);
    }

    void booleanos_data()
    {
        QTest::addColumn<QString>("valor");
        QTest::addColumn<bool>("porDefecto");
        QTest::addColumn<bool>("esperado");
        QTest::newRow("1") << "1" << false << true;
        QTest::newRow("0") << "0" << true << false;
        QTest::newRow("2") << "2" << false << true;
        QTest::newRow("-1") << "-1" << false << true;
        QTest::newRow("0x10") << "0x10" << false << true;
        QTest::newRow("0X0") << "0X0" << true << false;
        QTest::newRow("$1F") << "$1F" << false << true;
        QTest::newRow("True") << "True" << false << false;
        QTest::newRow("yes") << "yes" << true << true;
        QTest::newRow("vacio") << "" << true << true;
        QTest::newRow("0x sin cifras") << "0x" << true << true;
        QTest::newRow("desbordado") << "99999999999" << false << false;
        QTest::newRow("con signo") << "+5" << false << true;
    }
    void booleanos()
    {
        QFETCH(QString, valor);
        QFETCH(bool, porDefecto);
        QFETCH(bool, esperado);
        Ayudas::escribirBytes(rutaFicheroIni(), "[Script]\r\nVisualizar=" + valor.toLatin1() + "\r\n");
        QCOMPARE(leerIniBool(QStringLiteral("Script"), QStringLiteral("Visualizar"), porDefecto), esperado);
    }

    // What the Windows program writes, byte for byte.
    void escrituraComoWindows()
    {
        escribirIniBool(QStringLiteral("Conexión"), QStringLiteral("Recordar usuario"), true);
        escribirIniBool(QStringLiteral("Conexión"), QStringLiteral("Tipo de conexión - Oracle"), false);
        escribirIniCadena(QStringLiteral("Script"), QStringLiteral("Fichero"), QStringLiteral("C:\\datos\\año.sql"));
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QStringLiteral("José"));
        escribirIniBool(QStringLiteral("conexión"), QStringLiteral("recordar USUARIO"), false);
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()),
                 QByteArray("[Conexi\xF3n]\r\nRecordar usuario=0\r\nTipo de conexi\xF3n - Oracle=0\r\nUsuario=Jos\xE9\r\n"
                            "[Script]\r\nFichero=C:\\datos\\a\xF1o.sql\r\n"));
    }

    void escrituraConservaElResto()
    {
        const QByteArray antes = "; comentario\r\n[Conexi\xF3n]\r\nUsuario = ana \r\nPuerto=3306\r\n\r\n"
                                 "[Script]\r\nSeparador=;\r\n";
        Ayudas::escribirBytes(rutaFicheroIni(), antes);
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("usuario"), QStringLiteral("luis"));
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("BD"), QStringLiteral("ventas"));
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()),
                 QByteArray("; comentario\r\n[Conexi\xF3n]\r\nUsuario=luis\r\nPuerto=3306\r\nBD=ventas\r\n\r\n"
                            "[Script]\r\nSeparador=;\r\n"));
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QString()), QStringLiteral("luis"));
    }

    void valorFueraDeWindows1252()
    {
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("Servidor"), QStringLiteral("日本-srv"));
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QStringLiteral("Íñigo"));
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Servidor"), QString()), QStringLiteral("日本-srv"));
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QString()), QStringLiteral("Íñigo"));
        QVERIFY(Ayudas::leerBytes(rutaFicheroIni()).startsWith("[Conexi\xF3n]\r\n"));
    }

    void escrituraImposible()
    {
        QVERIFY(QDir().mkpath(rutaFicheroIni()));
        try {
            escribirIniBool(QStringLiteral("Script"), QStringLiteral("Visualizar"), true);
            QFAIL("la escritura debía fallar");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + rutaFicheroIni());
        }
        QVERIFY(QDir(rutaFicheroIni()).removeRecursively());
        // A read where the file cannot be read gives the default.
        QCOMPARE(leerIniCadena(QStringLiteral("Script"), QStringLiteral("Fichero"), QStringLiteral("d")), QStringLiteral("d"));
    }
};

QTEST_GUILESS_MAIN(PruebaPerfil)
#include "tst_perfil.moc"
