/*
 * Copies the editors' texts to a RecoveryStore soon after they change and gives them back at
 * start. A change reaches alCambiar(), which starts a wait; guardarYa() then resets the save
 * points and takes the main text, whole or through copiarPieza(), and enviar() hands it over with
 * the other sheets, the last statement and the text set aside. m_copiando and m_cambioDuranteCopia
 * tie these steps together: a change in the middle of a copy in pieces makes it begin again.
 * restaurar() belongs at the start and terminar() at the end.
 */
#include "Recuperacion.h"

#include "platform/TextCodec.h"
#include "platform/editor/SqlEditor.h"

#include <QFileInfo>

namespace {

// Counted in bytes, not characters, to match the offsets and sizes used for copying.
qsizetype largo(SqlEditor *editor)
{
    return qsizetype(editor->SendScintilla(QsciScintillaBase::SCI_GETLENGTH));
}

} // namespace

Recuperacion::Recuperacion(const QString &carpeta, SqlEditor *editor, SqlEditor *ultima, QObject *parent)
    : QObject(parent), m_almacen(carpeta), m_editor(editor), m_ultima(ultima)
{
    m_espera.setSingleShot(true);
    m_espera.setInterval(kEsperaMs);
    connect(&m_espera, &QTimer::timeout, this, &Recuperacion::guardarYa);
    // An interval of 0 fires once per turn of the event loop, so keys and painting get in between
    // two pieces.
    m_piezas.setInterval(0);
    connect(&m_piezas, &QTimer::timeout, this, &Recuperacion::copiarPieza);
    // The save point marks the last copy: leaving it is the change that starts the wait.
    for (SqlEditor *e : {editor, ultima})
        connect(e, &QsciScintilla::modificationChanged, this, &Recuperacion::alCambiar);
    connect(&m_almacen, &RecoveryStore::writeFailed, this, [this](const QString &mensaje) {
        emit aviso(QStringLiteral("No se pudo guardar la copia del texto del editor: ") + mensaje);
    });
    connect(&m_almacen, &RecoveryStore::writeRecovered, this, &Recuperacion::copiaAlDia);
}

QString Recuperacion::carpeta() const
{
    return m_almacen.folder();
}

void Recuperacion::alCambiar(bool modificado)
{
    // Resetting a save point arrives here as false; it must not start another copy.
    if (!modificado)
        return;
    if (m_copiando)
        m_cambioDuranteCopia = true;
    // A stream of keys does not put the copy off: it is at most this far behind.
    if (!m_espera.isActive())
        m_espera.start();
}

QString Recuperacion::restaurar(const QString &rutaUltimaSQL)
{
    QString problema;
    const std::optional<RecoveryStore::Texts> textos = m_almacen.recover(&problema);
    if (!textos)
        return problema;
    m_editor->setBytes(textos->editor);
    // Without this, Undo would take the editor back to what it held before the recovered text.
    m_editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
    m_editor->placeView(textos->line, textos->index, textos->firstLine, textos->xOffset);
    m_editor->setModified(false);
    const QFileInfo ultimaSQL(rutaUltimaSQL);
    // With the file from 10:00 and the copy from 10:05, the recovered statement wins; at equal
    // times the one already in the memo stays.
    if (!ultimaSQL.exists() || ultimaSQL.lastModified() < QFileInfo(m_almacen.path()).lastModified()) {
        m_ultima->setBytes(textos->last);
        m_ultima->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        m_ultima->setModified(false);
    }
    m_hojasRecuperadas = textos->sheets;
    m_reemplazado = textos->replaced;
    if (!m_reemplazado.isEmpty())
        emit reemplazadoCambiado();
    return problema;
}

void Recuperacion::guardarYa()
{
    m_espera.stop();
    if (!m_editor || !m_ultima)
        return;
    if (m_copiando) {
        // A copy under way is finished first; the change after it starts another.
        m_cambioDuranteCopia = true;
        return;
    }
    m_copiando = true;
    m_cambioDuranteCopia = false;
    m_copiados = 0;
    m_copia.clear();
    // The signal comes only when the modified state flips: an editor left as modified would stay
    // silent at the next edit, and that edit would start no copy.
    m_editor->setModified(false);
    m_ultima->setModified(false);
    for (SqlEditor *otro : std::as_const(m_otros)) {
        if (otro)
            otro->setModified(false);
    }
    const qsizetype total = largo(m_editor);
    m_copia.reserve(total);
    // A text of up to 8 MiB is copied here at once; one of 20 MiB takes three turns, of 8, 8 and 4
    // MiB.
    if (total <= kPiezaBytes) {
        m_copia.append(m_editor->bytes());
        enviar();
        return;
    }
    m_piezas.start();
}

void Recuperacion::copiarPieza()
{
    const qsizetype total = largo(m_editor);
    // Going on would join pieces of two different texts. guardarYa() raises this flag too when it
    // is called during a copy. m_copiando has to be false before the new call, or guardarYa()
    // would return without starting.
    if (m_cambioDuranteCopia) {
        // The text changed under the copy: it starts again from the beginning.
        m_piezas.stop();
        m_copiando = false;
        guardarYa();
        return;
    }
    const qsizetype n = std::min(kPiezaBytes, total - m_copiados);
    m_copia.append(m_editor->bytesAt(m_copiados, n));
    m_copiados += n;
    if (m_copiados >= total) {
        m_piezas.stop();
        enviar();
    }
}

