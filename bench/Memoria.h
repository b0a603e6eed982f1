#pragma once

#include <QFile>

// The process's resident and peak memory in kB, from /proc/self/status.
inline qint64 memoriaKb(const char *clave)
{
    QFile estado(QStringLiteral("/proc/self/status"));
    if (!estado.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray buscada = QByteArray(clave) + ':';
    for (const QByteArray &linea : estado.readAll().split('\n'))
        if (linea.startsWith(buscada))
            return linea.mid(buscada.size()).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Starts the peak figure (VmHWM) again from the present size.
inline void reiniciarPico()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}
