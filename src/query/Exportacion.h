#pragma once

#include "platform/Async.h"

#include <QObject>
#include <QString>

#include <memory>

class Query;
class QWidget;

// Writes the whole current result of a query to a CSV file (RFC 4180, UTF-8, with a
// header row, optionally after a byte-order mark so spreadsheets read it as UTF-8) or
// to an Excel workbook whose columns are as wide as their titles and first rows, on a thread of its own that reads the row
// store as it fills. The file appears only when it is complete: it is written aside
// and renamed. A statement that fails, is cancelled or replaced before its last row
// fails the export too; a cancelled or failed export leaves the old file as it was
// and nothing beside it. It deletes itself once it has told how it ended, so it
// lives on the heap.
class Exportacion : public QObject
{
    Q_OBJECT
public:
    enum class Formato { CsvComa, CsvPuntoYComa, Xlsx };

    // Asks where and how to save, then starts; null when the user gives up. The format
    // and the byte-order mark chosen are remembered; the first time, the separator is ";"
    // where the decimal separator is a comma (as spreadsheets there expect).
    static Exportacion *pedirYEmpezar(QWidget *ventana, Query *consulta);
    // The format a name asks for: its extension, else the filter chosen.
    static Formato formatoPara(const QString &ruta, Formato delFiltro);

    // bom: a CSV file begins with the UTF-8 byte-order mark.
    Exportacion(Query *consulta, const QString &ruta, Formato formato, QObject *parent = nullptr, bool bom = false);
    ~Exportacion() override;

    void cancelar();

    static constexpr int kMaxExcelChars = 32767;

signals:
    void progreso(qint64 filas);
    void terminada(qint64 filas);
    void cancelada();
    void fallida(const QString &mensaje);

private:
    struct Estado;
    std::shared_ptr<Estado> m_estado;
    BackgroundTask m_tarea{this};
};
