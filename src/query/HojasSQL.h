#pragma once

#include "platform/RecoveryStore.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVector>

class HojaSQL;
class QAbstractItemModel;
class QTabWidget;
class QWidget;
class ResultGrid;
class SqlEditor;
class Tmd;

// The SQL sheets of the page control: "SQL" first, the sheets the user adds after it,
// "Última SQL ejecutada" last. Each sheet runs on sessions of its own; the grid shows
// the result of the sheet on top (or of the last one shown, while "Última SQL
// ejecutada" is on top), and panel 1 what that sheet says.
class HojasSQL : public QObject
{
    Q_OBJECT
public:
    HojasSQL(Tmd *modulo, QTabWidget *paginas, SqlEditor *primera, ResultGrid *rejilla, QObject *parent = nullptr);
    ~HojasSQL() override;

    // The sheet on top, or the last one shown when "Última SQL ejecutada" is on top.
    HojaSQL *actual() const { return m_mostrada; }
    // An SQL sheet is on top.
    bool sqlEncima() const;
    const QVector<HojaSQL *> &hojas() const { return m_hojas; }
    // A statement of any sheet runs.
    bool algunaEjecutando() const;

    // Adds a sheet before "Última SQL ejecutada" and puts it on top; an empty name
    // gives the next "SQL N".
    HojaSQL *nueva(const QString &nombre = QString());
    // Closes an added sheet (the first one stays); one whose statement runs is closed
    // only if the user agrees, and its statement is stopped. False when it stays.
    bool cerrar(HojaSQL *hoja, QWidget *ventana);
    // The next page, or the one before, round the page control.
    void pasar(int paso);
    // Asks for a new name for the added sheet at a page.
    void renombrar(int pagina, QWidget *ventana);

    // The first sheet's result now comes from origen (a connection of another kind).
    void mostrarOrigen(QAbstractItemModel *origen);
    // Every sheet's editor, the first one's first.
    QVector<SqlEditor *> editores() const;

    // The added sheets, for the recovery copy, and back.
    QList<RecoveryStore::Texts::Sheet> paraGuardar() const;
    void restaurar(const QList<RecoveryStore::Texts::Sheet> &hojas);

    // What the caption of a sheet whose statement runs starts with.
    static QString marcaEjecutando() { return QStringLiteral("● "); }

signals:
    // What panel 1 and its tip show for the sheet on top.
    void panel(const QString &texto);
    void resumen(const QString &texto);
    // A statement was sent from some sheet, as "Última SQL ejecutada" shows it.
    void ultimaSQL(const QString &sentencia);
    // What the window's actions depend on changed.
    void estadoCambiado();
    // A sheet came (its editor wants the window's hooks), went or was renamed.
    void hojaCreada(HojaSQL *hoja);
    void hojasCambiadas();

private:
    HojaSQL *crear(SqlEditor *editor, bool primera, const QString &nombre);
    void alCambiarPagina();
    void ponerTitulo(HojaSQL *hoja);
    QString siguienteNombre() const;
    HojaSQL *enPagina(int pagina) const;
    int paginaDe(const HojaSQL *hoja) const;

    Tmd *m_modulo;
    QTabWidget *m_paginas;
    ResultGrid *m_rejilla;
    QVector<HojaSQL *> m_hojas;
    HojaSQL *m_mostrada = nullptr;
    QAbstractItemModel *m_origen = nullptr;
};
