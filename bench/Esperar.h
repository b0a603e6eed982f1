#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

// Runs the event loop until hecho() holds, or gives up after the time given. It sleeps
// between events: processEvents() with a time limit never waits, and a loop of it would
// take a whole core from the threads being measured.
inline bool esperar(const std::function<bool()> &hecho, qint64 ms = 600000)
{
    QElapsedTimer reloj;
    reloj.start();
    // Wakes the wait now and then, so the time limit holds when nothing else happens.
    QTimer despertador;
    despertador.start(50);
    while (!hecho()) {
        if (reloj.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}
