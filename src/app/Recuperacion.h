#pragma once

#include "platform/RecoveryStore.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QTimer>

#include <functional>

class SqlEditor;

// Keeps the texts of "SQL" and "Última SQL ejecutada", and the caret, in the recovery
// store: a couple of seconds after a change, when the window loses the focus, and when
// it closes. At start it gives them back, however the program last ended. A large text
// is copied a piece per turn of the event loop, so the window never waits for it.
class Recuperacion : public QObject
{
    Q_OBJECT
public:
    Recuperacion(const QString &carpeta, SqlEditor *editor, SqlEditor *ultima, QObject *parent = nullptr);

    // At start: puts the recovered texts back. The memo of the last statement takes
    // the recovered one only when it is newer than the last-statement file. Returns
    // what could not be restored, or empty text.
    QString restaurar(const QString &rutaUltimaSQL);
    // Copies the texts now and writes them in the background.
    void guardarYa();
    // The last copy, written before returning: for closing.
    void terminar();
    // The last copy could not be written: the editor's text is in no copy.
    bool sinCopia() const { return m_almacen.behind(); }
    QString carpeta() const;

    // Texts other instances left and none holds now, newest first.
    QList<RecoveryStore::Orphan> huerfanos() const { return m_almacen.orphans(); }
    // Adds an orphan's text at the end of the editor, after a blank line, with the caret
    // at its start; its file goes once the editor's copy holds it. What went wrong, or
    // empty text.
    QString anadirHuerfano(const QString &ruta);
    // Removes an orphan's file; what went wrong, or empty text.
    QString descartarHuerfano(const QString &ruta);

    // The other SQL sheets: what each holds now, read at every copy; their editors are
    // watched for changes like the first one.
    using Hoja = RecoveryStore::Texts::Sheet;
    void leerHojasCon(std::function<QList<Hoja>()> leer) { m_leerHojas = std::move(leer); }
    void vigilar(SqlEditor *editor);
    // A sheet came, went or was renamed.
    void hojasCambiadas() { alCambiar(true); }
    // The other sheets restaurar() found, in their order.
    QList<Hoja> hojasRecuperadas() const { return m_hojasRecuperadas; }

    // Opening a large file replaces the editor's whole document: its text is kept here
    // first, and given back by restaurarReemplazado().
    void apartarReemplazado();
    bool hayReemplazado() const { return !m_reemplazado.isEmpty(); }
    void restaurarReemplazado();

    static constexpr int kEsperaMs = 1500;
    // Texts above this are copied in pieces of this size, one per turn of the event loop.
    static constexpr qsizetype kPiezaBytes = 8 * 1024 * 1024;

signals:
    void reemplazadoCambiado();
    // Writing the copy failed; said once until a write succeeds again.
    void aviso(const QString &texto);
    // A copy was written again after one had failed.
    void copiaAlDia();

private:
    void alCambiar(bool modificado);
    void copiarPieza();
    void enviar();
    QList<Hoja> hojas() const;

    RecoveryStore m_almacen;
    QPointer<SqlEditor> m_editor;
    QPointer<SqlEditor> m_ultima;
    QTimer m_espera;
    QTimer m_piezas;
    // The copy being made of the editor's text.
    QByteArray m_copia;
    qsizetype m_copiados = 0;
    bool m_copiando = false;
    bool m_cambioDuranteCopia = false;
    QByteArray m_reemplazado;
    std::function<QList<Hoja>()> m_leerHojas;
    QList<QPointer<SqlEditor>> m_otros;
    QList<Hoja> m_hojasRecuperadas;
    bool m_apartando = false;
};
