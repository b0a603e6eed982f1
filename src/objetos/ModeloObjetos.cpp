/*
 * Presents the catalog's lazily read levels to Qt views as a one-column tree of Nodo containers.
 * An index carries its container, not its own node: internalPointer() is the Nodo whose list holds
 * the row, and nodo() goes from there to the container the row itself opens, if it has one.
 * Reading goes from fetchMore() or actualizar() to pedir(); nodes still loading wait in
 * m_esperando until alLlegar() finds their state changed, and mostrar() swaps the rows through
 * construir(). Filtering goes through cambiarVisibles() instead, which keeps the rows that stay.
 * Both paths must leave the row counts matching what the view was last told.
 */
#include "ModeloObjetos.h"

#include "connection/DdlObjeto.h"

#include <QLocale>
#include <QMimeData>

#include <algorithm>

using Estado = Catalogo::Estado;
using Tipo = Catalogo::Tipo;

// One container of rows. Its rows are an optional notice first, then the children that avisos()
// and hijosVisibles() count; code that turns a row into a child must subtract the notice.
struct ModeloObjetos::Nodo
{
    Clase clase = Clase::Raiz;
    Nodo *padre = nullptr;
    int posicion = 0;     // in the parent's hijos
    QString nombre;       // schema, folder, object or group
    QString esquema;      // the schema it lies in
    Tipo tipo = Tipo::Tabla;
    int objeto = -1;      // an object's place in the catalog's list of its schema
    Estado mostrado = Estado::SinPedir; // the state of its level the rows show
    bool vacio = false;   // between telling the view its rows went and new ones came
    bool pedido = false;  // its level was asked for and is on its way to the catalog
    // Owned, and in the order posicion records. A folder leaves this empty: the nodes of its
    // opened objects are in abiertos.
    std::vector<std::unique_ptr<Nodo>> hijos;
    // The connection: its schemas by place in hijos; a folder: its members by place in
    // the catalog's list. Sorted; the first entregados are rows.
    std::vector<int> visibles;
    size_t entregados = 0;
    // A folder: its members.
    std::vector<int> miembros;
    // Keyed by the object's place in the catalog's list, not by row, so an opened object keeps its
    // node and the detail it read while a filter hides its row. It is mutable because index(),
    // which is const, has to make nodes here.
    mutable std::unordered_map<int, std::unique_ptr<Nodo>> abiertos;
    // A group: the lines it shows and the names they stand for.
    QStringList lineas;
    // Parallel to lineas: entry i is the bare name behind line i, so both must be appended
    // together.
    QStringList nombres;

    // The classes whose level is asked of the catalog on its own. Folders and groups are filled
    // when the level above them is built, so their mostrado stays at SinPedir and means nothing.
    bool lee() const { return clase == Clase::Conexion || clase == Clase::Esquema || clase == Clase::Objeto; }
};

namespace {

struct Carpeta
{
    Tipo tipo;
    const char *titulo;
};
// The order here is the order of the folders under a schema. An object whose type has no entry
// gets no folder and so no row.
constexpr Carpeta kCarpetas[] = {
    {Tipo::Tabla, "Tablas"},         {Tipo::Vista, "Vistas"},         {Tipo::Paquete, "Paquetes"},
    {Tipo::Procedimiento, "Procedimientos"}, {Tipo::Funcion, "Funciones"}, {Tipo::Secuencia, "Secuencias"},
    {Tipo::Sinonimo, "Sinónimos"},   {Tipo::Disparador, "Disparadores"}, {Tipo::Evento, "Eventos"},
};

// The kinds of object that can be expanded. The expand arrow, the fetch and the making of a node
// all depend on this, so they agree on which objects open.
bool tieneDetalle(Tipo tipo)
{
    return tipo == Tipo::Tabla || tipo == Tipo::Vista;
}

// Groups digits the Spanish way whatever the system's locale is: 12345 reads "12.345".
QString numero(qsizetype n)
{
    return QLocale(QLocale::Spanish, QLocale::Spain).toString(qint64(n));
}

} // namespace

// The timer is single shot, so each start() gives one server search. reiniciar() runs here so that
// m_raiz and its connection node exist before a view or filtrar() reaches for them.
ModeloObjetos::ModeloObjetos(QObject *parent) : QAbstractItemModel(parent)
{
    m_busqueda.setSingleShot(true);
    m_busqueda.setInterval(kEsperaBusquedaMs);
    connect(&m_busqueda, &QTimer::timeout, this, &ModeloObjetos::buscarEnElServidor);
    reiniciar();
}

// Defaulted here, where Nodo is a complete type; the header only declares it, and the unique_ptr
// to it could not be destroyed there.
ModeloObjetos::~ModeloObjetos() = default;

