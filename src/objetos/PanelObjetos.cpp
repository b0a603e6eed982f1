/*
 * Wires the object tree to its model and turns keys, double clicks and menu choices into signals
 * that carry a name, a statement or a status text. Around a model reset it keeps rows open: the
 * expanded ones are saved as text paths, then expanded again level by level as rows arrive, since
 * indexes do not survive a reset. Reading a DDL and counting rows end in callbacks that may come
 * after the panel is gone, so they hold it through a QPointer.
 */
#include "PanelObjetos.h"

#include "ModeloObjetos.h"
#include "UnidadDdl.h"
#include "connection/DdlObjeto.h"
#include "platform/db/SqlTokens.h"

#include "ui_PanelObjetos.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>

namespace {

using Clase = ModeloObjetos::Clase;

// A family without a case of its own gets the common dialect.
SqlDialect dialectoDe(Catalogo::Familia familia)
{
    switch (familia) {
    case Catalogo::Familia::MySQL: return SqlDialect::MySql;
    case Catalogo::Familia::Oracle: return SqlDialect::Oracle;
    default: return SqlDialect::Common;
    }
}

// A row by the texts of the rows above it, which outlive a new reading of the catalog;
// a folder's title without its count.
QString sinCuenta(const QString &texto)
{
    // Cuts at the last parenthesis: "Tablas (12)" gives "Tablas" and "A (b) (3)" gives "A (b)". A
    // count that changes between two readings thus does not keep a saved path from matching.
    const qsizetype parentesis = texto.lastIndexOf(QLatin1String(" ("));
    return parentesis > 0 ? texto.left(parentesis) : texto;
}

// Walks up from the row and prepends, so the outermost row comes first; an invalid index gives an
// empty list.
QStringList camino(const QModelIndex &indice)
{
    QStringList partes;
    for (QModelIndex i = indice; i.isValid(); i = i.parent())
        partes.prepend(sinCuenta(i.data().toString()));
    return partes;
}

} // namespace

PanelObjetos::PanelObjetos(QWidget *parent) : QWidget(parent), ui(new Ui::PanelObjetos), m_modelo(new ModeloObjetos(this))
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("panelObjetos"));
    ui->arbol->setModel(m_modelo);
    // A long name or column line scrolls sideways rather than being cut.
    ui->arbol->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    // Stretching overrides the resize mode on the last section, so it has to be off for the
    // content's width to count there.
    ui->arbol->header()->setStretchLastSection(false);
    ui->arbol->installEventFilter(this);
    ui->txtFiltro->installEventFilter(this);
    connect(ui->txtFiltro, &QLineEdit::textChanged, m_modelo, &ModeloObjetos::filtrar);
    connect(ui->arbol, &QTreeView::doubleClicked, this, &PanelObjetos::usar);
    connect(ui->arbol, &QTreeView::customContextMenuRequested, this, &PanelObjetos::menu);
    // A level that failed is read again when expanded again.
    connect(ui->arbol, &QTreeView::expanded, this, [this](const QModelIndex &indice) {
        // A row of class Aviso also stands alone while a level is being read, so leyendo is asked
        // too; otherwise expanding would start a reading already under way again.
        if (m_modelo->rowCount(indice) == 1) {
            const QModelIndex primero = m_modelo->index(0, 0, indice);
            if (m_modelo->clase(primero) == Clase::Aviso && !m_modelo->leyendo(indice))
                m_modelo->actualizar(indice);
        }
    });
    // Rows are opened again once the model has told every view of its change.
    connect(m_modelo, &QAbstractItemModel::modelAboutToBeReset, this, &PanelObjetos::recordarAbiertos);
    // Only the top rows are tried here; deeper levels follow through rowsInserted. With no rows
    // the range is 0 to -1 and nothing is opened.
    connect(
        m_modelo, &QAbstractItemModel::modelReset, this,
        [this] {
            if (!m_abiertos.isEmpty())
                reabrir({}, 0, m_modelo->rowCount() - 1);
        },
        Qt::QueuedConnection);
    connect(m_modelo, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex &padre, int desde, int hasta) {
        if (m_abiertos.isEmpty())
            return;
        // The rows may go before the queued call runs: their parent is held as persistent.
        const QPersistentModelIndex donde(padre);
        // A persistent index is invalid both for the top level and for a parent since removed;
        // this flag, taken now, tells the two apart later.
        const bool raiz = !padre.isValid();
        QMetaObject::invokeMethod(
            this,
            [this, donde, raiz, desde, hasta] {
                // The rows may also have shrunk meanwhile: if 0 to 49 came in and 10 are left, 49
                // < 10 fails and the range is skipped.
                if ((raiz || donde.isValid()) && hasta < m_modelo->rowCount(donde))
                    reabrir(donde, desde, hasta);
            },
            Qt::QueuedConnection);
    });
}

