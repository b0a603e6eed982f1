#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sched.h>
#include <sys/mount.h>

#include <cerrno>
#include <cstring>

// A small tmpfs of its own, for writes that fail for lack of space: mounted on a fresh
// folder (the tests run as root in CI), filled on request, unmounted when it goes.
// Mounted with the system call itself: no process is started.
class DiscoLleno
{
public:
    explicit DiscoLleno(const char *tamano = "size=2m") : DiscoLleno(QString(), tamano) {}
    // Mounted on a folder that exists, hiding what it holds while it lives; only in a
    // process that made its mounts its own (montajesPropios), so that nothing outside
    // it sees the folder change, even if it dies.
    DiscoLleno(const QString &carpeta, const char *tamano) : m_carpeta(carpeta.isEmpty() ? m_dir.path() : carpeta)
    {
        if (::mount("tmpfs", QFile::encodeName(m_carpeta).constData(), "tmpfs", 0, tamano) != 0)
            m_motivo = QStringLiteral("no se puede montar un tmpfs aquí (%1): hace falta ser root")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
            m_montado = true;
    }
    ~DiscoLleno()
    {
        if (m_montado)
            ::umount2(QFile::encodeName(m_carpeta).constData(), MNT_DETACH);
    }

    // Call first in main(), before any thread starts: this process's mounts are its own
    // from now on and die with it.
    static bool montajesPropios()
    {
        return ::unshare(CLONE_NEWNS) == 0 && ::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }

    bool montado() const { return m_montado; }
    QString motivo() const { return m_motivo; }
    QString ruta(const QString &nombre) const { return m_carpeta + u'/' + nombre; }

    // Takes every free byte with a file of its own.
    void llenar()
    {
        QFile relleno(ruta(QStringLiteral(".relleno")));
        relleno.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered);
        const QByteArray bloque(4096, 'r');
        while (relleno.write(bloque) == bloque.size()) {
        }
        // The last partial block too.
        while (relleno.write("r", 1) == 1) {
        }
    }
    void vaciar() { QFile::remove(ruta(QStringLiteral(".relleno"))); }

private:
    QTemporaryDir m_dir;
    QString m_carpeta;
    bool m_montado = false;
    QString m_motivo;
};

// The main() of a suite that mounts a full disk over a folder of the program's: the
// mounts are made the suite's own before any thread starts.
#define DISCO_LLENO_MAIN(Clase)                                                                                         \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        const bool propios = DiscoLleno::montajesPropios();                                                            \
        QApplication aplicacion(argc, argv);                                                                           \
        if (!propios)                                                                                                  \
            qWarning("Los montajes no son propios de esta prueba: un disco lleno se vería fuera de ella");             \
        Clase prueba;                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return QTest::qExec(&prueba, argc, argv);                                                                      \
    }