// The same catalog with the same description changes nothing, so what is expanded stays so. A null
// catalog leaves a tree without rows. The old catalog is disconnected first, or its signals would
// go on changing a tree that no longer shows it.
void ModeloObjetos::ponerCatalogo(Catalogo *catalogo, const QString &descripcion)
{
    if (m_catalogo == catalogo && m_descripcion == descripcion)
        return;
    if (m_catalogo)
        disconnect(m_catalogo, nullptr, this, nullptr);
    m_catalogo = catalogo;
    m_descripcion = descripcion;
    if (catalogo) {
        connect(catalogo, &Catalogo::llegado, this, &ModeloObjetos::alLlegar);
        connect(catalogo, &Catalogo::olvidado, this, &ModeloObjetos::reiniciar);
    }
    reiniciar();
}

// Drops all the nodes and starts again with an unread connection, which the rest of the code finds
// as m_raiz->hijos[0]. m_esperando holds raw pointers into the old tree, so it is emptied before
// that tree goes. The filter survives, and the server is asked about it again after the usual
// wait.
void ModeloObjetos::reiniciar()
{
    beginResetModel();
    m_esperando.clear();
    // What the server said of the schemas was about what it held then.
    m_conCoincidencias.clear();
    if (!m_filtro.isEmpty())
        m_busqueda.start();
    m_raiz = std::make_unique<Nodo>();
    auto conexion = std::make_unique<Nodo>();
    conexion->clase = Clase::Conexion;
    conexion->padre = m_raiz.get();
    m_raiz->hijos.push_back(std::move(conexion));
    endResetModel();
}

QString ModeloObjetos::plegado(const QString &texto)
{
    return Catalogo::plegado(texto);
}

// ---- Where each row lies

ModeloObjetos::Nodo *ModeloObjetos::nodoPadre(const QModelIndex &indice) const
{
    return indice.isValid() ? static_cast<Nodo *>(indice.internalPointer()) : nullptr;
}

// An invalid index stands for the root. Notice rows, lines of a group and objects without detail
// have no container and give null; so does a table or view not opened yet, unless crear is set.
// Callers must tell these cases apart with clase().
ModeloObjetos::Nodo *ModeloObjetos::nodo(const QModelIndex &indice, bool crear) const
{
    if (!indice.isValid())
        return m_raiz.get();
    Nodo *p = nodoPadre(indice);
    // With a notice showing, row 0 gives -1 and row 1 is the first child.
    const int r = indice.row() - avisos(p);
    if (r < 0)
        return nullptr;
    switch (p->clase) {
    case Clase::Raiz:
        return m_catalogo ? p->hijos[0].get() : nullptr;
    case Clase::Conexion:
        // visibles turns the row into a place in hijos: with visibles {2, 5}, row 1 is hijos[5].
        return size_t(r) < p->entregados ? p->hijos[size_t(p->visibles[size_t(r)])].get() : nullptr;
    case Clase::Esquema:
    case Clase::Objeto:
        return size_t(r) < p->hijos.size() ? p->hijos[size_t(r)].get() : nullptr;
    case Clase::Carpeta: {
        if (size_t(r) >= p->entregados || !tieneDetalle(p->tipo) || !m_catalogo)
            return nullptr;
        const int o = p->visibles[size_t(r)];
        // The view asks about every row it lays out: a node only for an object opened.
        if (!crear) {
            const auto hay = p->abiertos.find(o);
            return hay == p->abiertos.end() ? nullptr : hay->second.get();
        }
        auto &abierto = p->abiertos[o];
        if (!abierto) {
            const auto &objetos = m_catalogo->objetos(p->esquema);
            abierto = std::make_unique<Nodo>();
            abierto->clase = Clase::Objeto;
            abierto->padre = p;
            abierto->esquema = p->esquema;
            abierto->tipo = p->tipo;
            abierto->objeto = o;
            abierto->nombre = size_t(o) < objetos.size() ? objetos[size_t(o)].nombre : QString();
        }
        return abierto.get();
    }
    default:
        return nullptr;
    }
}

// The number of notice rows, 0 or 1, before the children. Loading and failed levels have one even
// if its text is empty; a level that was read has one only if the catalog has something to say
// about it. While vacio is set the count is 0, to match the empty level the view was told of.
int ModeloObjetos::avisos(const Nodo *n) const
{
    if (!n || !n->lee() || n->vacio)
        return 0;
    switch (n->mostrado) {
    case Estado::Cargando:
    case Estado::Fallido:
        return 1;
    case Estado::Listo:
        return aviso(n).isEmpty() ? 0 : 1;
    default:
        return 0;
    }
}

int ModeloObjetos::hijosVisibles(const Nodo *n) const
{
    if (!n || n->vacio)
        return 0;
    switch (n->clase) {
    case Clase::Raiz:
        return m_catalogo ? 1 : 0;
    case Clase::Conexion:
    case Clase::Carpeta:
        return int(n->entregados);
    case Clase::Esquema:
    case Clase::Objeto:
        return int(n->hijos.size());
    case Clase::Grupo:
        return int(n->lineas.size());
    default:
        return 0;
    }
}

