#include "Sentencias.h"

#include <QList>

namespace {

// The length of a line without its line break.
qsizetype sinSalto(const QString &linea)
{
    qsizetype n = linea.size();
    while (n > 0 && (linea[n - 1] == u'\n' || linea[n - 1] == u'\r'))
        --n;
    return n;
}

} // namespace

BloqueSQL bloqueEnCursor(const std::function<QString(int)> &linea, int n, int lineaCursor)
{
    int a = lineaCursor;
    if (a >= n)
        return {BloqueSQL::CursorFuera, {}};
    const auto vacia = [&linea](int i) { return sinSalto(linea(i)) == 0; };
    if (vacia(a) && a > 0)
        --a;

    bool noVacia = false;
    do {
        noVacia = !vacia(a);
        if (noVacia)
            --a;
    } while (noVacia && a >= 0);

    // The block's lines as the editor holds them, breaks and all; the last line's break
    // belongs to the block only when an empty line follows it.
    QString bloque;
    int i = a + 1;
    qsizetype saltoFinal = 0;
    for (; i < n; ++i) {
        const QString actual = linea(i);
        const qsizetype largo = sinSalto(actual);
        if (largo == 0)
            break;
        bloque += actual;
        saltoFinal = actual.size() - largo;
    }
    if (bloque.isEmpty())
        return {BloqueSQL::SinSentencia, {}};
    if (i == n)
        bloque.chop(saltoFinal);
    return {BloqueSQL::Sentencia, bloque};
}

BloqueSQL bloqueEnCursor(const QString &texto, int lineaCursor)
{
    // CR LF, LF and CR each end a line; a final line break starts no line.
    QList<qsizetype> inicios{0};
    for (qsizetype i = 0; i < texto.size(); ++i) {
        if (texto[i] == u'\r' && i + 1 < texto.size() && texto[i + 1] == u'\n')
            ++i;
        if (texto[i] == u'\n' || texto[i] == u'\r')
            inicios.append(i + 1);
    }
    if (inicios.size() > 1 && inicios.last() == texto.size())
        inicios.removeLast();
    const auto linea = [&](int i) {
        const qsizetype fin = i + 1 < inicios.size() ? inicios[i + 1] : texto.size();
        return texto.mid(inicios[i], fin - inicios[i]);
    };
    return bloqueEnCursor(linea, int(inicios.size()), lineaCursor);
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
    for (const char *palabra : {"SELECT", "DESC", "SHOW", "CREATE PROCEDURE"}) {
        if (texto.contains(QLatin1String(palabra)))
            return true;
    }
    return false;
}
