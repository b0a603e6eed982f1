/*
 * Turns a grid selection into tab-separated text for the clipboard, and splits pasted text of that
 * form back into cells. empezar cuts the selection into Tramos to count its cells: a small one is
 * copied at once, while a larger one is measured, may need the user's consent, and goes to a
 * background task. Both ways build the text with textoParaCopiar, which takes unapplied changes
 * from RowEdits and the rest from RowStore. The task reports through contexto.reply, and the
 * object deletes itself after terminada or cancelada.
 */
#include "CopiaRejilla.h"

#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"
#include "platform/db/RowEdits.h"
#include "platform/db/RowStore.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>
#include <vector>

namespace {

// The selection cut into runs of rows that show the same selected columns.
struct Tramos
{
    std::vector<int> columnas; // the union of the selected columns, in order
    struct Tramo
    {
        qint64 desde;
        qint64 hasta; // one past the last row
        // 1 where the run has that column selected, 0 where it leaves a gap.
        std::vector<char> marcadas; // per entry of columnas
    };
    std::vector<Tramo> tramos;

    // Cuts the rows wherever a range starts or ends. Rows 0 to 4 of columns 1 and 2 with rows 3 to
    // 6 of column 4 give the cuts 0, 3, 5, 7 and three runs: 0 to 2 with columns 1 and 2, 3 and 4
    // with all three, 5 and 6 with column 4.
    Tramos(const QItemSelection &seleccion, qint64 filas)
    {
        std::vector<qint64> cortes;
        for (const QItemSelectionRange &r : seleccion) {
            if (!r.isValid() || r.top() >= filas)
                continue;
            for (int c = r.left(); c <= r.right(); ++c)
                columnas.push_back(c);
            cortes.push_back(r.top());
            // bottom() is the last row inside, so it is held to the rows that exist and moved one
            // past: a bottom of 9 with 8 rows cuts at 8.
            cortes.push_back(std::min<qint64>(r.bottom(), filas - 1) + 1);
        }
        std::sort(columnas.begin(), columnas.end());
        columnas.erase(std::unique(columnas.begin(), columnas.end()), columnas.end());
        std::sort(cortes.begin(), cortes.end());
        cortes.erase(std::unique(cortes.begin(), cortes.end()), cortes.end());
        for (size_t i = 0; i + 1 < cortes.size(); ++i) {
            Tramo tramo{cortes[i], cortes[i + 1], std::vector<char>(columnas.size(), 0)};
            bool alguna = false;
            for (const QItemSelectionRange &r : seleccion) {
                // Looking at the first row is enough, because no range starts or ends inside a
                // run.
                if (!r.isValid() || r.top() > tramo.desde || r.bottom() < tramo.desde)
                    continue;
                // The column is certain to be found, as the ranges that get here added theirs to
                // columnas above.
                for (int c = r.left(); c <= r.right(); ++c)
                    tramo.marcadas[size_t(std::lower_bound(columnas.begin(), columnas.end(), c) - columnas.begin())] = 1;
                alguna = true;
            }
            // The rows between two separate ranges make a run with nothing selected, which is
            // dropped.
            if (alguna)
                tramos.push_back(std::move(tramo));
        }
    }

    qint64 filas() const
    {
        qint64 n = 0;
        for (const Tramo &t : tramos)
            n += t.hasta - t.desde;
        return n;
    }

    qint64 celdas() const
    {
        qint64 n = 0;
        // Counts marked cells, so gaps do not count and overlapping ranges count once.
        for (const Tramo &t : tramos)
            n += (t.hasta - t.desde) * std::count(t.marcadas.begin(), t.marcadas.end(), 1);
        return n;
    }

    // The size of the text, from the selected cells of rows spread over the selection.
    qint64 bytesAprox(const RowStore &filas) const
    {
        constexpr int kMuestras = 256;
        const qint64 total = this->filas();
        qint64 bytes = 0;
        qint64 vistas = 0;
        for (const Tramo &t : tramos) {
            // Total rows over 256, at least 1: 10000 rows in one run are read every 39, some 257
            // samples. Each run starts again at its first row, so short ones are sampled too.
            const qint64 paso = std::max<qint64>(1, total / kMuestras);
            // Rows added in the grid are few and not in the store.
            for (qint64 f = t.desde; f < std::min(t.hasta, filas.rowCount()); f += paso, ++vistas) {
                // The 1 is the tab or line break after the cell, which a gap has as well.
                for (size_t i = 0; i < columnas.size(); ++i)
                    bytes += 1 + (t.marcadas[i] ? filas.cell(f, columnas[i]).bytes.size() : 0);
            }
        }
        // Average row size times rows, in double so that the product cannot overflow. With no
        // stored row to sample the result is 0.
        return vistas > 0 ? qint64(double(bytes) / double(vistas) * double(total)) : 0;
    }
};

bool esAscii(QByteArrayView bytes)
{
    return std::all_of(bytes.begin(), bytes.end(), [](char c) { return (uchar(c) & 0x80) == 0; });
}

void anadirCelda(QString &texto, QByteArrayView valor)
{
    // These characters would break the cell or row apart when pasted, so the value is quoted and
    // its quotes doubled: a"b becomes "a""b".
    const bool comillas = std::any_of(valor.begin(), valor.end(),
                                      [](char c) { return c == '\t' || c == '\n' || c == '\r' || c == '"'; });
    if (!comillas) {
        // ASCII bytes mean the same in Latin-1, which spares the UTF-8 decoding for the common
        // case.
        if (esAscii(valor))
            texto.append(QLatin1StringView(valor.data(), valor.size()));
        else
            texto.append(QString::fromUtf8(valor));
        return;
    }
    QString doblado = QString::fromUtf8(valor);
    doblado.replace(u'"', QStringLiteral("\"\""));
    texto.append(u'"').append(doblado).append(u'"');
}

void anadirCelda(QString &texto, const QString &valor)
{
    const QByteArray bytes = valor.toUtf8();
    anadirCelda(texto, QByteArrayView(bytes));
}

} // namespace

