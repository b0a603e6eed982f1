#pragma once

#include <QDialog>

class SqlEditor;

namespace Ui {
class TformBuscar;
}

// Finds text in the SQL editor and replaces it; it stays open beside the window.
class TformBuscar : public QDialog
{
    Q_OBJECT
public:
    TformBuscar(SqlEditor *editor, QWidget *parent = nullptr);
    ~TformBuscar() override;

    // Searches another editor from now on (that of the sheet on top).
    void ponerEditor(SqlEditor *editor) { m_editor = editor; }

    Ui::TformBuscar *ui;

    // Shows the dialog for finding, or for replacing too.
    void mostrar(bool reemplazar);
    // Looks for the next occurrence after the caret, from the top when it reaches the
    // end; false when there is nothing to look for yet.
    bool buscarSiguiente();
    void bReemplazarClick();
    void bReemplazarTodoClick();

private:
    bool coincideSeleccion() const;

    SqlEditor *m_editor;
};