// The reverse of nodo(): the row a node occupies now. Schemas and objects are searched for by
// their key among the rows handed over, which needs visibles in ascending order. The result is
// only right for a node that is a row at the moment, which aLaVista() tells.
int ModeloObjetos::filaDe(const Nodo *n) const
{
    const Nodo *p = n->padre;
    switch (n->clase) {
    case Clase::Conexion:
        return 0;
    case Clase::Esquema: {
        const auto it = std::lower_bound(p->visibles.cbegin(), p->visibles.cbegin() + qsizetype(p->entregados), n->posicion);
        return avisos(p) + int(it - p->visibles.cbegin());
    }
    case Clase::Objeto: {
        const auto it = std::lower_bound(p->visibles.cbegin(), p->visibles.cbegin() + qsizetype(p->entregados), n->objeto);
        return int(it - p->visibles.cbegin());
    }
    default:
        return avisos(p) + n->posicion;
    }
}

// The index stores the parent's pointer, as in index(); storing n itself would make every later
// lookup go one level too deep.
QModelIndex ModeloObjetos::indiceDe(const Nodo *n) const
{
    if (!n || n == m_raiz.get())
        return {};
    return createIndex(filaDe(n), 0, n->padre);
}

// The parent's node is made if needed, because its pointer goes into the child's index. Rows out
// of range, notice included, give an invalid index.
QModelIndex ModeloObjetos::index(int row, int column, const QModelIndex &parent) const
{
    Nodo *p = nodo(parent, true);
    if (!p || column != 0 || row < 0 || row >= avisos(p) + hijosVisibles(p))
        return {};
    return createIndex(row, column, p);
}

QModelIndex ModeloObjetos::parent(const QModelIndex &child) const
{
    Nodo *p = nodoPadre(child);
    return p ? indiceDe(p) : QModelIndex();
}

int ModeloObjetos::rowCount(const QModelIndex &parent) const
{
    if (parent.column() > 0)
        return 0;
    const Nodo *n = nodo(parent);
    return n ? avisos(n) + hijosVisibles(n) : 0;
}

int ModeloObjetos::columnCount(const QModelIndex &) const
{
    return 1;
}

// Answers without making nodes. A closed table or view and a level not yet asked for both claim
// children, so that the view offers to expand them and the reading can begin.
bool ModeloObjetos::hasChildren(const QModelIndex &parent) const
{
    const Nodo *n = nodo(parent);
    if (!n)
        return clase(parent) == Clase::Objeto && tieneDetalle(nodoPadre(parent)->tipo);
    if (n->lee() && n->mostrado == Estado::SinPedir)
        return true;
    return rowCount(parent) > 0 || (n->clase == Clase::Carpeta && !n->visibles.empty());
}

// ---- Reading the levels

Estado ModeloObjetos::estado(const Nodo *n) const
{
    if (!m_catalogo)
        return Estado::SinPedir;
    switch (n->clase) {
    case Clase::Conexion: return m_catalogo->estadoEsquemas();
    case Clase::Esquema: return m_catalogo->estadoObjetos(n->nombre);
    case Clase::Objeto: return m_catalogo->estadoDetalle(n->esquema, n->nombre);
    default: return Estado::Listo;
    }
}

Estado ModeloObjetos::pedir(Nodo *n, bool deNuevo)
{
    if (!m_catalogo)
        return Estado::SinPedir;
    switch (n->clase) {
    case Clase::Conexion: return m_catalogo->pedirEsquemas(deNuevo);
    case Clase::Esquema: return m_catalogo->pedirObjetos(n->nombre, deNuevo);
    case Clase::Objeto: return m_catalogo->pedirDetalle(n->esquema, n->nombre, deNuevo);
    default: return Estado::Listo;
    }
}

QString ModeloObjetos::aviso(const Nodo *n) const
{
    if (n->mostrado == Estado::Cargando)
        return QStringLiteral("Leyendo…");
    if (!m_catalogo)
        return {};
    switch (n->clase) {
    case Clase::Conexion: return m_catalogo->avisoEsquemas();
    case Clase::Esquema: return m_catalogo->avisoObjetos(n->nombre);
    case Clase::Objeto: return m_catalogo->avisoDetalle(n->esquema, n->nombre);
    default: return {};
    }
}

// pedido keeps a view that asks repeatedly from queueing the same request twice. A folder has more
// while entregados falls short of visibles: with 4500 members passing, slices bring it to 2000,
// 4000 and 4500 rows.
bool ModeloObjetos::canFetchMore(const QModelIndex &parent) const
{
    const Nodo *n = nodo(parent);
    if (!n)
        return m_catalogo && clase(parent) == Clase::Objeto && tieneDetalle(nodoPadre(parent)->tipo);
    if (n->lee())
        return n->mostrado == Estado::SinPedir && !n->pedido && m_catalogo;
    return n->clase == Clase::Carpeta && !n->pedido && n->entregados < n->visibles.size();
}

