#pragma once

#include "SesionesServidor.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QSortFilterProxyModel>

#include <vector>

// The server's sessions as a table. A new reading is merged in place: a session that
// stays keeps its row (only what changed is told), those gone are removed and the new
// ones added at the end, so the view keeps its scroll, its sort and its selection.
class ModeloSesiones : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Dialecto = SesionesServidor::Dialecto;
    // The value a column sorts by.
    static constexpr int RolOrden = Qt::UserRole;

    explicit ModeloSesiones(QObject *parent = nullptr);

    void ponerDialecto(Dialecto dialecto);
    Dialecto dialecto() const { return m_dialecto; }
    void actualizar(std::vector<SesionServidor> sesiones);
    void vaciar() { actualizar({}); }

    const SesionServidor &sesion(int fila) const { return m_sesiones[size_t(fila)]; }
    // The row of a session by its key, or -1.
    int fila(const QString &clave) const { return m_filas.value(clave, -1); }

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // How much of a statement a cell of the list shows, on one line.
    static constexpr int kCaracteresEnLista = 200;

private:
    enum class Columna { Id, Instancia, Sid, Serie, Usuario, Host, Bd, Comando, Tiempo, Estado, Progreso, Sentencia,
                         Propia };
    QVariant valor(const SesionServidor &s, Columna c, bool paraOrdenar) const;
    void indexar();

    Dialecto m_dialecto = Dialecto::MySQL;
    std::vector<Columna> m_columnas;
    std::vector<SesionServidor> m_sesiones;
    QHash<QString, int> m_filas;
};

// The list as the user reads it: the filter text and whether inactive sessions show.
class FiltroSesiones : public QSortFilterProxyModel
{
    Q_OBJECT
public:
    explicit FiltroSesiones(ModeloSesiones *modelo, QObject *parent = nullptr);
    void ponerTexto(const QString &texto);
    void mostrarInactivas(bool mostrar);

protected:
    bool filterAcceptsRow(int fila, const QModelIndex &padre) const override;

private:
    ModeloSesiones *m_modelo;
    QString m_texto;
    bool m_inactivas = false;
};
