#pragma once

#include "OciApi.h"

#include <QString>
#include <QStringList>

// Finds and loads the Oracle client library (libclntsh) the first time it is needed.
namespace OciLibrary {

QString missingClientMessage();
// The loaded library's handle; throws DbError with missingClientMessage() when
// no client can be loaded.
void *handle();
QString loadedPath();
// The entry points of the loaded library; throws like handle() when any is missing.
const oci::Functions &functions();
// The folders searched for the library, in order, besides the loader's own path.
QStringList candidates();
// The net service names of tnsnames.ora: TNS_ADMIN, else ORACLE_HOME/network/admin,
// else network/admin beside the loaded library. Throws like handle().
QStringList serviceNames();
// The aliases defined in a tnsnames.ora text, in file order.
QStringList parseTnsNames(const QString &text);

} // namespace OciLibrary
