/*
 * Holds the server's sessions as table rows and merges each new reading into them by session key,
 * with a proxy that filters and sorts the result. m_sesiones holds the rows in order, m_filas maps
 * each key to its row, and m_columnas decides which field a column shows, so the three must change
 * together. A reading goes through actualizar in fixed steps: removals, then changes, then
 * additions. The proxy sorts by the raw values under RolOrden, while the view gets the formatted
 * text.
 */
#include "ModeloSesiones.h"

#include <QFont>

namespace {

// One line of a statement for the list: control characters become spaces.
QString enUnaLinea(const QString &texto)
{
    // The text is cut before the loop, so a very long statement costs no more than 200 characters
    // of work; the ellipsis then comes on top of those 200.
    QString linea = texto.left(ModeloSesiones::kCaracteresEnLista);
    for (QChar &c : linea) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = u' ';
    }
    if (texto.size() > ModeloSesiones::kCaracteresEnLista)
        linea += u'…';
    return linea;
}

// A negative time gives an empty text. Below ten seconds one decimal is shown, so 1500 gives "1,5
// s"; from there on whole seconds are shown with the rest dropped, so 10999 gives "10 s".
QString tiempo(qint64 ms)
{
    if (ms < 0)
        return {};
    // Seconds as the rest of the program writes numbers: "1,5 s", "1.234 s".
    if (ms < 10000)
        return QString::number(ms / 1000.0, 'f', 1).replace(u'.', u',') + QStringLiteral(" s");
    QString texto = QString::number(ms / 1000);
    // Dots go in from the right, so the positions still to be visited do not move: "1234567"
    // becomes "1234.567" at 4 and then "1.234.567" at 1. Stopping at 0 keeps a three-digit number
    // from getting a leading dot.
    for (qsizetype i = texto.size() - 3; i > 0; i -= 3)
        texto.insert(i, u'.');
    return texto + QStringLiteral(" s");
}

} // namespace

ModeloSesiones::ModeloSesiones(QObject *parent) : QAbstractTableModel(parent)
{
    ponerDialecto(Dialecto::MySQL);
}

void ModeloSesiones::ponerDialecto(Dialecto dialecto)
{
    // The test for empty columns lets the constructor's call through: m_dialecto already starts as
    // MySQL, but no columns have been set yet.
    if (dialecto == m_dialecto && !m_columnas.empty())
        return;
    // The number and meaning of the columns change, which only a full reset can tell a view. The
    // sessions are dropped with them, so the table stays empty until the next actualizar.
    beginResetModel();
    m_dialecto = dialecto;
    m_sesiones.clear();
    m_filas.clear();
    if (dialecto == Dialecto::Oracle)
        m_columnas = {Columna::Instancia, Columna::Sid, Columna::Serie, Columna::Propia, Columna::Usuario,
                      Columna::Estado, Columna::Host, Columna::Bd, Columna::Comando, Columna::Tiempo,
                      Columna::Sentencia};
    else
        m_columnas = {Columna::Id, Columna::Propia, Columna::Usuario, Columna::Host, Columna::Bd, Columna::Comando,
                      Columna::Tiempo, Columna::Estado, Columna::Progreso, Columna::Sentencia};
    endResetModel();
}

// Rebuilds the key-to-row map from scratch, needed whenever rows have shifted.
void ModeloSesiones::indexar()
{
    m_filas.clear();
    m_filas.reserve(qsizetype(m_sesiones.size()));
    for (size_t i = 0; i < m_sesiones.size(); ++i)
        m_filas.insert(m_sesiones[i].clave(), int(i));
}

// Merges a reading into the rows. Keys must be unique within one reading, since each key stands
// for a single row; an empty reading removes every row.
void ModeloSesiones::actualizar(std::vector<SesionServidor> nuevas)
{
    QHash<QString, int> llegadas;
    llegadas.reserve(qsizetype(nuevas.size()));
    for (size_t i = 0; i < nuevas.size(); ++i)
        llegadas.insert(nuevas[i].clave(), int(i));

    // Those gone, from the end, a run of rows at a time.
    for (int fila = int(m_sesiones.size()) - 1; fila >= 0;) {
        if (llegadas.contains(m_sesiones[size_t(fila)].clave())) {
            --fila;
            continue;
        }
        int primera = fila;
        while (primera > 0 && !llegadas.contains(m_sesiones[size_t(primera - 1)].clave()))
            --primera;
        beginRemoveRows({}, primera, fila);
        m_sesiones.erase(m_sesiones.begin() + primera, m_sesiones.begin() + fila + 1);
        endRemoveRows();
        fila = primera - 1;
    }
    // Removals have moved the rows below them, so the map is rebuilt before dataChanged goes out
    // and a listener may call fila().
    indexar();

    // Those that stay, where they are. What changed is told once, as the span from the
    // first changed row to the last: a sorting proxy then sorts once, not once a row.
    std::vector<bool> puestas(nuevas.size(), false);
    int primeraCambiada = -1, ultimaCambiada = -1;
    for (size_t fila = 0; fila < m_sesiones.size(); ++fila) {
        // Every row left has its key in llegadas, because the loop above removed the others, so
        // the lookup cannot fall back to a default 0.
        const int i = llegadas.value(m_sesiones[fila].clave());
        puestas[size_t(i)] = true;
        // An equal session is left alone and does not widen the span that is told as changed.
        if (m_sesiones[fila] == nuevas[size_t(i)])
            continue;
        // The session is moved out of nuevas; its mark in puestas keeps the emptied element from
        // being added again below.
        m_sesiones[fila] = std::move(nuevas[size_t(i)]);
        if (primeraCambiada < 0)
            primeraCambiada = int(fila);
        ultimaCambiada = int(fila);
    }
    // If rows 2 and 7 changed, the span told is 2 to 7, including the unchanged rows between them;
    // with no change nothing is emitted.
    if (primeraCambiada >= 0)
        emit dataChanged(index(primeraCambiada, 0), index(ultimaCambiada, int(m_columnas.size()) - 1));

    // The new ones at the end.
    std::vector<SesionServidor> altas;
    for (size_t i = 0; i < nuevas.size(); ++i) {
        if (!puestas[i])
            altas.push_back(std::move(nuevas[i]));
    }
    // beginInsertRows needs at least one row, so an empty batch must not reach it.
    if (!altas.empty()) {
        const int primera = int(m_sesiones.size());
        beginInsertRows({}, primera, primera + int(altas.size()) - 1);
        for (SesionServidor &s : altas) {
            // The size before push_back is the row the session is about to take.
            m_filas.insert(s.clave(), int(m_sesiones.size()));
            m_sesiones.push_back(std::move(s));
        }
        endInsertRows();
    }
}