void Recuperacion::enviar()
{
    RecoveryStore::Texts textos;
    // Moves the bytes out and leaves m_copia empty, so a large text is not held here after it is
    // sent.
    textos.editor = std::exchange(m_copia, {});
    m_editor->readView(&textos.line, &textos.index, &textos.firstLine, &textos.xOffset);
    textos.last = m_ultima->bytes().toByteArray();
    textos.replaced = m_reemplazado;
    // The other sheets are copied whole: the pieces are for the one a large file goes to.
    textos.sheets = hojas();
    m_almacen.save(std::move(textos));
    m_copiando = false;
    if (m_cambioDuranteCopia && !m_espera.isActive())
        m_espera.start();
}

void Recuperacion::vigilar(SqlEditor *editor)
{
    // The pointers to editors already destroyed have turned null; they go here, so the list does
    // not grow with closed sheets.
    m_otros.removeAll(nullptr);
    m_otros.append(editor);
    connect(editor, &QsciScintilla::modificationChanged, this, &Recuperacion::alCambiar);
}

QList<Recuperacion::Hoja> Recuperacion::hojas() const
{
    // Until leerHojasCon() gives a reader the function is empty, and calling an empty
    // std::function throws.
    return m_leerHojas ? m_leerHojas() : QList<Hoja>();
}

// Drops a copy in pieces and takes the whole text in one go, since no later turn of the event loop
// can be counted on. The flush comes after the save, so that this copy is the one waited for.
void Recuperacion::terminar()
{
    m_piezas.stop();
    m_espera.stop();
    m_copiando = false;
    if (m_editor && m_ultima) {
        RecoveryStore::Texts textos;
        textos.editor = m_editor->bytes().toByteArray();
        m_editor->readView(&textos.line, &textos.index, &textos.firstLine, &textos.xOffset);
        textos.last = m_ultima->bytes().toByteArray();
        textos.replaced = m_reemplazado;
        textos.sheets = hojas();
        m_almacen.save(std::move(textos));
    }
    m_almacen.flush();
}

QString Recuperacion::anadirHuerfano(const QString &ruta)
{
    // Scintilla ignores text appended to a read-only document: going on would remove the orphan's
    // file with its text in no editor.
    if (m_editor->isReadOnly())
        return QStringLiteral("El editor está abriendo un fichero: añada el texto cuando termine.");
    const std::optional<RecoveryStore::Orphan> huerfano = m_almacen.claim(ruta);
    if (!huerfano)
        return QStringLiteral("Ese texto ya no está: otra sesión del programa lo ha recuperado o se ha borrado.");
    QByteArray texto;
    if (largo(m_editor) > 0) {
        // Its own block: F9 in it runs its statement, not the one above.
        const QByteArray salto = m_editor->eolMode() == QsciScintilla::EolWindows ? "\r\n"
                                 : m_editor->eolMode() == QsciScintilla::EolMac   ? "\r"
                                                                                   : "\n";
        const char ultimo = m_editor->bytesAt(largo(m_editor) - 1, 1).at(0);
        texto = (ultimo == '\n' || ultimo == '\r' ? salto : salto + salto);
    }
    const qsizetype inicio = largo(m_editor) + texto.size();
    texto += huerfano->text;
    m_editor->SendScintilla(QsciScintillaBase::SCI_APPENDTEXT, static_cast<unsigned long>(texto.size()), texto.constData());
    const int linea = int(m_editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(inicio)));
    m_editor->setCursorPosition(std::max(0, linea), 0);
    m_editor->ensureLineVisible(std::max(0, linea));
    // Its file goes only once the editor's copy holds the text.
    terminar();
    if (m_almacen.behind()) {
        m_almacen.release(ruta);
        return QStringLiteral("El texto está en el editor, pero su copia no se pudo escribir: se conserva también la "
                              "copia de la otra sesión.");
    }
    m_almacen.drop(ruta);
    return {};
}

QString Recuperacion::descartarHuerfano(const QString &ruta)
{
    // Claimed before it is removed, so that a text another session has taken is left alone.
    if (!m_almacen.claim(ruta))
        return QStringLiteral("Ese texto ya no está: otra sesión del programa lo ha recuperado o se ha borrado.");
    m_almacen.drop(ruta);
    return {};
}

void Recuperacion::apartarReemplazado()
{
    // The editor keeps its text, read-only, while the new file loads: it is copied now.
    m_reemplazado = m_editor->bytes().toByteArray();
    // Comes after the text is set aside, so this copy already carries it. Only one text is kept: a
    // later opening replaces it.
    guardarYa();
    emit reemplazadoCambiado();
}

void Recuperacion::restaurarReemplazado()
{
    if (m_reemplazado.isEmpty())
        return;
    // The kept text is emptied before the signal, so listeners already see hayReemplazado() as
    // false, and the copy made below no longer carries it.
    m_editor->setBytes(std::exchange(m_reemplazado, {}));
    m_editor->setCursorPosition(0, 0);
    emit reemplazadoCambiado();
    guardarYa();
}
