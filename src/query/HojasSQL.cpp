/*
 * Ties the SQL sheets to their tabs and to the single result grid they share. Sheets are matched
 * to pages by looking for the editor inside the page, so no page index has to be kept up to date.
 * m_mostrada is the sheet whose result the grid holds, and m_origen is the first sheet's model for
 * the chosen kind, which mostrarOrigen translates into the shown sheet's own. A page change saves
 * the grid's position in the sheet that leaves and restores that of the one that comes.
 */
#include "HojasSQL.h"

#include "EdicionRejilla.h"
#include "Ejecucion.h"
#include "HojaSQL.h"
#include "mensajes/Mensajes.h"
#include "platform/editor/SqlEditor.h"
#include "platform/grid/ResultGrid.h"

#include <QHeaderView>
#include <QInputDialog>
#include <QMessageBox>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabWidget>
#include <QVBoxLayout>

HojasSQL::HojasSQL(Tmd *modulo, QTabWidget *paginas, SqlEditor *primera, ResultGrid *rejilla, QObject *parent)
    : QObject(parent), m_modulo(modulo), m_paginas(paginas), m_rejilla(rejilla)
{
    // Set before currentChanged is connected, so alCambiarPagina starts out with a shown sheet.
    m_mostrada = crear(primera, true, paginas->tabText(0));
    connect(paginas, &QTabWidget::currentChanged, this, &HojasSQL::alCambiarPagina);
}

HojasSQL::~HojasSQL()
{
    // The sheets go before the pages and the grid that show them.
    disconnect(m_paginas, nullptr, this, nullptr);
    // The list is emptied before the sheets are deleted, so a lookup made meanwhile finds none of
    // them.
    qDeleteAll(std::exchange(m_hojas, {}));
}

HojaSQL *HojasSQL::crear(SqlEditor *editor, bool primera, const QString &nombre)
{
    auto *hoja = new HojaSQL(m_modulo, editor, primera, this);
    hoja->nombre = nombre;
    m_hojas.append(hoja);
    Ejecucion *ejecucion = hoja->ejecucion();
    // The text is kept even while another sheet is shown; alCambiarPagina emits it again when this
    // one comes on top.
    connect(ejecucion, &Ejecucion::panel, this, [this, hoja](const QString &texto) {
        hoja->panel = texto;
        if (hoja == m_mostrada)
            emit panel(texto);
    });
    connect(ejecucion, &Ejecucion::resumen, this, [this, hoja](const QString &texto) {
        hoja->resumen = texto;
        if (hoja == m_mostrada)
            emit resumen(texto);
    });
    connect(ejecucion, &Ejecucion::ultimaSQL, this, &HojasSQL::ultimaSQL);
    connect(hoja->edicion(), &EdicionRejilla::panel, this, [this, hoja](const QString &texto) {
        hoja->panel = texto;
        if (hoja == m_mostrada)
            emit panel(texto);
    });
    connect(hoja->edicion(), &EdicionRejilla::estadoCambiado, this, [this, hoja] {
        ponerTitulo(hoja);
        emit estadoCambiado();
    });
    connect(hoja, &HojaSQL::ocupadaCambiada, this, &HojasSQL::estadoCambiado);
    connect(hoja, &HojaSQL::modeloCambiado, this, [this, hoja] {
        if (hoja == m_mostrada)
            mostrarOrigen(m_origen);
    });
    // Being the shown sheet is not enough: it remains so while a page without a sheet is on top,
    // and the focus must not be moved then.
    connect(ejecucion, &Ejecucion::enfocarEditor, this, [this, hoja] {
        if (hoja == m_mostrada && sqlEncima())
            hoja->editor()->setFocus();
    });
    connect(ejecucion, &Ejecucion::estadoCambiado, this, [this, hoja] {
        ponerTitulo(hoja);
        emit estadoCambiado();
    });
    return hoja;
}

bool HojasSQL::sqlEncima() const
{
    return enPagina(m_paginas->currentIndex()) != nullptr;
}

bool HojasSQL::algunaEjecutando() const
{
    return std::any_of(m_hojas.begin(), m_hojas.end(), [](const HojaSQL *h) { return h->ejecutando(); });
}

// Null for a page that holds no sheet's editor and for an index out of range.
HojaSQL *HojasSQL::enPagina(int pagina) const
{
    QWidget *w = m_paginas->widget(pagina);
    for (HojaSQL *hoja : m_hojas) {
        if (w && w->isAncestorOf(hoja->editor()))
            return hoja;
    }
    return nullptr;
}

int HojasSQL::paginaDe(const HojaSQL *hoja) const
{
    for (int i = 0; i < m_paginas->count(); ++i) {
        if (m_paginas->widget(i)->isAncestorOf(hoja->editor()))
            return i;
    }
    return -1;
}

