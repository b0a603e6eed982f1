// Files written where the folder refuses new files, or the file refuses to be read: a
// user without rights, so the checks hold when the tests run as root too. Files written
// on a full disk, and the modes the program gives what it writes.
#include "comun/Ayudas.h"
#include "comun/DiscoLleno.h"
#include "platform/Error.h"
#include "platform/ProfileFile.h"
#include "platform/TextFile.h"
#include "settings/UnidadProcedimientos.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace {

struct Resultado
{
    int estado = -1;
    QString error;
};

// Runs the writing helper as a user that owns nothing here.
Resultado escribirSinPermisos(const QStringList &argumentos, const QString &configuracion = QString())
{
    const QString ayudante = QCoreApplication::applicationDirPath() + QStringLiteral("/ayudante_escritura");
    QProcess proceso;
    if (!configuracion.isEmpty()) {
        QProcessEnvironment entorno = QProcessEnvironment::systemEnvironment();
        entorno.insert(QStringLiteral("XDG_CONFIG_HOME"), configuracion);
        proceso.setProcessEnvironment(entorno);
    }
    if (geteuid() == 0)
        proceso.start(QStringLiteral("setpriv"), QStringList{QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
                                                            QStringLiteral("--clear-groups"), ayudante} + argumentos);
    else
        proceso.start(ayudante, argumentos);
    if (!proceso.waitForFinished(30000))
        return {};
    return {proceso.exitCode(), QString::fromUtf8(proceso.readAllStandardError() + proceso.readAllStandardOutput()).trimmed()};
}

int modo(const QString &ruta)
{
    struct stat datos{};
    return stat(QFile::encodeName(ruta).constData(), &datos) == 0 ? int(datos.st_mode & 0777) : -1;
}

void permisos(const QString &ruta, QFile::Permissions p)
{
    if (!QFile::setPermissions(ruta, p))
        qFatal("No se pueden cambiar los permisos de %s", qPrintable(ruta));
}

} // namespace

class PruebaFicheros : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_cerrada; // a folder where the helper's user can create nothing

