#pragma once

#include "platform/Async.h"

#include <QItemSelection>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>

class QueryModel;
class QWidget;
class RowEdits;
class RowStore;

// The selected cells of a result as tab-separated text, rows in order, each cell's
// whole value; a value holding a tab, a line break or a quote goes in quotes, as
// spreadsheets read it. With cabeceras, the columns' names come first. Every selected
// row shows the same columns, the union of those selected. It reads the row store by
// the selection's ranges, never cell by cell through a list of indexes. progreso gets
// the rows written so far now and then; an empty text is returned once parar is set.
// With cambios, what the grid shows is copied: changed cells and added rows as they stand.
QString textoParaCopiar(const RowStore &filas, const QStringList &nombres, const QItemSelection &seleccion,
                        bool cabeceras, const std::atomic<bool> *parar = nullptr,
                        const std::function<void(qint64)> &progreso = {}, const RowEdits *cambios = nullptr);

// Text as textoParaCopiar writes it, or as a spreadsheet copies it, back into rows of
// cells: a tab between cells, a line break between rows, quotes around a cell that holds
// either (a doubled quote stands for one). A last line break ends the last row.
QList<QStringList> celdasPegadas(const QString &texto);

// Ctrl+C on a grid: a small selection goes to the clipboard at once; a large one is
// written on a thread of its own, with its progress told and Esc to stop it, and a
// huge one is asked about first. It deletes itself once it has told how it ended.
class CopiaRejilla : public QObject
{
    Q_OBJECT
public:
    // Above this many cells the text is written off the window thread.
    static constexpr qint64 kCeldasEnElActo = 20'000;
    // Above this many bytes of text the user is asked first.
    static constexpr qint64 kBytesPregunta = 100LL * 1024 * 1024;

    // Null when there was nothing to copy, it was copied already, or the user gave up.
    static CopiaRejilla *empezar(QWidget *ventana, const QueryModel *modelo, const QItemSelection &seleccion,
                                 bool cabeceras);
    ~CopiaRejilla() override;

    void cancelar();
    qint64 filas() const { return m_filas; }

signals:
    void progreso(qint64 hechas, qint64 filas);
    void terminada(qint64 filas);
    void cancelada();

private:
    CopiaRejilla(std::shared_ptr<const RowStore> almacen, std::shared_ptr<const RowEdits> cambios, QStringList nombres,
                 QItemSelection seleccion, bool cabeceras, qint64 filas);

    qint64 m_filas;
    BackgroundTask m_tarea{this};
};
