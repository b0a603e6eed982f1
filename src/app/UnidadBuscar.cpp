/*
 * Finds and replaces text in whichever editor m_editor points to, which the dialog does not own.
 * mostrar() sets it up for either use, buscarSiguiente() selects the next match, and
 * bReemplazarClick() builds on that selection: it replaces a match already selected and moves on
 * to the next one. Replacing all makes its own pass from the top.
 */
#include "UnidadBuscar.h"
#include "ui_UnidadBuscar.h"

#include "mensajes/Mensajes.h"
#include "platform/editor/SqlEditor.h"

TformBuscar::TformBuscar(SqlEditor *editor, QWidget *parent)
    : QDialog(parent), ui(new Ui::TformBuscar), m_editor(editor)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formBuscar"));
    connect(ui->bBuscar, &QPushButton::clicked, this, [this] { Mensajes::proteger([this] { buscarSiguiente(); }); });
    connect(ui->bReemplazar, &QPushButton::clicked, this, Mensajes::manejador(this, &TformBuscar::bReemplazarClick));
    connect(ui->bReemplazarTodo, &QPushButton::clicked, this,
            Mensajes::manejador(this, &TformBuscar::bReemplazarTodoClick));
    connect(ui->bCerrar, &QPushButton::clicked, this, &QDialog::close);
}

TformBuscar::~TformBuscar()
{
    delete ui;
}

void TformBuscar::mostrar(bool reemplazar)
{
    setWindowTitle(reemplazar ? QStringLiteral("Reemplazar") : QStringLiteral("Buscar"));
    for (QWidget *w : std::initializer_list<QWidget *>{ui->lReemplazar, ui->txtReemplazar, ui->bReemplazar,
                                                       ui->bReemplazarTodo})
        w->setVisible(reemplazar);
    // A selection on one line is what the user wants to look for.
    const QString seleccion = m_editor->selectedText();
    // A selection over several lines is left out, and the text of the last search stays.
    if (!seleccion.isEmpty() && !seleccion.contains(u'\n') && !seleccion.contains(u'\r'))
        ui->txtBuscar->setText(seleccion);
    ui->lEstado->clear();
    show();
    raise();
    activateWindow();
    ui->txtBuscar->setFocus();
    ui->txtBuscar->selectAll();
}

bool TformBuscar::buscarSiguiente()
{
    const QString texto = ui->txtBuscar->text();
    // False tells the caller to ask for a text first. A search that finds nothing still returns
    // true and says so in the label.
    if (texto.isEmpty())
        return false;
    const bool encontrado = m_editor->findFirst(texto, false, ui->opMayusculas->isChecked(), ui->opPalabra->isChecked(),
                                                true, true);
    ui->lEstado->setText(encontrado ? QString() : QStringLiteral("No se encontró «%1».").arg(texto));
    return true;
}

bool TformBuscar::coincideSeleccion() const
{
    // Follows the same case option as the search: with it off, a selected "Select" matches
    // "SELECT".
    const Qt::CaseSensitivity caso = ui->opMayusculas->isChecked() ? Qt::CaseSensitive : Qt::CaseInsensitive;
    return m_editor->hasSelectedText() && m_editor->selectedText().compare(ui->txtBuscar->text(), caso) == 0;
}

void TformBuscar::bReemplazarClick()
{
    if (ui->txtBuscar->text().isEmpty())
        return;
    // With no match selected yet, the first click only finds one, so the user sees it before it
    // changes.
    if (coincideSeleccion())
        m_editor->replaceSelectedText(ui->txtReemplazar->text());
    buscarSiguiente();
}

void TformBuscar::bReemplazarTodoClick()
{
    const QString texto = ui->txtBuscar->text();
    if (texto.isEmpty())
        return;
    int veces = 0;
    // Groups the replacements, so a single Undo takes them all back.
    m_editor->beginUndoAction();
    bool encontrado = m_editor->findFirst(texto, false, ui->opMayusculas->isChecked(), ui->opPalabra->isChecked(),
                                          false, true, 0, 0);
    while (encontrado) {
        m_editor->replace(ui->txtReemplazar->text());
        ++veces;
        encontrado = m_editor->findNext();
    }
    m_editor->endUndoAction();
    ui->lEstado->setText(veces == 1 ? QStringLiteral("1 reemplazo.") : QStringLiteral("%1 reemplazos.").arg(veces));
}