private slots:
    void initTestCase()
    {
        const QFile::Permissions todos = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup
                                         | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther;
        permisos(m_dir.path(), todos);
        m_cerrada = m_dir.filePath(QStringLiteral("cerrada"));
        QVERIFY(QDir().mkpath(m_cerrada));
        if (geteuid() == 0)
            permisos(m_cerrada, todos);
        else
            permisos(m_cerrada, QFile::ReadOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    }

    // An existing file that may be written, in a folder where no file can be created,
    // is written in place; a new one cannot be created there.
    void escribirEnCarpetaSinAltas()
    {
        const QString ruta = m_cerrada + QStringLiteral("/consulta.sql");
        Ayudas::escribirBytes(ruta, "antes");
        permisos(ruta, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        const Resultado r = escribirSinPermisos({QStringLiteral("texto"), ruta, QStringLiteral("SELECT\n1")});
        QCOMPARE(r.error, QString());
        QCOMPARE(r.estado, 0);
        QCOMPARE(Ayudas::leerBytes(ruta), QByteArray("SELECT\r\n1"));

        const QString nueva = m_cerrada + QStringLiteral("/nueva.sql");
        const Resultado otra = escribirSinPermisos({QStringLiteral("texto"), nueva, QStringLiteral("x")});
        QCOMPARE(otra.estado, 1);
        QCOMPARE(otra.error, QStringLiteral("Cannot create file ") + nueva);
        QVERIFY(!QFileInfo::exists(nueva));

        // The settings file follows the same rule.
        const QString ini = m_cerrada + QStringLiteral("/programa.INI");
        Ayudas::escribirBytes(ini, "[Script]\r\nFichero=a\r\n");
        permisos(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther | QFile::WriteOther);
        const Resultado perfil = escribirSinPermisos({QStringLiteral("perfil"), ini, QStringLiteral("Script"),
                                                      QStringLiteral("Fichero"), QStringLiteral("b")});
        QCOMPARE(perfil.error, QString());
        QCOMPARE(Ayudas::leerBytes(ini), QByteArray("[Script]\r\nFichero=b\r\n"));
    }

    // A program whose folder the user cannot write keeps its settings in the user's
    // configuration folder; one whose folder is writable, beside itself.
    void ajustesDeUnProgramaInstalado()
    {
        const QString configuracion = m_dir.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(configuracion));
        permisos(configuracion, QFile::Permissions(0x7777));
        const Resultado r = escribirSinPermisos({QStringLiteral("rutas")}, configuracion);
        QCOMPARE(r.estado, 0);
        QCOMPARE(r.error, configuracion + QStringLiteral("/tarvenix/ayudante_escritura.INI"));
        QCOMPARE(rutaFicheroIni(), QCoreApplication::applicationDirPath() + QStringLiteral("/tst_ficheros.INI"));
    }

    // A settings file that is there but cannot be read is never replaced by one key.
    void ajustesIlegiblesNoSeReemplazan()
    {
        const QString ini = m_dir.filePath(QStringLiteral("ilegible.INI"));
        Ayudas::escribirBytes(ini, "[Conexi\xF3n]\r\nUsuario=ana\r\nBD=ventas\r\n");
        permisos(ini, QFile::WriteOwner | QFile::WriteOther);
        const Resultado r = escribirSinPermisos({QStringLiteral("perfil"), ini, QStringLiteral("Script"),
                                                 QStringLiteral("Visualizar"), QStringLiteral("1")});
        QCOMPARE(r.estado, 1);
        QCOMPARE(r.error, QStringLiteral("Unable to write to ") + ini);
        permisos(ini, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(Ayudas::leerBytes(ini), QByteArray("[Conexi\xF3n]\r\nUsuario=ana\r\nBD=ventas\r\n"));
    }

    // On a full disk a write fails with the system's message and the old file stays
    // whole: an SQL file, the last statement, the settings file.
    void discoLlenoConservaElFichero_data()
    {
        QTest::addColumn<QString>("tipo");
        QTest::newRow("fichero SQL") << "sql";
        QTest::newRow("última sentencia") << "ultima";
        QTest::newRow("fichero de configuración") << "perfil";
    }
    void discoLlenoConservaElFichero()
    {
        QFETCH(QString, tipo);
        DiscoLleno disco;
        if (!disco.montado())
            QSKIP(qPrintable(disco.motivo()));
        const QString ruta = disco.ruta(tipo == QLatin1String("perfil") ? QStringLiteral("programa.INI")
                                                                        : QStringLiteral("fichero.sql"));
        const QByteArray antes = tipo == QLatin1String("perfil") ? QByteArray("[Script]\r\nFichero=a\r\n")
                                                                  : QByteArray("SELECT 1\r\n");
        Ayudas::escribirBytes(ruta, antes);
        disco.llenar();
        const QByteArray grande(300 * 1024, 'x');
        QString error;
        try {
            if (tipo == QLatin1String("perfil"))
                ProfileFile(ruta).setValue(QStringLiteral("Script"), QStringLiteral("Fichero"), QString::fromLatin1(grande));
            else
                TextFile::writeUtf8(ruta, grande,
                                    tipo == QLatin1String("ultima") ? SafeFile::Access::Private : SafeFile::Access::User);
        } catch (const Error &e) {
            error = e.message();
        }
        QCOMPARE(error, QStringLiteral("Unable to write to %1: %2").arg(ruta, QString::fromLocal8Bit(std::strerror(ENOSPC))));
        QCOMPARE(Ayudas::leerBytes(ruta), antes);
        QCOMPARE(QDir(disco.ruta(QString())).entryList(QDir::Files | QDir::NoDotAndDotDot),
                 QStringList{QFileInfo(ruta).fileName()});
    }

    // The program's own files are readable by the user only; what the user saves gets
    // the user's normal mode, and a file that exists keeps its own.
    void modosDeLosFicheros()
    {
        const mode_t mascara = umask(022);
        const QString ini = m_dir.filePath(QStringLiteral("modos.INI"));
        ProfileFile(ini).setValue(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QStringLiteral("ana"));
        QCOMPARE(modo(ini), 0600);
        // An older file, readable by others, is closed to them at the next write.
        permisos(ini, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
        ProfileFile(ini).setValue(QStringLiteral("Conexión"), QStringLiteral("Usuario"), QStringLiteral("eva"));
        QCOMPARE(modo(ini), 0600);
        const QString ultima = m_dir.filePath(QStringLiteral("ultimasql.sql"));
        TextFile::writeUtf8(ultima, "CREATE USER x IDENTIFIED BY 'secreto'", SafeFile::Access::Private);
        QCOMPARE(modo(ultima), 0600);
        const QString guardado = m_dir.filePath(QStringLiteral("guardado.sql"));
        TextFile::writeUtf8(guardado, "SELECT 1");
        QCOMPARE(modo(guardado), 0644);
        permisos(guardado, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        TextFile::writeUtf8(guardado, "SELECT 2");
        QCOMPARE(modo(guardado), 0640);
        umask(mascara);
    }
};

QTEST_GUILESS_MAIN(PruebaFicheros)
#include "tst_ficheros.moc"