void ModeloObjetos::fetchMore(const QModelIndex &parent)
{
    Nodo *n = nodo(parent, true);
    if (!n)
        return;
    // A level is asked for, and a folder's next slice handed over, once the view is done
    // with what it is doing: the rows then come as a change of their own.
    if (n->pedido || !canFetchMore(parent))
        return;
    n->pedido = true;
    // Rows may move or go before the queued call runs. A persistent index follows them and turns
    // invalid if the row is removed, whereas a raw Nodo pointer could be left dangling.
    const QPersistentModelIndex donde(parent);
    QMetaObject::invokeMethod(
        this,
        [this, donde] {
            Nodo *n = donde.isValid() ? nodo(donde, true) : nullptr;
            if (!n)
                return;
            n->pedido = false;
            if (n->lee()) {
                actualizar(donde);
                return;
            }
            const size_t hasta = std::min(n->visibles.size(), n->entregados + kTanda);
            // A filter applied in the meantime may have left nothing to hand over, and
            // beginInsertRows() must not be given an empty range.
            if (hasta <= n->entregados)
                return;
            beginInsertRows(donde, int(n->entregados), int(hasta) - 1);
            n->entregados = hasta;
            endInsertRows();
        },
        Qt::QueuedConnection);
}

// An index with no level of its own acts on the nearest one above: a folder or a procedure reads
// its schema again, a column its table, a notice the level it belongs to.
void ModeloObjetos::actualizar(const QModelIndex &indice)
{
    Nodo *n = nodo(indice, true);
    if (!n || !n->lee()) {
        n = n ? n : nodoPadre(indice);
        while (n && !n->lee())
            n = n->padre;
    }
    if (!n || !m_catalogo)
        return;
    // A level shown, or one whose reading failed or was cancelled, is read anew.
    const bool deNuevo = n->mostrado != Estado::SinPedir || estado(n) == Estado::Fallido;
    const Estado ahora = pedir(n, deNuevo);
    if (ahora == Estado::SinPedir)
        return;
    // A level already loading can be asked for again; it is listed once, since alLlegar() removes
    // a single entry.
    if (ahora == Estado::Cargando && std::find(m_esperando.cbegin(), m_esperando.cend(), n) == m_esperando.cend())
        m_esperando.push_back(n);
    mostrar(n, [this, n, ahora] {
        n->mostrado = ahora;
        construir(n);
    });
}

// The index may be the loading row or the notice under it, hence the second try with the parent.
QModelIndex ModeloObjetos::cancelar(const QModelIndex &indice)
{
    Nodo *n = nodo(indice);
    if (!n || n->mostrado != Estado::Cargando)
        n = nodoPadre(indice);
    if (!n || n->mostrado != Estado::Cargando || !m_catalogo)
        return {};
    m_catalogo->cancelar();
    // What arrives for it now is not waited for; opened again, it is read again.
    std::erase(m_esperando, n);
    mostrar(n, [this, n] {
        n->mostrado = Estado::SinPedir;
        // Lets canFetchMore() answer true again, so that expanding the row asks once more.
        n->pedido = false;
        construir(n);
    });
    return indiceDe(n);
}

// llegado does not say which level arrived, so each waiting node is compared with the catalog. The
// loop runs over a copy because mostrar() takes nodes out of m_esperando; a pointer is looked up
// in the live list before it is used, as its node may have been destroyed by an earlier turn of
// the loop.
void ModeloObjetos::alLlegar()
{
    const std::vector<Nodo *> esperando = m_esperando;
    for (Nodo *n : esperando) {
        // A node dropped meanwhile is no longer waited for.
        if (std::find(m_esperando.cbegin(), m_esperando.cend(), n) == m_esperando.cend())
            continue;
        const Estado ahora = estado(n);
        if (ahora == Estado::Cargando)
            continue;
        m_esperando.erase(std::find(m_esperando.begin(), m_esperando.end(), n));
        mostrar(n, [this, n, ahora] {
            n->mostrado = ahora;
            construir(n);
        });
    }
}

// Climbs to the root, since a row hidden at one level hides everything below it. Only schemas and
// objects can be filtered out or not handed over yet; folders and groups are rows whenever their
// parent's level is. Whether the view has the branch expanded plays no part.
bool ModeloObjetos::aLaVista(const Nodo *n) const
{
    // A node is a row of the view while each of its ancestors' lists shows it.
    for (; n && n->padre; n = n->padre) {
        const Nodo *p = n->padre;
        if (p->vacio)
            return false;
        if (n->clase == Clase::Esquema || n->clase == Clase::Objeto) {
            const int clave = n->clase == Clase::Esquema ? n->posicion : n->objeto;
            const auto fin = p->visibles.cbegin() + qsizetype(std::min(p->entregados, p->visibles.size()));
            if (!std::binary_search(p->visibles.cbegin(), fin, clave))
                return false;
        }
    }
    return true;
}

