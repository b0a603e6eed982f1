#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <sys/mount.h>

#include <cerrno>
#include <cstring>

// A small tmpfs of its own, for writes that fail for lack of space: mounted on a fresh
// folder (the tests run as root in CI), filled on request, unmounted when it goes.
// Mounted with the system call itself: no process is started.
class DiscoLleno
{
public:
    explicit DiscoLleno(const char *tamano = "size=2m")
    {
        if (::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, tamano) != 0)
            m_motivo = QStringLiteral("no se puede montar un tmpfs aquí (%1): hace falta ser root")
                           .arg(QString::fromLocal8Bit(std::strerror(errno)));
        else
            m_montado = true;
    }
    ~DiscoLleno()
    {
        if (m_montado)
            ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
    }

    bool montado() const { return m_montado; }
    QString motivo() const { return m_motivo; }
    QString ruta(const QString &nombre) const { return m_dir.filePath(nombre); }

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
    bool m_montado = false;
    QString m_motivo;
};
