#!/usr/bin/env python3
"""A TCP proxy that can pass, freeze and cut what goes through it, for fault tests.

    proxy_fallos.py PUERTO_ESCUCHA PUERTO_CONTROL HOST_DESTINO PUERTO_DESTINO

The control port takes one command per line and answers "ok":
    pasar     forward in both directions (the start state); what waited goes on
    congelar  stop forwarding in both directions, new connections too, keeping every
              socket open: a link that hangs
    cortar    close every connection at once with a reset: a link that breaks
"""
import asyncio
import socket
import struct
import sys

escucha, control, destino, puerto_destino = int(sys.argv[1]), int(sys.argv[2]), sys.argv[3], int(sys.argv[4])

abierto = asyncio.Event()
abierto.set()
conexiones = set()


def reiniciar(escritor):
    """Closes a socket with a reset, as a link that breaks."""
    sock = escritor.get_extra_info("socket")
    if sock is not None:
        try:
            sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
        except OSError:
            pass
    escritor.transport.abort()


async def copiar(lector, escritor):
    try:
        while True:
            await abierto.wait()
            datos = await lector.read(65536)
            if not datos:
                break
            # Frozen while the data was on its way: it waits, nothing is dropped.
            await abierto.wait()
            escritor.write(datos)
            await escritor.drain()
    except (ConnectionError, OSError, asyncio.CancelledError):
        pass
    finally:
        try:
            escritor.close()
        except Exception:
            pass


async def atender(lector_cliente, escritor_cliente):
    await abierto.wait()
    try:
        lector_servidor, escritor_servidor = await asyncio.open_connection(destino, puerto_destino)
    except OSError:
        reiniciar(escritor_cliente)
        return
    par = (escritor_cliente, escritor_servidor)
    conexiones.add(par)
    try:
        await asyncio.gather(copiar(lector_cliente, escritor_servidor), copiar(lector_servidor, escritor_cliente))
    finally:
        conexiones.discard(par)


async def ordenes(lector, escritor):
    while True:
        linea = await lector.readline()
        if not linea:
            break
        orden = linea.decode().strip()
        if orden == "pasar":
            abierto.set()
        elif orden == "congelar":
            abierto.clear()
        elif orden == "cortar":
            for cliente, servidor in list(conexiones):
                reiniciar(cliente)
                reiniciar(servidor)
            conexiones.clear()
        escritor.write(b"ok\n")
        await escritor.drain()
    escritor.close()


async def principal():
    datos = await asyncio.start_server(atender, "127.0.0.1", escucha)
    mando = await asyncio.start_server(ordenes, "127.0.0.1", control)
    async with datos, mando:
        await asyncio.gather(datos.serve_forever(), mando.serve_forever())


asyncio.run(principal())
