// The block at the caret against the rule put another way: the run of non-empty lines
// that holds the caret's line (or the line above an empty caret line), joined by their
// line breaks, with one more when an empty line ends it.
#include "platform/db/Sentencias.h"

#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

BloqueSQL modelo(const QString &texto, int cursor)
{
    QStringList lineas = texto.split(u'\n');
    if (texto.endsWith(u'\n'))
        lineas.removeLast();
    const int n = int(lineas.size());
    if (cursor >= n)
        return {BloqueSQL::CursorFuera, {}};
    int ancla = cursor;
    if (lineas[ancla].isEmpty() && ancla > 0)
        --ancla;
    int desde = 0;
    int hasta = 0; // one past the run
    if (lineas[ancla].isEmpty()) {
        desde = hasta = ancla + 1;
        while (hasta < n && !lineas[hasta].isEmpty())
            ++hasta;
    } else {
        desde = hasta = ancla;
        while (desde > 0 && !lineas[desde - 1].isEmpty())
            --desde;
        while (hasta < n && !lineas[hasta].isEmpty())
            ++hasta;
    }
    if (hasta == desde)
        return {BloqueSQL::SinSentencia, {}};
    QString bloque = lineas.mid(desde, hasta - desde).join(u'\n');
    if (hasta < n)
        bloque += u'\n';
    return {BloqueSQL::Sentencia, bloque};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const int cursor = data[0] % 64;
    // Few kinds of characters, so that empty lines and blocks come often.
    QString texto;
    for (size_t i = 1; i < size; ++i) {
        switch (data[i] % 4) {
        case 0:
            texto += u'\n';
            break;
        case 1:
            texto += u' ';
            break;
        default:
            texto += QChar(u'a' + data[i] % 3);
            break;
        }
    }
    const BloqueSQL a = bloqueEnCursor(texto, cursor);
    const BloqueSQL b = modelo(texto, cursor);
    if (a.estado != b.estado || a.texto != b.texto) {
        std::fprintf(stderr, "distinto en la línea %d\n", cursor);
        std::abort();
    }
    return 0;
}