PanelObjetos::~PanelObjetos()
{
    delete ui;
}

QTreeView *PanelObjetos::arbol() const
{
    return ui->arbol;
}

void PanelObjetos::ponerCatalogo(Catalogo *catalogo, const QString &descripcion)
{
    m_modelo->ponerCatalogo(catalogo, descripcion);
    // The connection's row is open from the start: its schemas are the first thing to see.
    if (catalogo)
        ui->arbol->expand(m_modelo->index(0, 0));
}

// Has to run while the old rows still exist, hence on modelAboutToBeReset. It goes down only into
// expanded rows, so one left open inside a closed parent is not remembered.
void PanelObjetos::recordarAbiertos()
{
    // Paths from an earlier reset that never found their row are dropped here.
    m_abiertos.clear();
    const std::function<void(const QModelIndex &)> recorrer = [&](const QModelIndex &padre) {
        for (int r = 0; r < m_modelo->rowCount(padre); ++r) {
            const QModelIndex i = m_modelo->index(r, 0, padre);
            if (ui->arbol->isExpanded(i)) {
                m_abiertos << camino(i);
                recorrer(i);
            }
        }
    };
    recorrer({});
}

// Expanding a row makes the model read its level if it was not read yet; the rows that then arrive
// come back here through rowsInserted, until the saved paths run out.
void PanelObjetos::reabrir(const QModelIndex &padre, int desde, int hasta)
{
    if (m_abiertos.isEmpty())
        return;
    for (int r = desde; r <= hasta; ++r) {
        const QModelIndex i = m_modelo->index(r, 0, padre);
        const QStringList c = camino(i);
        const qsizetype k = m_abiertos.indexOf(c);
        if (k >= 0) {
            // Each saved path serves once, so a row the user closes afterwards is not opened again
            // by a later insertion.
            m_abiertos.removeAt(k);
            ui->arbol->expand(i);
        }
    }
}

