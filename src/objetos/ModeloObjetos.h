#pragma once

#include "connection/Catalogo.h"

#include <QAbstractItemModel>
#include <QPointer>
#include <QSet>
#include <QTimer>

#include <memory>
#include <unordered_map>
#include <vector>

// The object browser's tree over a connection's catalog: the connection, its schemas,
// a folder per kind of object that has members, the objects, and under a table or a
// view its columns, indexes and foreign keys. Each level is asked of the catalog when
// first expanded and shows "Leyendo…" meanwhile. A folder keeps its members as indexes
// into the catalog's list, whose names the catalog keeps folded (case and accents) in
// one text, so a hidden row costs a few bytes and the filter never goes to the server;
// its rows are handed to the view a slice at a time.
class ModeloObjetos : public QAbstractItemModel
{
    Q_OBJECT
public:
    enum class Clase { Raiz, Conexion, Esquema, Carpeta, Objeto, Grupo, Elemento, Aviso };
    enum Rol { RolClase = Qt::UserRole + 1 };
    static constexpr int kTanda = 2000;

    explicit ModeloObjetos(QObject *parent = nullptr);
    ~ModeloObjetos() override;

    // What the tree shows: the catalog of a connection and how the connection reads.
    void ponerCatalogo(Catalogo *catalogo, const QString &descripcion);
    Catalogo *catalogo() const { return m_catalogo; }

    // Keeps the rows of the levels read whose name holds texto, without regard to case
    // or accents; a schema stays while its name or one of its objects does. For schemas
    // whose objects were not read, the server is asked (once the typing stops) which of
    // them hold a matching name, and those stay too.
    void filtrar(const QString &texto);
    // How long the typing must stop before the server is asked.
    static constexpr int kEsperaBusquedaMs = 300;
    const QString &filtro() const { return m_filtro; }
    static QString plegado(const QString &texto);

    Clase clase(const QModelIndex &indice) const;
    // The schema an index lies in ("" for the data source's own), and the object it is.
    QString esquema(const QModelIndex &indice) const;
    const Catalogo::Objeto *objeto(const QModelIndex &indice) const;
    // Whether the level under an index is being read.
    bool leyendo(const QModelIndex &indice) const;
    // Reads the level under an index again (or for the first time).
    void actualizar(const QModelIndex &indice);
    // Stops the reading of the level at or above an index and empties it: the index of
    // the row it was under, or an invalid one when nothing was being read there.
    QModelIndex cancelar(const QModelIndex &indice);

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    QStringList mimeTypes() const override;
    QMimeData *mimeData(const QModelIndexList &indexes) const override;

    // The name of an object as it goes into a statement.
    QString nombreParaSQL(const QModelIndex &indice) const;

private:
    struct Nodo;
    Nodo *nodoPadre(const QModelIndex &indice) const;
    // The container an index stands for; an object's is made only when crear.
    Nodo *nodo(const QModelIndex &indice, bool crear = false) const;
    QModelIndex indiceDe(const Nodo *n) const;
    // Whether the view shows the node as a row now (its ancestors' lists all hold it).
    bool aLaVista(const Nodo *n) const;
    int filaDe(const Nodo *n) const;
    int avisos(const Nodo *n) const;
    int hijosVisibles(const Nodo *n) const;
    Catalogo::Estado estado(const Nodo *n) const;
    Catalogo::Estado pedir(Nodo *n, bool deNuevo);
    QString aviso(const Nodo *n) const;
    void construir(Nodo *n);
    void alLlegar();
    void reiniciar();
    // Puts the visible rows of a container anew, telling the view what went and came.
    void mostrar(Nodo *n, const std::function<void()> &cambiar);
    // The members of a folder whose name holds the filter.
    std::vector<int> quePasa(const Nodo *carpeta) const;
    void filtrarCarpeta(Nodo *carpeta);
    bool esquemaPasa(const Nodo *esquema) const;
    // The rows of a container become nuevos (the first filas of them; 0 is all), row by
    // row, so what stays keeps its place and what is expanded stays expanded.
    void cambiarVisibles(Nodo *n, std::vector<int> nuevos, size_t filas);
    // The schemas shown anew under the filter.
    void filtrarEsquemas();
    void buscarEnElServidor();

    QPointer<Catalogo> m_catalogo;
    QString m_descripcion;
    QString m_filtro;
    QString m_textoFiltro; // as typed, for the server's LIKE
    // The unread schemas the server says hold a name that passes m_filtro.
    QSet<QString> m_conCoincidencias;
    QTimer m_busqueda;
    std::unique_ptr<Nodo> m_raiz;
    std::vector<Nodo *> m_esperando;
};