// Goes one past the highest number in use and does not fill gaps: "SQL", "SQL 2" and "SQL 5" give
// "SQL 6". Starting at 1 makes the first numbered sheet "SQL 2".
QString HojasSQL::siguienteNombre() const
{
    static const QRegularExpression numerada(QStringLiteral("^SQL (\\d+)$"));
    int mayor = 1;
    for (const HojaSQL *hoja : m_hojas) {
        const QRegularExpressionMatch m = numerada.match(hoja->nombre);
        if (m.hasMatch())
            mayor = std::max(mayor, m.captured(1).toInt());
    }
    return QStringLiteral("SQL %1").arg(mayor + 1);
}

HojaSQL *HojasSQL::nueva(const QString &nombre)
{
    auto *pagina = new QWidget;
    auto *capa = new QVBoxLayout(pagina);
    capa->setContentsMargins(0, 0, 0, 0);
    auto *editor = new SqlEditor(pagina);
    editor->setDialect(m_hojas.constFirst()->editor()->dialect());
    capa->addWidget(editor);
    HojaSQL *hoja = crear(editor, false, nombre.isEmpty() ? siguienteNombre() : nombre);
    // The page is not among the tabs yet, so paginaDe() still gives -1 for this sheet while the
    // signal is handled.
    emit hojaCreada(hoja);
    // Before "Última SQL ejecutada", which stays last.
    const int donde = m_paginas->insertTab(m_paginas->count() - 1, pagina, hoja->nombre);
    m_paginas->setCurrentIndex(donde);
    editor->setFocus();
    emit hojasCambiadas();
    return hoja;
}

// Returns false, with the sheet left open, for null, for the first sheet, or when the user
// declines either question.
bool HojasSQL::cerrar(HojaSQL *hoja, QWidget *ventana)
{
    if (!hoja || hoja->primera())
        return false;
    if (!hoja->cambiosPuedenPerderse(ventana))
        return false;
    if (hoja->ejecutando()) {
        const auto respuesta = QMessageBox::question(
            ventana, ventana->windowTitle(),
            QStringLiteral("La pestaña «%1» está ejecutando una sentencia.\n¿Cancelarla y cerrar la pestaña?")
                .arg(hoja->nombre));
        if (respuesta != QMessageBox::Yes)
            return false;
    }
    // Stopped as Esc stops it; closing its sessions ends what is left on the server.
    hoja->ejecucion()->cancelar();
    const int pagina = paginaDe(hoja);
    // Out of the list before the tabs change, so enPagina() cannot hand the closing sheet back to
    // alCambiarPagina.
    m_hojas.removeAll(hoja);
    if (m_mostrada == hoja) {
        // The grid lets go of its result before the result goes.
        m_mostrada = nullptr;
        m_rejilla->setModel(nullptr);
    }
    // removeTab does not delete the page, so the pointer is kept to delete it below, after the
    // sheet whose parts use the editor inside it.
    QWidget *widget = m_paginas->widget(pagina);
    // The page before it comes on top: the one it was opened from, most often.
    m_paginas->setCurrentIndex(std::max(0, pagina - 1));
    m_paginas->removeTab(pagina);
    delete hoja;
    delete widget;
    // If the page change above reached alCambiarPagina, it has already chosen a sheet; otherwise
    // one is chosen here.
    if (!m_mostrada)
        alCambiarPagina();
    emit hojasCambiadas();
    emit estadoCambiado();
    return true;
}

void HojasSQL::pasar(int paso)
{
    const int n = m_paginas->count();
    // The remainder of a negative number is negative in C++, hence the added n: with 4 pages,
    // going back from page 0 gives (-1 + 4) % 4 = 3.
    m_paginas->setCurrentIndex(((m_paginas->currentIndex() + paso) % n + n) % n);
    if (HojaSQL *hoja = enPagina(m_paginas->currentIndex()))
        hoja->editor()->setFocus();
}

void HojasSQL::renombrar(int pagina, QWidget *ventana)
{
    HojaSQL *hoja = enPagina(pagina);
    if (!hoja || hoja->primera())
        return;
    bool aceptado = false;
    const QString nombre = QInputDialog::getText(ventana, QStringLiteral("Renombrar pestaña"), QStringLiteral("Nombre:"),
                                                 QLineEdit::Normal, hoja->nombre, &aceptado)
                               .simplified();
    // simplified() trims the name, so one made only of spaces arrives empty and is rejected.
    if (!aceptado || nombre.isEmpty() || nombre == hoja->nombre)
        return;
    hoja->nombre = nombre;
    ponerTitulo(hoja);
    emit hojasCambiadas();
}