// cambiar sets the new state and rebuilds n. It may destroy the children, so the view is first
// told that they went, and only then that the new ones came: a notice replaced by three folders is
// a removal of row 0 and an insertion of rows 0 to 2. Anything expanded below n is lost, which is
// why filtering does not come this way.
void ModeloObjetos::mostrar(Nodo *n, const std::function<void()> &cambiar)
{
    // What waited below this node goes with it.
    std::erase_if(m_esperando, [n](const Nodo *m) {
        for (const Nodo *p = m->padre; p; p = p->padre) {
            if (p == n)
                return true;
        }
        return false;
    });
    // What the view does not show changes without a word to it: it holds nothing there.
    if (!aLaVista(n)) {
        cambiar();
        return;
    }
    const QModelIndex indice = indiceDe(n);
    const int antes = rowCount(indice);
    if (antes > 0) {
        beginRemoveRows(indice, 0, antes - 1);
        n->vacio = true;
        endRemoveRows();
    }
    n->vacio = true;
    cambiar();
    // Lifted only to count the new rows. It goes back on before beginInsertRows(), because the
    // model must still report none at that point.
    n->vacio = false;
    const int despues = rowCount(indice);
    n->vacio = true;
    if (despues > 0) {
        beginInsertRows(indice, 0, despues - 1);
        n->vacio = false;
        endInsertRows();
    }
    n->vacio = false;
}

// Destroys the subtree and makes it anew from what the catalog holds. Called only from within
// mostrar(), which deals with the view and with the waiting descendants. A level that is not Listo
// ends up without children, leaving at most its notice.
void ModeloObjetos::construir(Nodo *n)
{
    n->hijos.clear();
    n->visibles.clear();
    n->entregados = 0;
    if (n->mostrado != Estado::Listo || !m_catalogo)
        return;
    // The returned pointer outlives the growth of hijos, as the nodes lie on the heap and only
    // their owners move. A schema's children take its name as esquema; deeper nodes inherit it.
    const auto hijo = [n](Clase clase, const QString &nombre) {
        auto h = std::make_unique<Nodo>();
        h->clase = clase;
        h->padre = n;
        h->posicion = int(n->hijos.size());
        h->nombre = nombre;
        h->esquema = n->clase == Clase::Esquema ? n->nombre : n->esquema;
        n->hijos.push_back(std::move(h));
        return n->hijos.back().get();
    };
    switch (n->clase) {
    case Clase::Conexion: {
        // An ODBC data source without catalogs is one node of its own.
        const QStringList esquemas = m_catalogo->esquemas().isEmpty() && m_catalogo->familia() == Catalogo::Familia::ODBC
                                         ? QStringList{QString()}
                                         : m_catalogo->esquemas();
        for (const QString &e : esquemas)
            hijo(Clase::Esquema, e)->esquema = e;
        std::vector<int> todos(n->hijos.size());
        for (size_t i = 0; i < todos.size(); ++i)
            todos[i] = int(i);
        for (int i : todos) {
            if (esquemaPasa(n->hijos[size_t(i)].get()))
                n->visibles.push_back(i);
        }
        // Schemas are handed over all at once; only folders go by slices.
        n->entregados = n->visibles.size();
        break;
    }
    case Clase::Esquema: {
        // One pass over the schema's objects, each to its kind's members.
        const auto &objetos = m_catalogo->objetos(n->nombre);
        // Places are added in ascending order, which the binary searches over visibles rely on.
        // Objects of types Tabla, Vista, Tabla give {0, 2} for the tables and {1} for the views.
        std::vector<int> porTipo[std::size(kCarpetas)];
        for (size_t i = 0; i < objetos.size(); ++i) {
            for (size_t c = 0; c < std::size(kCarpetas); ++c) {
                if (objetos[i].tipo == kCarpetas[c].tipo) {
                    porTipo[c].push_back(int(i));
                    break;
                }
            }
        }
        for (size_t c = 0; c < std::size(kCarpetas); ++c) {
            if (porTipo[c].empty())
                continue;
            Nodo *carpeta = hijo(Clase::Carpeta, QString::fromUtf8(kCarpetas[c].titulo));
            carpeta->tipo = kCarpetas[c].tipo;
            carpeta->miembros = std::move(porTipo[c]);
            carpeta->visibles = quePasa(carpeta);
            carpeta->entregados = std::min<size_t>(carpeta->visibles.size(), kTanda);
        }
        break;
    }
    case Clase::Objeto: {
        const Catalogo::Detalle *d = m_catalogo->detalle(n->esquema, n->nombre);
        // Without a detail the table stays open with no groups.
        if (!d)
            break;
        Nodo *columnas = hijo(Clase::Grupo, QStringLiteral("Columnas"));
        for (const Catalogo::ColumnaDetalle &c : d->columnas) {
            // A column reads, for example, "id int NOT NULL DEFAULT 0".
            QString linea = c.nombre + u' ' + c.tipo;
            if (!c.nula)
                linea += QStringLiteral(" NOT NULL");
            if (c.tienePorDefecto)
                linea += QStringLiteral(" DEFAULT ") + c.porDefecto;
            columnas->lineas << linea;
            columnas->nombres << c.nombre;
        }
        if (!d->indices.empty()) {
            Nodo *indices = hijo(Clase::Grupo, QStringLiteral("Índices"));
            for (const Catalogo::Indice &i : d->indices) {
                // One arg() call with all the values fills the places in a single pass, so a name
                // that itself contains "%2" is shown as it is; chained calls would replace it.
                indices->lineas << QStringLiteral("%1 (%2)%3").arg(i.nombre, i.columnas.join(QStringLiteral(", ")),
                                                                   i.unico ? QStringLiteral(" único") : QString());
                indices->nombres << i.nombre;
            }
        }
        if (!d->claves.empty()) {
            Nodo *claves = hijo(Clase::Grupo, QStringLiteral("Claves ajenas"));
            for (const Catalogo::ClaveAjena &k : d->claves) {
                claves->lineas << QStringLiteral("%1 (%2) → %3 (%4)").arg(k.nombre, k.columnas.join(QStringLiteral(", ")),
                                                                         k.tablaReferida,
                                                                         k.columnasReferidas.join(QStringLiteral(", ")));
                claves->nombres << k.nombre;
            }
        }
        break;
    }
    default:
        break;
    }
}

