// The settings file: Windows profile-file rules, byte for byte.
#include "comun/Ayudas.h"

#include "platform/Error.h"
#include "platform/ProfileFile.h"
#include "settings/UnidadProcedimientos.h"

#include <QTemporaryDir>

#include <climits>

// Checks settings storage from both ends: some tests lay down raw bytes and read them through
// leerIniCadena or leerIniBool, others write through escribirIniCadena or escribirIniBool and
// compare the bytes on disk. They share one file, the one rutaFicheroIni() names, so init()
// deletes it before every test and every data row. Qt Test pairs a slot ending in _data with the
// slot of the same name and runs that slot once per row. The tests of pathFor and textoAEntero
// work on strings alone and need no file.
class PruebaPerfil : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString ruta(const QString &nombre) const { return m_dir.filePath(nombre); }

private slots:
    // A missing file makes remove() return false, which is ignored, so a first run starts like a
    // later one. It does not take away a directory, which is why escrituraImposible clears up
    // after itself.
    void init()
    {
        QFile::remove(rutaFicheroIni());
    }

    // The extension runs from the last dot of the last path component, and both slashes and the
    // drive colon end a component. So "prog.bin.exe" loses just ".exe", while in
    // "/opt/mi.app/tarvenix" the dot belongs to the folder and ".INI" is appended.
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

        // The lone byte F3 is "ó" in Windows-1252 and is not valid UTF-8 before "n", which settles
        // how the whole file is decoded. A hex escape swallows every hex digit after it, so a new
        // row must not put a letter from a to f right behind one.
        const QByteArray base = "[Conexi\xF3n]\r\nUsuario=ana\r\n  Servidor  =  srv1  \r\n"
                                "Comillas=\"  con blancos \"\r\nSimples='x'\r\nMezcla=\"x'\r\n"
                                "Sola=\"\r\nsin igual\r\n[Script]\r\nFichero=C:\\a.sql\r\n";
        QTest::newRow("valor") << base << "Conexión" << "Usuario" << "ana";
        // Section and key match without regard to case, accented letters included: "Ó" finds "ó".
        QTest::newRow("mayusculas") << base << "CONEXIÓN" << "usuario" << "ana";
        QTest::newRow("blancos") << base << "Conexión" << "Servidor" << "srv1";
        // Blanks around the value go first and then one matching pair of quotes, so blanks inside
        // the quotes survive.
        QTest::newRow("comillas dobles") << base << "Conexión" << "Comillas" << "  con blancos ";
        QTest::newRow("comillas simples") << base << "Conexión" << "Simples" << "x";
        QTest::newRow("comillas distintas") << base << "Conexión" << "Mezcla" << "\"x'";
        // A single quote character is no pair: it cannot both open and close, so it stays.
        QTest::newRow("una comilla") << base << "Conexión" << "Sola" << "\"";
        QTest::newRow("linea sin igual") << base << "Conexión" << "sin igual" << "<def>";
        QTest::newRow("clave en otra seccion") << base << "Script" << "Usuario" << "<def>";
        QTest::newRow("otra seccion") << base << "Script" << "Fichero" << "C:\\a.sql";
        QTest::newRow("seccion ausente") << base << "Nada" << "Usuario" << "<def>";
        // A null QByteArray tells lectura() to write no file at all; an empty but non-null one
        // would create an empty file.
        QTest::newRow("sin fichero") << QByteArray() << "Conexión" << "Usuario" << "<def>";
        QTest::newRow("claves duplicadas") << QByteArray("[A]\r\nk=1\r\nk=2\r\n") << "A" << "k" << "1";
        // "[a]" is the same section as "[A]", and the search stops at the first one. "j" stands in
        // the second, so the default comes back.
        QTest::newRow("secciones duplicadas") << QByteArray("[A]\r\nk=1\r\n[a]\r\nk=2\r\nj=3\r\n") << "A" << "j" << "<def>";
        QTest::newRow("solo LF") << QByteArray("[A]\nk=lf\n") << "A" << "k" << "lf";
        QTest::newRow("solo CR") << QByteArray("[A]\rk=cr\r") << "A" << "k" << "cr";
        QTest::newRow("utf8") << QByteArray("[Conexi\xC3\xB3n]\r\nk=\xE6\x97\xA5\r\n") << "Conexión" << "k" << "日";
        // The explicit length of 24 is needed because the data starts with a NUL byte: without it
        // the constructor would stop there and give an empty array. The count is 8 + 6 bytes for
        // the two junk lines and 5 + 5 for "[A]" and "k=v" with their line ends. Update it with
        // the literal.
        QTest::newRow("basura binaria") << QByteArray("\x00\xFF[\x01]=\r\n\x80\x81=\x82\r\n[A]\r\nk=v\r\n", 24) << "A" << "k" << "v";
        // A value that is too long is cut to its first 2047 characters; it does not fall back to
        // the default.
        QTest::newRow("2047 caracteres") << QByteArray("[A]\r\nk=" + QByteArray(3000, 'z') + "\r\n") << "A" << "k"
                                         << QString(2047, u'z');
        // A key that is present with nothing after "=" yields an empty string, not the default.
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

    // An integer other than 0 is true, 0 is false, and text that is no integer gives the default.
    // Rows that parse carry the opposite default, so a reader that simply returned the default
    // would fail them.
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
        // Words are not booleans: this row and "yes" get back whatever default they pass, here
        // false.
        QTest::newRow("True") << "True" << false << false;
        QTest::newRow("yes") << "yes" << true << true;
        QTest::newRow("vacio") << "" << true << true;
        QTest::newRow("0x sin cifras") << "0x" << true << true;
        // The number does not fit in 32 bits, so it counts as no integer. Were it accepted as
        // nonzero, the result would be true.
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

    // The Windows profile format, byte for byte: CRLF, Windows-1252, sections in order.
    void escrituraComoWindows()
    {
        escribirIniBool(QStringLiteral("Conexión"), QStringLiteral("Recordar usuario"), true);
        escribirIniBool(QStringLiteral("Conexión"), QStringLiteral("Tipo de conexión - Oracle"), false);
        // The new section goes after the existing one. The next call still adds "Usuario" to the
        // end of the first section, ahead of "[Script]".
        escribirIniCadena(QStringLiteral("Script"), QStringLiteral("Fichero"), QStringLiteral("C:\\datos\\año.sql"));
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QStringLiteral("José"));
        // The other spelling finds the existing section and key. The value changes from 1 to 0,
        // while the names on disk keep the case they were first written with.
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
        // The line is rewritten as key=value: the file's own "Usuario" stays, but the blanks
        // around "=" and after the old value are gone.
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("usuario"), QStringLiteral("luis"));
        // A new key goes after the last line of its section that has text, so the blank line
        // before "[Script]" still separates the two.
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("BD"), QStringLiteral("ventas"));
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()),
                 QByteArray("; comentario\r\n[Conexi\xF3n]\r\nUsuario=luis\r\nPuerto=3306\r\nBD=ventas\r\n\r\n"
                            "[Script]\r\nSeparador=;\r\n"));
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QString()), QStringLiteral("luis"));
    }

    // One encoding per file: Windows-1252, or UTF-8 with a byte-order mark when a value
    // needs more; the file goes back to Windows-1252 once no value does.
    void valorFueraDeWindows1252()
    {
        // The Japanese characters have no Windows-1252 code, so the whole file turns to UTF-8,
        // header included. The next save must keep it so, although "Íñigo" alone would fit in
        // Windows-1252.
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("Servidor"), QStringLiteral("日本-srv"));
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QStringLiteral("Íñigo"));
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Servidor"), QString()), QStringLiteral("日本-srv"));
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QString()), QStringLiteral("Íñigo"));
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()),
                 QByteArray("\xEF\xBB\xBF[Conexi\xC3\xB3n]\r\nServidor=\xE6\x97\xA5\xE6\x9C\xAC-srv\r\nUsuario=\xC3\x8D\xC3\xB1igo\r\n"));
        // This replaces the one value that needed UTF-8. The mark disappears and the untouched
        // lines are encoded again: "Í" goes from C3 8D to CD, "ñ" from C3 B1 to F1.
        escribirIniCadena(QStringLiteral("Conexión"), QStringLiteral("Servidor"), QStringLiteral("srv"));
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()), QByteArray("[Conexi\xF3n]\r\nServidor=srv\r\nUsuario=\xCD\xF1igo\r\n"));
    }

    // Values that look like UTF-8 once written in Windows-1252 come back as they were,
    // however often another key is saved, and so does a header.
    void idaYVueltaDeValores_data()
    {
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<QString>("valor");
        // In Windows-1252 these two characters are the bytes C3 A9, which in UTF-8 spell "é". A
        // reader going by the bytes alone would return the wrong text.
        QTest::newRow("A tilde y copyright") << "Script" << "Ã©";
        // The same trap in a section name: "Ã€" is C3 80, the UTF-8 form of "À", and a wrong guess
        // would lose the section.
        QTest::newRow("cabecera que parece UTF-8") << "Ã€xito" << "sí";
        QTest::newRow("euro y comillas") << "Conexión" << "€ “x” ‰";
        // Windows-1252 assigns no character to 81 and 8D, so they are built by code and must come
        // back as the same two code points.
        QTest::newRow("bytes sin asignar") << "Script" << QString(QChar(0x81)) + QChar(0x8D);
        QTest::newRow("fuera de Windows-1252") << "Script" << "Ω и 日";
        QTest::newRow("comillas y blancos") << "Script" << "'a'";
    }
    void idaYVueltaDeValores()
    {
        QFETCH(QString, seccion);
        QFETCH(QString, valor);
        escribirIniCadena(seccion, QStringLiteral("Valor"), valor);
        // Read before the other saves, so that the second read shows whether rewriting the file,
        // once through another section and once through this one, altered the value.
        const QString leido = leerIniCadena(seccion, QStringLiteral("Valor"), QStringLiteral("<def>"));
        escribirIniCadena(QStringLiteral("Otra"), QStringLiteral("k"), QStringLiteral("1"));
        escribirIniCadena(seccion, QStringLiteral("Mas"), QStringLiteral("2"));
        QCOMPARE(leerIniCadena(seccion, QStringLiteral("Valor"), QStringLiteral("<def>")), leido);
        // The quoted row is the exception to a faithful round trip, because reading strips a
        // matching pair of quotes.
        QCOMPARE(leido, valor == QLatin1String("'a'") ? QStringLiteral("a") : valor);
    }

    // A file edited by hand in a UTF-8 editor reads as UTF-8; the program's own
    // Windows-1252 files as Windows-1252.
    void codificacionDelFichero_data()
    {
        QTest::addColumn<QByteArray>("fichero");
        QTest::addColumn<QString>("esperado");
        QTest::newRow("windows") << QByteArray("[Conexi\xF3n]\r\nUsuario=Jos\xE9\r\n") << "José";
        QTest::newRow("utf8 sin marca") << QByteArray("[Conexi\xC3\xB3n]\r\nUsuario=Jos\xC3\xA9\r\n") << "José";
        QTest::newRow("utf8 con marca") << QByteArray("\xEF\xBB\xBF[Conexi\xC3\xB3n]\r\nUsuario=Jos\xC3\xA9\r\n") << "José";
        // The value alone would be valid UTF-8, but the F3 in the header is not. The choice holds
        // for the whole file, so C3 A9 is read as two characters.
        QTest::newRow("mezcla es windows") << QByteArray("[Conexi\xF3n]\r\nUsuario=Jos\xC3\xA9\r\n") << "JosÃ©";
        // Long runs of plain letters before the accent, as a whole line of them.
        QTest::newRow("utf8 tras letras sin acento")
            << QByteArray("[Conexi\xC3\xB3n]\r\nUsuario=ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3\xA9\r\n") << "ABCDEFGHIJKLMNOPQRSTUVWXYZé";
        QTest::newRow("windows tras letras sin acento")
            << QByteArray("[Conexi\xF3n]\r\nUsuario=ABCDEFGHIJKLMNOPQRSTUVWXYZ\xC3\xA9\xE9\r\n") << "ABCDEFGHIJKLMNOPQRSTUVWXYZÃ©é";
    }
    void codificacionDelFichero()
    {
        QFETCH(QByteArray, fichero);
        QFETCH(QString, esperado);
        Ayudas::escribirBytes(rutaFicheroIni(), fichero);
        QCOMPARE(leerIniCadena(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QString()), esperado);
    }

    // A line break would make lines of its own, and other keys with them: it is refused.
    void saltoDeLineaEnUnValor()
    {
        escribirIniCadena(QStringLiteral("S"), QStringLiteral("b"), QStringLiteral("1"));
        const QByteArray antes = Ayudas::leerBytes(rutaFicheroIni());
        // The reader takes CRLF, LF and CR alike as line ends, so a writer that let one of them
        // through would create a second "b" line.
        for (const QString &valor : {QStringLiteral("x\r\nb=2"), QStringLiteral("x\nb=2"), QStringLiteral("x\rb=2")}) {
            try {
                escribirIniCadena(QStringLiteral("S"), QStringLiteral("a"), valor);
                QFAIL("la escritura debía rechazarse");
            } catch (const Error &e) {
                QVERIFY2(e.message().contains(QStringLiteral("salto de línea")), qPrintable(e.message()));
            }
        }
        // Equal bytes show that the refusal comes before the file is touched, not halfway through
        // a write.
        QCOMPARE(Ayudas::leerBytes(rutaFicheroIni()), antes);
        QCOMPARE(leerIniCadena(QStringLiteral("S"), QStringLiteral("b"), QString()), QStringLiteral("1"));
    }

    // A header ends at its line's last "]"; a line with "[" and no "]" is no header.
    void cabeceras_data()
    {
        QTest::addColumn<QByteArray>("fichero");
        QTest::addColumn<QString>("seccion");
        QTest::addColumn<QString>("esperado");
        // The name runs to the last bracket, so it contains one itself: "a]b".
        QTest::newRow("corchete dentro") << QByteArray("[a]b]\r\nk=1\r\n") << "a]b" << "1";
        // "[B" opens nothing, so "k" still belongs to "[A]". The next row asks the same bytes for
        // section "B" and gets the default.
        QTest::newRow("sin cierre no es cabecera") << QByteArray("[A]\r\n[B\r\nk=2\r\n") << "A" << "2";
        QTest::newRow("sin cierre no abre seccion") << QByteArray("[A]\r\n[B\r\nk=2\r\n") << "B" << "<def>";
        QTest::newRow("texto tras el cierre") << QByteArray("[A] resto\r\nk=3\r\n") << "A" << "3";
    }
    void cabeceras()
    {
        QFETCH(QByteArray, fichero);
        QFETCH(QString, seccion);
        QFETCH(QString, esperado);
        Ayudas::escribirBytes(rutaFicheroIni(), fichero);
        QCOMPARE(leerIniCadena(seccion, QStringLiteral("k"), QStringLiteral("<def>")), esperado);
    }

    // Decimal must fit a signed 32-bit integer, while "$" hex may fill all 32 bits and is read as
    // a bit pattern. A minus may stand before "$" but not before "0x", and prefixes do not
    // combine.
    void enteros_data()
    {
        QTest::addColumn<QString>("texto");
        QTest::addColumn<qint64>("esperado"); // 99 is "not an integer"
        QTest::newRow("negativo minimo hex") << "-$80000000" << qint64(INT_MIN);
        // All 32 bits set is -1 as a signed integer. One more digit, as in "$100000000", needs 33
        // bits and is rejected.
        QTest::newRow("hex maximo") << "$FFFFFFFF" << qint64(-1);
        QTest::newRow("menos 0x no es prefijo") << "-0x10" << qint64(99);
        QTest::newRow("dolar y 0x") << "$0x10" << qint64(99);
        QTest::newRow("0x dos veces") << "0x0x10" << qint64(99);
        QTest::newRow("blanco dentro") << "1 2" << qint64(99);
        QTest::newRow("signo tras dolar") << "$-1" << qint64(99);
        QTest::newRow("minimo decimal") << "-2147483648" << qint64(INT_MIN);
        // One above INT_MAX: decimal does not wrap to negative as hex does.
        QTest::newRow("fuera de rango") << "2147483648" << qint64(99);
        QTest::newRow("hex demasiado largo") << "$100000000" << qint64(99);
    }
    void enteros()
    {
        QFETCH(QString, texto);
        QFETCH(qint64, esperado);
        const auto valor = textoAEntero(texto);
        // An empty result is turned into 99 so that one column can hold both outcomes. No row may
        // therefore use a text whose real value is 99.
        QCOMPARE(valor ? qint64(*valor) : qint64(99), esperado);
    }

    void escrituraImposible()
    {
        // A directory in the file's place makes the write fail whatever permissions the user
        // running the test has.
        QVERIFY(QDir().mkpath(rutaFicheroIni()));
        try {
            escribirIniBool(QStringLiteral("Script"), QStringLiteral("Visualizar"), true);
            QFAIL("la escritura debía fallar");
        } catch (const Error &e) {
            QCOMPARE(e.message(), QStringLiteral("Unable to write to ") + rutaFicheroIni());
        }
        // A read where the file cannot be read gives the default.
        QCOMPARE(leerIniCadena(QStringLiteral("Script"), QStringLiteral("Fichero"), QStringLiteral("d")), QStringLiteral("d"));
        // Needed for the tests that follow: a directory left here would block the file they all
        // use.
        QVERIFY(QDir(rutaFicheroIni()).removeRecursively());
    }
};

// No widgets are used, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(PruebaPerfil)
#include "tst_perfil.moc"
