#pragma once

#include <QString>

// The statement at the editor's caret: the block of non-empty lines around it,
// its lines joined by LF CR, with one more LF CR when an empty line ends it.
struct BloqueSQL
{
    enum Estado { Sentencia, CursorFuera, SinSentencia };
    Estado estado = SinSentencia;
    QString texto;
};

// texto uses '\n' between lines; lineaCursor is the line of the selection's start.
BloqueSQL bloqueEnCursor(const QString &texto, int lineaCursor);

// True when the statement is opened for its rows, false when it is executed.
bool devuelveRegistros(const QString &sentencia);