// ---- The filter

std::vector<int> ModeloObjetos::quePasa(const Nodo *carpeta) const
{
    if (m_filtro.isEmpty())
        return carpeta->miembros;
    std::vector<int> pasan;
    const Catalogo::Plegados &plegados = m_catalogo->plegados(carpeta->esquema);
    for (int o : carpeta->miembros) {
        if (size_t(o) + 1 < plegados.desde.size() && plegados.de(size_t(o)).contains(m_filtro))
            pasan.push_back(o);
    }
    return pasan;
}

// A schema already read is judged by its folders' visibles, and the server's answer counts only
// until then. The folders must therefore be filtered before this is asked.
bool ModeloObjetos::esquemaPasa(const Nodo *esquema) const
{
    if (m_filtro.isEmpty() || plegado(esquema->nombre).contains(m_filtro))
        return true;
    if (esquema->mostrado != Estado::Listo && m_conCoincidencias.contains(esquema->nombre))
        return true;
    return std::any_of(esquema->hijos.cbegin(), esquema->hijos.cend(),
                       [](const std::unique_ptr<Nodo> &c) { return c->clase == Clase::Carpeta && !c->visibles.empty(); });
}

// Texts that fold to the same thing, such as "Año" and "año", change nothing. Otherwise the
// folders go first because esquemaPasa() looks at their result, and starting the timer again puts
// off the server search until the typing stops.
void ModeloObjetos::filtrar(const QString &texto)
{
    const QString filtro = plegado(texto);
    if (filtro == m_filtro)
        return;
    m_filtro = filtro;
    m_textoFiltro = texto;
    m_conCoincidencias.clear();
    Nodo *conexion = m_raiz->hijos[0].get();
    for (const auto &esquema : conexion->hijos) {
        for (const auto &carpeta : esquema->hijos) {
            if (carpeta->clase == Clase::Carpeta)
                filtrarCarpeta(carpeta.get());
        }
    }
    filtrarEsquemas();
    if (m_filtro.isEmpty())
        m_busqueda.stop();
    else
        m_busqueda.start();
}

void ModeloObjetos::filtrarEsquemas()
{
    Nodo *conexion = m_raiz->hijos[0].get();
    if (conexion->mostrado != Estado::Listo)
        return;
    std::vector<int> nuevos;
    for (const auto &esquema : conexion->hijos) {
        if (esquemaPasa(esquema.get()))
            nuevos.push_back(esquema->posicion);
    }
    cambiarVisibles(conexion, std::move(nuevos), 0);
}

void ModeloObjetos::buscarEnElServidor()
{
    // Only the schemas whose objects are not here are asked about.
    const Nodo *conexion = m_raiz->hijos[0].get();
    const bool sinLeer = std::any_of(conexion->hijos.cbegin(), conexion->hijos.cend(), [](const std::unique_ptr<Nodo> &e) {
        return e->mostrado != Estado::Listo;
    });
    if (!m_catalogo || m_filtro.isEmpty() || conexion->mostrado != Estado::Listo || !sinLeer)
        return;
    // The answer may come after the filter has changed or the model is gone; the copy and the
    // QPointer let the callback notice either.
    const QString filtro = m_filtro;
    const QPointer<ModeloObjetos> yo(this);
    m_catalogo->buscarEsquemas(m_textoFiltro, [yo, filtro](const QStringList &esquemas) {
        // An answer for what the box no longer holds is dropped.
        if (!yo || yo->m_filtro != filtro)
            return;
        yo->m_conCoincidencias = QSet<QString>(esquemas.cbegin(), esquemas.cend());
        yo->filtrarEsquemas();
    });
}

