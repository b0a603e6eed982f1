/*
 * Defines the logging categories the other sources write to; each starts at warning level, so
 * debug and info messages stay hidden until a logging rule enables them.
 */
#include "Registro.h"

Q_LOGGING_CATEGORY(lcDb, "tarvenix.db", QtWarningMsg)
Q_LOGGING_CATEGORY(lcRed, "tarvenix.red", QtWarningMsg)
Q_LOGGING_CATEGORY(lcSsh, "tarvenix.ssh", QtWarningMsg)
Q_LOGGING_CATEGORY(lcTls, "tarvenix.tls", QtWarningMsg)
Q_LOGGING_CATEGORY(lcFicheros, "tarvenix.ficheros", QtWarningMsg)
Q_LOGGING_CATEGORY(lcHistorial, "tarvenix.historial", QtWarningMsg)
Q_LOGGING_CATEGORY(lcApagado, "tarvenix.apagado", QtWarningMsg)
