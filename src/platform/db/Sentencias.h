#pragma once

#include <QString>

#include <functional>

// The statement at the editor's caret: the block of non-empty lines around it, with the
// line breaks the editor holds between them, byte for byte, and the last line's own
// break when an empty line ends the block.
struct BloqueSQL
{
    enum Estado { Sentencia, CursorFuera, SinSentencia };
    Estado estado = SinSentencia;
    QString texto;
};

// linea(i) gives line i with its line break (the last line may have none), for
// 0 <= i < n; lineaCursor is the line of the selection's start. Only the lines of the
// block are read.
BloqueSQL bloqueEnCursor(const std::function<QString(int)> &linea, int n, int lineaCursor);
// The same over a text whose lines end in CR LF, LF or CR.
BloqueSQL bloqueEnCursor(const QString &texto, int lineaCursor);

// True when the statement is opened for its rows, false when it is executed.
bool devuelveRegistros(const QString &sentencia);
