/*
 * Cuts the statement around the caret out of the editor's lines by walking up to an empty line and
 * then reading down to the next, and tells row-returning statements from the others by their
 * keywords.
 */
#include "Sentencias.h"

#include <QStringList>

BloqueSQL bloqueEnCursor(const std::function<QString(int)> &linea, int n, int lineaCursor)
{
    int a = lineaCursor;
    if (a >= n)
        return {BloqueSQL::CursorFuera, {}};
    // A caret on the empty line just below a block still takes that block.
    if (linea(a).isEmpty() && a > 0)
        --a;

    bool noVacia = false;
    do {
        noVacia = !linea(a).isEmpty();
        if (noVacia)
            --a;
    } while (noVacia && a >= 0);

    QString bloque;
    for (int i = a + 1; i < n; ++i) {
        if (!bloque.isEmpty())
            bloque += QStringLiteral("\n\r");
        const QString actual = linea(i);
        bloque += actual;
        if (actual.isEmpty())
            break;
    }
    if (bloque.isEmpty())
        return {BloqueSQL::SinSentencia, {}};
    return {BloqueSQL::Sentencia, bloque};
}

BloqueSQL bloqueEnCursor(const QString &texto, int lineaCursor)
{
    // A final line break starts no line.
    QStringList lineas = texto.split(u'\n');
    if (texto.endsWith(u'\n'))
        lineas.removeLast();
    return bloqueEnCursor([&lineas](int i) { return lineas[i]; }, int(lineas.size()), lineaCursor);
}

bool devuelveRegistros(const QString &sentencia)
{
    qsizetype inicio = 0;
    qsizetype fin = sentencia.size();
    while (inicio < fin && sentencia[inicio].unicode() <= u' ')
        ++inicio;
    while (fin > inicio && sentencia[fin - 1].unicode() <= u' ')
        --fin;
    const QString texto = sentencia.mid(inicio, fin - inicio).toUpper();
    // The words match anywhere in the text, so a SELECT after a leading comment counts too.
    for (const char *palabra : {"SELECT", "DESC", "SHOW", "CREATE PROCEDURE"}) {
        if (texto.contains(QLatin1String(palabra)))
            return true;
    }
    return false;
}
