#pragma once

#include "comun/Ayudas.h"

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

// Tells the proxy what to do with the link: "pasar", "congelar" or "cortar".
inline void proxy(const char *orden)
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in direccion{};
    direccion.sin_family = AF_INET;
    direccion.sin_port = htons(quint16(Ayudas::servicio("TARVENIX_PROXY_CONTROL").toInt()));
    direccion.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(s, reinterpret_cast<sockaddr *>(&direccion), sizeof direccion) != 0)
        qFatal("El proxy de fallos no responde");
    const QByteArray linea = QByteArray(orden) + '\n';
    (void)!::write(s, linea.constData(), size_t(linea.size()));
    char respuesta[8] = {};
    (void)!::read(s, respuesta, sizeof respuesta);
    ::close(s);
}

// Puts the link back however a test ends.
struct ProxyAbierto
{
    ~ProxyAbierto() { proxy("pasar"); }
};