bool PanelObjetos::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    // The cast holds only because other event types have already returned above.
    const auto *tecla = static_cast<QKeyEvent *>(event);
    const QModelIndex actual = ui->arbol->currentIndex();
    // Down in the filter box moves to the tree; returning true keeps the key from the box.
    if (watched == ui->txtFiltro && tecla->key() == Qt::Key_Down) {
        ui->arbol->setFocus();
        return true;
    }
    if (watched != ui->arbol)
        return QWidget::eventFilter(watched, event);
    switch (tecla->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        usar(actual);
        return true;
    // cancelar gives an invalid index when nothing was being read, and the key then goes on to the
    // tree. Otherwise the emptied level is closed, so that expanding it asks for it again, and the
    // current row moves to its container, as it may have been the notice row just removed.
    case Qt::Key_Escape:
        // A level being read stops and closes; the tree stays as it is otherwise.
        if (const QModelIndex cerrado = m_modelo->cancelar(actual); cerrado.isValid()) {
            ui->arbol->collapse(cerrado);
            ui->arbol->setCurrentIndex(cerrado);
            return true;
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

// Shared by Enter and the double click; a row for which the model gives no name sends nothing.
void PanelObjetos::usar(const QModelIndex &indice)
{
    const QString nombre = m_modelo->nombreParaSQL(indice);
    if (!nombre.isEmpty())
        emit ponerEnEditor(nombre);
}

void PanelObjetos::menu(const QPoint &donde)
{
    const QModelIndex indice = ui->arbol->indexAt(donde);
    QMenu menu(this);
    // Null when the row is not an object, which also leaves filas false, so the entries for rows
    // appear only on tables and views.
    const Catalogo::Objeto *objeto = m_modelo->objeto(indice);
    const bool filas = objeto && (objeto->tipo == Catalogo::Tipo::Tabla || objeto->tipo == Catalogo::Tipo::Vista);
    if (objeto)
        menu.addAction(QStringLiteral("Ver &DDL"), this, [this, indice] { verDdl(indice); });
    if (filas) {
        menu.addAction(QStringLiteral("&Primeras 1.000 filas"), this, [this, indice] { primerasFilas(indice); });
        menu.addAction(QStringLiteral("&Contar filas"), this, [this, indice] { contarFilas(indice); });
    }
    if (!m_modelo->nombreParaSQL(indice).isEmpty())
        menu.addAction(QStringLiteral("Copiar &nombre"), this, [this, indice] { copiarNombre(indice); });
    if (!menu.isEmpty())
        menu.addSeparator();
    // Offered everywhere: a click on empty space gives an invalid index, and the connection's row
    // is read again instead.
    menu.addAction(QStringLiteral("&Actualizar"), this, [this, indice] {
        m_modelo->actualizar(indice.isValid() ? indice : m_modelo->index(0, 0));
    });
    // The position comes in the viewport's coordinates, as indexAt above expects, so it is mapped
    // from the viewport and not from the tree.
    menu.exec(ui->arbol->viewport()->mapToGlobal(donde));
}

void PanelObjetos::verDdl(const QModelIndex &indice)
{
    Catalogo *catalogo = m_modelo->catalogo();
    const Catalogo::Objeto *objeto = m_modelo->objeto(indice);
    if (!catalogo || !objeto)
        return;
    // Name and dialect are worked out now and copied into the callbacks, which therefore need
    // neither the index nor the catalog when the answer comes.
    const QString nombre = m_modelo->nombreParaSQL(indice);
    const int dialecto = int(dialectoDe(catalogo->familia()));
    emit aviso(QStringLiteral("Leyendo el DDL de %1…").arg(nombre));
    const QPointer<PanelObjetos> yo(this);
    DdlObjeto::leer(
        *catalogo, m_modelo->esquema(indice), *objeto,
        [yo, nombre, dialecto](const DdlObjeto::Texto &texto) {
            if (!yo)
                return;
            // No pointer is kept: the window deletes itself on closing, and each answer opens one
            // of its own.
            auto *ventana = new TformDdl(yo->window());
            ventana->setObjectName(QStringLiteral("formDdl"));
            ventana->mostrar(nombre, texto.texto, texto.reconstruido, dialecto);
            connect(ventana, &TformDdl::abrirEnPestana, yo, [yo](const QString &t) { emit yo->abrirEnHoja(t, false); });
            // Over the main window, where the user is looking.
            ventana->move(yo->window()->geometry().center() - ventana->rect().center());
            ventana->show();
            // An empty text takes the reading notice off the status bar.
            emit yo->aviso(QString());
        },
        [yo, nombre](const QString &mensaje) {
            if (yo)
                emit yo->aviso(QStringLiteral("No se pudo leer el DDL de %1: %2").arg(nombre, mensaje));
        });
}

void PanelObjetos::primerasFilas(const QModelIndex &indice)
{
    Catalogo *catalogo = m_modelo->catalogo();
    const QString nombre = m_modelo->nombreParaSQL(indice);
    if (!catalogo || nombre.isEmpty())
        return;
    // The 1000 has to agree with the menu entry's label; true makes the sheet run the statement at
    // once.
    emit abrirEnHoja(DdlObjeto::primerasFilas(nombre, DdlObjeto::dialecto(*catalogo), 1000), true);
}

void PanelObjetos::contarFilas(const QModelIndex &indice)
{
    Catalogo *catalogo = m_modelo->catalogo();
    const Catalogo::Objeto *objeto = m_modelo->objeto(indice);
    if (!catalogo || !objeto)
        return;
    const QString nombre = m_modelo->nombreParaSQL(indice);
    emit aviso(QStringLiteral("Contando las filas de %1…").arg(nombre));
    const QPointer<PanelObjetos> yo(this);
    // The count gets the schema and the bare name separately; the name as written in SQL serves
    // only for the messages.
    DdlObjeto::contarFilas(
        *catalogo, m_modelo->esquema(indice), objeto->nombre,
        [yo, nombre](qint64 n) {
            // Spanish grouping: 1234567 reads "1.234.567".
            if (yo)
                emit yo->aviso(QStringLiteral("%1: %2 filas").arg(nombre, QLocale(QLocale::Spanish).toString(n)));
        },
        [yo, nombre](const QString &mensaje) {
            if (yo)
                emit yo->aviso(QStringLiteral("No se pudieron contar las filas de %1: %2").arg(nombre, mensaje));
        });
}

void PanelObjetos::copiarNombre(const QModelIndex &indice)
{
    const QString nombre = m_modelo->nombreParaSQL(indice);
    // Without a name the clipboard keeps what it had.
    if (!nombre.isEmpty())
        QGuiApplication::clipboard()->setText(nombre);
}