// Returns an empty text both when nothing is selected and when parar stops it, so a caller that
// can stop it must look at its flag. parar, progreso and cambios may be left empty.
QString textoParaCopiar(const RowStore &filas, const QStringList &nombres, const QItemSelection &seleccion,
                        bool cabeceras, const std::atomic<bool> *parar, const std::function<void(qint64)> &progreso,
                        const RowEdits *cambios)
{
    const Tramos partes(seleccion, cambios ? cambios->rowCount() : filas.rowCount());
    if (partes.tramos.empty())
        return {};
    QString texto;
    if (cabeceras) {
        for (size_t i = 0; i < partes.columnas.size(); ++i) {
            if (i > 0)
                texto.append(u'\t');
            anadirCelda(texto, nombres.value(partes.columnas[i]));
        }
        texto.append(u'\n');
    }
    qint64 hechas = 0;
    // Writes one row and returns false if asked to stop. A null lector marks a row that is not in
    // the store, whose values can come only from cambios.
    const auto fila = [&](const Tramos::Tramo &tramo, qint64 f, const RowStore::Reader *lector) -> bool {
        for (size_t i = 0; i < partes.columnas.size(); ++i) {
            if (i > 0)
                texto.append(u'\t');
            // A gap keeps its tab, so the columns stay aligned: with columns 1, 2 and 4 and only 4
            // selected, the row is two tabs and the value.
            if (!tramo.marcadas[i])
                continue;
            const int c = partes.columnas[i];
            // A row in conflict is taken whole from cambios, even the cells not changed. Without
            // cambios the runs end within the stored rows, so lector is not null.
            if (cambios && (!lector || cambios->changed(f, c) || cambios->inConflict(f))) {
                if (const RowEdits::Value v = cambios->value(f, c))
                    anadirCelda(texto, QByteArrayView(*v));
                continue;
            }
            const RowStore::Cell &celda = (*lector)[c];
            // A NULL adds nothing, so in the copy it looks the same as an empty text.
            if (!celda.null)
                anadirCelda(texto, celda.bytes);
        }
        texto.append(u'\n');
        // Checked every 4096 rows to keep the cost low. Relaxed order is enough, as the flag
        // guards no other data.
        if (++hechas % 4096 == 0) {
            if (parar && parar->load(std::memory_order_relaxed))
                return false;
            if (progreso)
                progreso(hechas);
        }
        return true;
    };
    const qint64 leidas = filas.rowCount();
    // A run may cross from stored rows to added ones: with 100 stored, rows 98 to 102 take 98 and
    // 99 from the reader and the other three from cambios.
    for (const Tramos::Tramo &tramo : partes.tramos) {
        RowStore::Reader lector(filas, tramo.desde);
        while (lector.row() + 1 < std::min(tramo.hasta, leidas) && lector.next()) {
            if (!fila(tramo, lector.row(), &lector))
                return {};
        }
        // Rows added in the grid, after the rows read.
        for (qint64 f = std::max(tramo.desde, leidas); f < tramo.hasta; ++f) {
            if (!fila(tramo, f, nullptr))
                return {};
        }
    }
    return texto;
}