// Builds the title from nombre each time, so the running mark never piles up and goes away when
// the run ends.
void HojasSQL::ponerTitulo(HojaSQL *hoja)
{
    const int pagina = paginaDe(hoja);
    if (pagina >= 0)
        m_paginas->setTabText(pagina, hoja->ejecutando() ? marcaEjecutando() + hoja->nombre : hoja->nombre);
}

void HojasSQL::alCambiarPagina()
{
    HojaSQL *encima = enPagina(m_paginas->currentIndex());
    // "Última SQL ejecutada" keeps the last sheet's result in the grid.
    if (!encima || encima == m_mostrada) {
        // With no shown sheet, as after closing it, the first one stands in; otherwise the grid
        // already holds the right result and nothing changes.
        if (!m_mostrada)
            m_mostrada = m_hojas.constFirst();
        else
            return;
    }
    // Saved before mostrarOrigen changes the model, since that replaces the grid's selection and
    // current cell.
    if (m_mostrada && encima && m_mostrada != encima && m_rejilla->model()) {
        HojaSQL::Vista &v = m_mostrada->vista;
        v.x = m_rejilla->horizontalScrollBar()->value();
        v.y = m_rejilla->verticalScrollBar()->value();
        v.seleccion = m_rejilla->selectionModel() ? m_rejilla->selectionModel()->selection() : QItemSelection();
        v.actual = m_rejilla->currentIndex();
    }
    if (encima)
        m_mostrada = encima;
    mostrarOrigen(m_origen);
    const HojaSQL::Vista &v = m_mostrada->vista;
    if (m_rejilla->selectionModel()) {
        // NoUpdate moves the current cell without touching the selection, which the next call
        // restores. The saved index is persistent and turns invalid if its row has gone.
        if (v.actual.isValid())
            m_rejilla->selectionModel()->setCurrentIndex(v.actual, QItemSelectionModel::NoUpdate);
        m_rejilla->selectionModel()->select(v.seleccion, QItemSelectionModel::ClearAndSelect);
    }
    // The scroll bars come last because setting the current cell can scroll the grid.
    m_rejilla->horizontalScrollBar()->setValue(v.x);
    m_rejilla->verticalScrollBar()->setValue(v.y);
    emit panel(m_mostrada->panel);
    emit resumen(m_mostrada->resumen);
    emit estadoCambiado();
}

void HojasSQL::mostrarOrigen(QAbstractItemModel *origen)
{
    // Remembered even when nothing can be shown yet, so that a later page change can use it. A
    // null origin leaves the grid's model as it is.
    m_origen = origen;
    if (!origen || !m_mostrada)
        return;
    QAbstractItemModel *modelo = m_mostrada->modelo(origen);
    // Setting the same model again would needlessly lose the selection.
    if (modelo && m_rejilla->model() != modelo)
        m_rejilla->setModel(modelo);
}

// In the order the sheets were created, which need not be that of the pages.
QVector<SqlEditor *> HojasSQL::editores() const
{
    QVector<SqlEditor *> lista;
    for (const HojaSQL *hoja : m_hojas)
        lista.append(hoja->editor());
    return lista;
}

QList<RecoveryStore::Texts::Sheet> HojasSQL::paraGuardar() const
{
    QList<RecoveryStore::Texts::Sheet> lista;
    // In the order of the pages.
    for (int i = 0; i < m_paginas->count(); ++i) {
        const HojaSQL *hoja = enPagina(i);
        if (!hoja || hoja->primera())
            continue;
        RecoveryStore::Texts::Sheet s;
        s.name = hoja->nombre.toUtf8();
        s.text = hoja->editor()->bytes().toByteArray();
        hoja->editor()->readView(&s.line, &s.index, &s.firstLine, &s.xOffset);
        lista.append(s);
    }
    return lista;
}

// Each sheet goes through nueva(), which brings it to the top, so the page index from before is
// set again at the end. A sheet saved with an empty name gets the next numbered one.
void HojasSQL::restaurar(const QList<RecoveryStore::Texts::Sheet> &hojas)
{
    const int antes = m_paginas->currentIndex();
    for (const RecoveryStore::Texts::Sheet &s : hojas) {
        HojaSQL *hoja = nueva(QString::fromUtf8(s.name));
        SqlEditor *editor = hoja->editor();
        editor->setBytes(s.text);
        // Without this, undo could take the restored text away again and leave the editor empty.
        editor->SendScintilla(QsciScintillaBase::SCI_EMPTYUNDOBUFFER);
        editor->placeView(s.line, s.index, s.firstLine, s.xOffset);
        editor->setModified(false);
    }
    m_paginas->setCurrentIndex(antes);
}