void ModeloObjetos::filtrarCarpeta(Nodo *carpeta)
{
    std::vector<int> nuevos = quePasa(carpeta);
    // Rows already handed over are not taken back just because the filter changed: a folder
    // scrolled to 4000 rows may keep up to 4000, and one narrowed to 3 can grow again to a full
    // slice.
    const size_t filas = std::max<size_t>(carpeta->entregados, kTanda);
    cambiarVisibles(carpeta, std::move(nuevos), filas);
    // The folder's title counts what passes.
    if (aLaVista(carpeta)) {
        const QModelIndex indice = indiceDe(carpeta);
        emit dataChanged(indice, indice, {Qt::DisplayRole});
    }
}

// Both the old and the new list must be ascending. Rows {0, 1, 2, 4} becoming {1, 3, 4} lose row
// 2, then row 0, which leaves {1, 4}; then 3 goes in at row 1. Rows 1 and 4 are never removed, so
// their expansion and selection last.
void ModeloObjetos::cambiarVisibles(Nodo *n, std::vector<int> nuevos, size_t filas)
{
    const size_t hasta = filas == 0 ? nuevos.size() : std::min(filas, nuevos.size());
    if (!aLaVista(n)) {
        n->visibles = std::move(nuevos);
        n->entregados = hasta;
        return;
    }
    const std::vector<int> objetivo(nuevos.cbegin(), nuevos.cbegin() + qsizetype(hasta));
    const QModelIndex indice = indiceDe(n);
    const int desplazamiento = avisos(n);
    std::vector<int> &v = n->visibles;
    // Cuts the part not handed over, so that v is exactly what the view has. From here on
    // entregados must equal v.size() at each end call, since rowCount() answers from it.
    v.resize(n->entregados);
    // Rows that go, a run at a time from the end, so the rows before keep their places.
    for (int i = int(v.size()) - 1; i >= 0;) {
        if (std::binary_search(objetivo.cbegin(), objetivo.cend(), v[size_t(i)])) {
            --i;
            continue;
        }
        const int fin = i;
        while (i >= 0 && !std::binary_search(objetivo.cbegin(), objetivo.cend(), v[size_t(i)]))
            --i;
        beginRemoveRows(indice, desplazamiento + i + 1, desplazamiento + fin);
        v.erase(v.begin() + i + 1, v.begin() + fin + 1);
        n->entregados = v.size();
        endRemoveRows();
    }
    // What is left is in order within the new rows: those that come go in between.
    size_t p = 0;
    for (size_t j = 0; j < objetivo.size();) {
        if (p < v.size() && v[p] == objetivo[j]) {
            ++p;
            ++j;
            continue;
        }
        size_t k = j;
        while (k < objetivo.size() && !(p < v.size() && v[p] == objetivo[k]))
            ++k;
        beginInsertRows(indice, desplazamiento + int(p), desplazamiento + int(p + (k - j)) - 1);
        v.insert(v.begin() + qsizetype(p), objetivo.cbegin() + qsizetype(j), objetivo.cbegin() + qsizetype(k));
        n->entregados = v.size();
        endInsertRows();
        p += k - j;
        j = k;
    }
    // Brings back the tail beyond hasta, which fetchMore() will hand over later.
    n->visibles = std::move(nuevos);
    n->entregados = hasta;
}

// ---- What each row shows

ModeloObjetos::Clase ModeloObjetos::clase(const QModelIndex &indice) const
{
    const Nodo *p = nodoPadre(indice);
    if (!p)
        return Clase::Raiz;
    if (indice.row() < avisos(p))
        return Clase::Aviso;
    switch (p->clase) {
    case Clase::Raiz: return Clase::Conexion;
    case Clase::Conexion: return Clase::Esquema;
    case Clase::Esquema: return Clase::Carpeta;
    case Clase::Carpeta: return Clase::Objeto;
    case Clase::Objeto: return Clase::Grupo;
    default: return Clase::Elemento;
    }
}

// A row without a node starts from its container. The connection lies in no schema and also gives
// an empty string, like the unnamed schema.
QString ModeloObjetos::esquema(const QModelIndex &indice) const
{
    for (const Nodo *n = nodo(indice) ? nodo(indice) : nodoPadre(indice); n; n = n->padre) {
        if (n->clase == Clase::Esquema)
            return n->nombre;
    }
    return {};
}