// Returns an object only when a background copy has started. Null means there is nothing more to
// wait for: nothing to copy, already copied, or declined by the user. The object deletes itself
// when it ends, so the pointer must not be used after its last signal.
CopiaRejilla *CopiaRejilla::empezar(QWidget *ventana, const QueryModel *modelo, const QItemSelection &seleccion,
                                    bool cabeceras)
{
    const std::shared_ptr<const RowStore> almacen = modelo ? modelo->query()->store() : nullptr;
    if (!almacen)
        return nullptr;
    // What the grid shows: the changes not applied as they stand, taken as they are now.
    const std::shared_ptr<const RowEdits> cambios =
        modelo->hasEdits() ? std::make_shared<const RowEdits>(*modelo->edits()) : nullptr;
    // Only the rows the grid shows: a result still arriving has more in its store.
    const Tramos partes(seleccion, cambios ? cambios->rowCount() : std::min<qint64>(almacen->rowCount(), modelo->rowCount()));
    if (partes.tramos.empty())
        return nullptr;
    // The headers are read here so that the task does not need the model.
    QStringList nombres;
    for (int c = 0; c < modelo->columnCount(); ++c)
        nombres << modelo->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
    const qint64 celdas = partes.celdas();
    if (celdas <= kCeldasEnElActo) {
        QApplication::clipboard()->setText(textoParaCopiar(*almacen, nombres, seleccion, cabeceras, nullptr, {}, cambios.get()));
        return nullptr;
    }
    const qint64 bytes = partes.bytesAprox(*almacen);
    if (bytes > kBytesPregunta) {
        QMessageBox pregunta(QMessageBox::Question, ventana ? ventana->windowTitle() : QString(),
                             QStringLiteral("La selección ocupa unos %1 de texto: copiarla lleva tiempo y memoria.\n"
                                            "¿Copiarla al portapapeles?")
                                 .arg(QLocale(QLocale::Spanish, QLocale::Spain).formattedDataSize(bytes)),
                             QMessageBox::NoButton, ventana);
        QPushButton *copiar = pregunta.addButton(QStringLiteral("Copiar"), QMessageBox::AcceptRole);
        pregunta.addButton(QStringLiteral("Cancelar"), QMessageBox::RejectRole);
        pregunta.setDefaultButton(copiar);
        pregunta.exec();
        // Closing the box without choosing counts as declining.
        if (pregunta.clickedButton() != copiar)
            return nullptr;
    }
    return new CopiaRejilla(almacen, cambios, nombres, seleccion, cabeceras, partes.filas());
}

CopiaRejilla::CopiaRejilla(std::shared_ptr<const RowStore> almacen, std::shared_ptr<const RowEdits> cambios,
                           QStringList nombres, QItemSelection seleccion, bool cabeceras, qint64 filas)
    : m_filas(filas)
{
    // The task owns its names and selection and shares the store and the copy of the changes, so
    // they live as long as it needs them.
    m_tarea.start(QStringLiteral("copiar la selección"), [this, almacen = std::move(almacen), cambios = std::move(cambios),
                   nombres = std::move(nombres), seleccion = std::move(seleccion),
                   cabeceras](const BackgroundTask::Context &contexto) {
        QElapsedTimer reloj;
        reloj.start();
        const auto avisar = [&](qint64 hechas) {
            // Often enough to see it move, seldom enough not to load the window.
            if (reloj.elapsed() < 100)
                return;
            reloj.restart();
            contexto.reply([this, hechas] { emit progreso(hechas, m_filas); });
        };
        QString texto = textoParaCopiar(*almacen, nombres, seleccion, cabeceras, &contexto.cancelFlag(), avisar, cambios.get());
        // The flag decides, not the text: a cancellation after the last check in textoParaCopiar
        // leaves a full text, which is dropped too.
        if (contexto.cancelled()) {
            contexto.reply([this] {
                emit cancelada();
                deleteLater();
            });
            return;
        }
        contexto.reply([this, texto = std::move(texto)]() mutable {
            // The clipboard holds the one copy of the text from here on.
            QApplication::clipboard()->setText(std::exchange(texto, QString()));
            emit terminada(m_filas);
            deleteLater();
        });
    });
}

CopiaRejilla::~CopiaRejilla() = default;

void CopiaRejilla::cancelar()
{
    m_tarea.cancel();
}

// Reads cells parted by tabs and rows parted by line breaks. Rows keep their own length, with no
// padding. If a quote is never closed, the rest of the text belongs to that cell.
QList<QStringList> celdasPegadas(const QString &texto)
{
    QList<QStringList> filas;
    QStringList fila;
    QString celda;
    bool entreComillas = false;
    bool empezada = false; // the cell holds something, or began with a quote
    const qsizetype n = texto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texto[i];
        if (entreComillas) {
            // Two quotes inside a quoted cell stand for one, and the second is skipped so that it
            // does not close the cell.
            if (c == u'"' && i + 1 < n && texto[i + 1] == u'"') {
                celda += u'"';
                ++i;
            } else if (c == u'"') {
                entreComillas = false;
            } else {
                // Tabs and line breaks between quotes are part of the value.
                celda += c;
            }
            continue;
        }
        // A quote opens a quoted cell only at its start: 5" keeps its quote as it is.
        if (c == u'"' && !empezada) {
            entreComillas = true;
            empezada = true;
        } else if (c == u'\t') {
            fila << std::exchange(celda, QString());
            empezada = false;
        } else if (c == u'\n' || c == u'\r') {
            // A carriage return with its line feed ends one row, not two.
            if (c == u'\r' && i + 1 < n && texto[i + 1] == u'\n')
                ++i;
            fila << std::exchange(celda, QString());
            filas << std::exchange(fila, QStringList());
            empezada = false;
        } else {
            celda += c;
            empezada = true;
        }
    }
    // Keeps a last row that has no line break. "a" followed by a break gives one row and no empty
    // one after it, while "a" and a tab give two cells, the second empty.
    if (empezada || !celda.isEmpty() || !fila.isEmpty()) {
        fila << celda;
        filas << fila;
    }
    return filas;
}
