#pragma once

#include <QString>

#include <functional>

// The statement at the editor's caret: the block of non-empty lines around it,
// its lines joined by LF CR, with one more LF CR when an empty line ends it.
struct BloqueSQL
{
    enum Estado { Sentencia, CursorFuera, SinSentencia };
    Estado estado = SinSentencia;
    QString texto;
};

// linea(i) gives line i without its line break, for 0 <= i < n; lineaCursor is the
// line of the selection's start. Only the lines of the block are read.
BloqueSQL bloqueEnCursor(const std::function<QString(int)> &linea, int n, int lineaCursor);
// The same over a text that uses '\n' between lines.
BloqueSQL bloqueEnCursor(const QString &texto, int lineaCursor);

// True when the statement is opened for its rows, false when it is executed.
bool devuelveRegistros(const QString &sentencia);