// Null for anything but an object's row. A folder has no notice, so the row indexes visibles
// directly. The pointer is into the catalog's list and should not be kept once that list may
// change.
const Catalogo::Objeto *ModeloObjetos::objeto(const QModelIndex &indice) const
{
    const Nodo *p = nodoPadre(indice);
    if (!p || p->clase != Clase::Carpeta || !m_catalogo || size_t(indice.row()) >= p->entregados)
        return nullptr;
    const auto &objetos = m_catalogo->objetos(p->esquema);
    const size_t o = size_t(p->visibles[size_t(indice.row())]);
    return o < objetos.size() ? &objetos[o] : nullptr;
}

bool ModeloObjetos::leyendo(const QModelIndex &indice) const
{
    const Nodo *n = nodo(indice);
    if (!n || clase(indice) == Clase::Aviso)
        n = nodoPadre(indice);
    return n && n->mostrado == Estado::Cargando;
}

// Empty for the connection, folders, groups and notices, which have no name to put in a statement.
QString ModeloObjetos::nombreParaSQL(const QModelIndex &indice) const
{
    if (!m_catalogo)
        return {};
    const NombresSQL::Dialecto dialecto = DdlObjeto::dialecto(*m_catalogo);
    const Nodo *p = nodoPadre(indice);
    switch (clase(indice)) {
    case Clase::Esquema:
        return NombresSQL::nombre(nodo(indice)->nombre, dialecto);
    case Clase::Objeto: {
        const Catalogo::Objeto *o = objeto(indice);
        if (!o)
            return {};
        // The current schema's objects go by their name alone.
        return DdlObjeto::nombreCompleto(m_catalogo->calificacion(p->esquema), o->nombre, dialecto);
    }
    case Clase::Elemento:
        return NombresSQL::nombre(p->nombres.value(indice.row()), dialecto);
    default:
        return {};
    }
}

// The role for the class is answered first, as it applies to notices too. Display and tooltip
// share one text.
QVariant ModeloObjetos::data(const QModelIndex &indice, int role) const
{
    const Nodo *p = nodoPadre(indice);
    if (!p)
        return {};
    if (role == RolClase)
        return int(clase(indice));
    if (role != Qt::DisplayRole && role != Qt::ToolTipRole)
        return {};
    const int r = indice.row() - avisos(p);
    if (r < 0)
        return aviso(p);
    switch (p->clase) {
    case Clase::Raiz:
        return m_descripcion;
    case Clase::Conexion: {
        const QString &nombre = p->hijos[size_t(p->visibles[size_t(r)])]->nombre;
        return nombre.isEmpty() ? QStringLiteral("Origen de datos") : nombre;
    }
    case Clase::Esquema: {
        const Nodo *c = p->hijos[size_t(r)].get();
        // Without a filter a folder reads "Tablas (40)"; with one, "Tablas (3 de 40)", where 3
        // counts all that pass and not just the rows handed over.
        if (m_filtro.isEmpty())
            return QStringLiteral("%1 (%2)").arg(c->nombre, numero(qsizetype(c->miembros.size())));
        return QStringLiteral("%1 (%2 de %3)").arg(c->nombre, numero(qsizetype(c->visibles.size())),
                                                   numero(qsizetype(c->miembros.size())));
    }
    case Clase::Carpeta: {
        const Catalogo::Objeto *o = objeto(indice);
        return o ? o->nombre : QString();
    }
    case Clase::Objeto: {
        const Nodo *g = p->hijos[size_t(r)].get();
        return QStringLiteral("%1 (%2)").arg(g->nombre, numero(g->lineas.size()));
    }
    case Clase::Grupo:
        return p->lineas.value(r);
    default:
        return {};
    }
}

// The rows that can be dragged are those of the classes nombreParaSQL() has a name for. A notice
// is enabled but cannot be selected.
Qt::ItemFlags ModeloObjetos::flags(const QModelIndex &indice) const
{
    if (!indice.isValid())
        return Qt::NoItemFlags;
    const Clase c = clase(indice);
    if (c == Clase::Aviso)
        return Qt::ItemIsEnabled;
    if (c == Clase::Objeto || c == Clase::Elemento || c == Clase::Esquema)
        return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QStringList ModeloObjetos::mimeTypes() const
{
    return {QStringLiteral("text/plain")};
}

// Selected rows without a name are skipped, and the rest become text such as "clientes, pedidos".
// With none left it returns null, so no drag starts; otherwise the caller owns the object.
QMimeData *ModeloObjetos::mimeData(const QModelIndexList &indexes) const
{
    QStringList nombres;
    for (const QModelIndex &i : indexes) {
        const QString n = nombreParaSQL(i);
        if (!n.isEmpty())
            nombres << n;
    }
    if (nombres.isEmpty())
        return nullptr;
    auto *datos = new QMimeData;
    datos->setText(nombres.join(QStringLiteral(", ")));
    return datos;
}
