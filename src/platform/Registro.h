#pragma once

#include <QLoggingCategory>

// What the program tells a bug report, by subsystem. Warnings are on by default (a failed
// save, an abandoned worker, a killed session, a reconnect); the details, with
// QT_LOGGING_RULES="tarvenix.*.debug=true". No password is ever logged, and a statement's
// text only at debug level, with its passwords masked.
Q_DECLARE_LOGGING_CATEGORY(lcDb)        // tarvenix.db: sessions and statements
Q_DECLARE_LOGGING_CATEGORY(lcRed)       // tarvenix.red: the link guardian and reconnects
Q_DECLARE_LOGGING_CATEGORY(lcSsh)       // tarvenix.ssh: tunnels
Q_DECLARE_LOGGING_CATEGORY(lcTls)       // tarvenix.tls: what protects the link
Q_DECLARE_LOGGING_CATEGORY(lcFicheros)  // tarvenix.ficheros: saves and copies on disk
Q_DECLARE_LOGGING_CATEGORY(lcHistorial) // tarvenix.historial: the statement history
Q_DECLARE_LOGGING_CATEGORY(lcApagado)   // tarvenix.apagado: what the end waits for and what it abandons
