#pragma once

#include <QPointer>
#include <QWidget>

class Catalogo;
class ModeloObjetos;
class QModelIndex;
class QTreeView;

namespace Ui {
class PanelObjetos;
}

// The object browser: a filter box over the tree of a connection's catalog, and what
// the user can do with an object. What reaches the editor or a sheet goes out as a
// signal; the window decides where it lands.
class PanelObjetos : public QWidget
{
    Q_OBJECT
public:
    explicit PanelObjetos(QWidget *parent = nullptr);
    ~PanelObjetos() override;

    // What the tree shows; null when no connection is open.
    void ponerCatalogo(Catalogo *catalogo, const QString &descripcion);
    ModeloObjetos *modelo() const { return m_modelo; }
    QTreeView *arbol() const;

    // The actions of the context menu, on the object at an index.
    void verDdl(const QModelIndex &indice);
    void primerasFilas(const QModelIndex &indice);
    void contarFilas(const QModelIndex &indice);
    void copiarNombre(const QModelIndex &indice);

signals:
    // A name to put at the editor's caret.
    void ponerEnEditor(const QString &texto);
    // A text for a new SQL sheet, run at once when ejecutar.
    void abrirEnHoja(const QString &texto, bool ejecutar);
    // Something to tell the user in the status bar.
    void aviso(const QString &texto);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void menu(const QPoint &donde);
    void usar(const QModelIndex &indice);
    void recordarAbiertos();
    void reabrir(const QModelIndex &padre, int desde, int hasta);

    Ui::PanelObjetos *ui;
    ModeloObjetos *m_modelo;
    // The paths of the rows expanded before the catalog was read anew, opened again
    // as their levels arrive.
    QList<QStringList> m_abiertos;
};
