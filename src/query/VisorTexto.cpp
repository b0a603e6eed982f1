#include "VisorTexto.h"

#include <QMimeData>
#include <QTextBlock>

namespace {

// A block that continues the line of the block before it.
constexpr int kContinuacion = 1;

} // namespace

void VisorTexto::mostrar(const QString &texto)
{
    // Lines end at CR LF, LF, CR and the paragraph separator, as the editor reads them;
    // a long line goes in pieces, each piece after the first marked as its continuation.
    QStringList piezas;
    std::vector<bool> continua;
    const qsizetype n = texto.size();
    qsizetype i = 0;
    for (;;) {
        qsizetype fin = i;
        while (fin < n && texto[fin] != u'\n' && texto[fin] != u'\r' && texto[fin] != QChar::ParagraphSeparator)
            ++fin;
        qsizetype desde = i;
        do {
            const qsizetype largo = std::min<qsizetype>(kPieza, fin - desde);
            piezas << texto.mid(desde, largo);
            continua.push_back(desde > i);
            desde += largo;
        } while (desde < fin);
        if (fin >= n)
            break;
        i = fin + ((texto[fin] == u'\r' && fin + 1 < n && texto[fin + 1] == u'\n') ? 2 : 1);
    }
    setPlainText(piezas.join(QChar::ParagraphSeparator));
    QTextBlock bloque = document()->firstBlock();
    for (size_t b = 0; b < continua.size() && bloque.isValid(); ++b, bloque = bloque.next())
        bloque.setUserState(continua[b] ? kContinuacion : 0);
}

QString VisorTexto::entre(int desde, int hasta) const
{
    QString resultado;
    for (QTextBlock bloque = document()->findBlock(desde); bloque.isValid() && bloque.position() <= hasta;
         bloque = bloque.next()) {
        if (bloque.position() > desde && bloque.userState() != kContinuacion)
            resultado += u'\n';
        const int inicio = std::max(desde - bloque.position(), 0);
        const int final = std::min(hasta - bloque.position(), bloque.length() - 1);
        if (final > inicio)
            resultado += bloque.text().mid(inicio, final - inicio);
    }
    return resultado;
}

QString VisorTexto::texto() const
{
    return entre(0, document()->characterCount() - 1);
}

QMimeData *VisorTexto::createMimeDataFromSelection() const
{
    auto *datos = new QMimeData;
    const QTextCursor cursor = textCursor();
    datos->setText(entre(cursor.selectionStart(), cursor.selectionEnd()));
    return datos;
}