int ModeloSesiones::rowCount(const QModelIndex &parent) const
{
    // A table has no rows under a cell, so a valid parent gives 0.
    return parent.isValid() ? 0 : int(m_sesiones.size());
}

int ModeloSesiones::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_columnas.size());
}

// Gives the field behind a column, formatted for display or raw for sorting. Only the time and the
// statement differ between the two.
QVariant ModeloSesiones::valor(const SesionServidor &s, Columna c, bool paraOrdenar) const
{
    switch (c) {
    case Columna::Id:
    case Columna::Sid:
        return s.id;
    case Columna::Instancia:
        // Instance 0 is shown as an empty cell, not as a number.
        return s.instancia ? QVariant(s.instancia) : QVariant(QString());
    case Columna::Serie:
        return s.serie;
    case Columna::Usuario:
        return s.usuario;
    case Columna::Host:
        return s.host;
    case Columna::Bd:
        return s.bd;
    case Columna::Comando:
        return s.comando;
    case Columna::Tiempo:
        // Sorting needs the number: as text, "10 s" would come before "9,0 s".
        return paraOrdenar ? QVariant(s.tiempoMs) : QVariant(tiempo(s.tiempoMs));
    case Columna::Estado:
        return s.estado;
    case Columna::Progreso:
        return s.progreso;
    case Columna::Sentencia:
        return paraOrdenar ? QVariant(s.sentencia) : QVariant(enUnaLinea(s.sentencia));
    case Columna::Propia:
        return s.propia;
    }
    return {};
}

QVariant ModeloSesiones::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const SesionServidor &s = m_sesiones[size_t(index.row())];
    const Columna c = m_columnas[size_t(index.column())];
    switch (role) {
    case Qt::DisplayRole:
        return valor(s, c, false);
    case RolOrden:
        return valor(s, c, true);
    case Qt::TextAlignmentRole:
        if (c == Columna::Id || c == Columna::Sid || c == Columna::Serie || c == Columna::Instancia
            || c == Columna::Tiempo)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    // Sessions with something in propia are shown in bold across the whole row.
    case Qt::FontRole:
        if (!s.propia.isEmpty()) {
            QFont negrita;
            negrita.setBold(true);
            return negrita;
        }
        return {};
    default:
        return {};
    }
}

QVariant ModeloSesiones::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    // Both dialects share the same fields under different titles: the field bd is headed
    // "Programa" for Oracle and "Base de datos" otherwise.
    const bool oracle = m_dialecto == Dialecto::Oracle;
    switch (m_columnas[size_t(section)]) {
    case Columna::Id:
        return QStringLiteral("Id");
    case Columna::Instancia:
        return QStringLiteral("Instancia");
    case Columna::Sid:
        return QStringLiteral("SID");
    case Columna::Serie:
        return QStringLiteral("Serie");
    case Columna::Usuario:
        return QStringLiteral("Usuario");
    case Columna::Host:
        return oracle ? QStringLiteral("Máquina") : QStringLiteral("Host");
    case Columna::Bd:
        return oracle ? QStringLiteral("Programa") : QStringLiteral("Base de datos");
    case Columna::Comando:
        return oracle ? QStringLiteral("Tipo") : QStringLiteral("Orden");
    case Columna::Tiempo:
        return QStringLiteral("Tiempo");
    case Columna::Estado:
        return QStringLiteral("Estado");
    case Columna::Progreso:
        return QStringLiteral("Progreso");
    case Columna::Sentencia:
        return QStringLiteral("Sentencia");
    case Columna::Propia:
        return QStringLiteral("Del programa");
    }
    return {};
}

FiltroSesiones::FiltroSesiones(ModeloSesiones *modelo, QObject *parent)
    : QSortFilterProxyModel(parent), m_modelo(modelo)
{
    setSourceModel(modelo);
    // Sorting by the display text would order times as strings.
    setSortRole(ModeloSesiones::RolOrden);
    setDynamicSortFilter(true);
}

void FiltroSesiones::ponerTexto(const QString &texto)
{
    // An unchanged text returns early, since invalidateFilter tests every row again.
    if (texto == m_texto)
        return;
    m_texto = texto;
    invalidateFilter();
}

void FiltroSesiones::mostrarInactivas(bool mostrar)
{
    if (mostrar == m_inactivas)
        return;
    m_inactivas = mostrar;
    invalidateFilter();
}

bool FiltroSesiones::filterAcceptsRow(int fila, const QModelIndex &) const
{
    // The row given here is the source model's, so it can index sesion() directly without mapping.
    return SesionesServidor::pasaFiltro(m_modelo->sesion(fila), m_texto, m_inactivas);
}
