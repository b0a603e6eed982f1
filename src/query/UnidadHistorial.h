#pragma once

#include "platform/history/HistoryStore.h"

#include <QDialog>
#include <QTimer>

namespace Ui {
class TformHistorial;
}
class Historial;

// The statements sent, newest first, searched as the user types. Insertar puts the
// chosen text into the editor at the caret; nothing here runs it.
class TformHistorial : public QDialog
{
    Q_OBJECT
public:
    explicit TformHistorial(Historial *historial, QWidget *parent = nullptr);
    ~TformHistorial() override;

    Ui::TformHistorial *ui;

    // Reads the list again (when shown, after the search words or the filter change).
    void buscar();
    // The text of the selected entry, or empty.
    QString textoElegido() const;

signals:
    void insertar(const QString &texto);

private:
    const HistoryEntry *elegida() const;
    void mostrar(quint64 peticion, const QVector<HistoryEntry> &entradas);
    void mostrarElegida();
    void bInsertarClick();
    void bCopiarClick();
    void bBorrarClick();

    Historial *m_historial;
    QTimer m_espera;
    quint64 m_peticion = 0;
    QVector<HistoryEntry> m_entradas;
};
