#pragma once

#include <QDialog>

namespace Ui {
class TformMostrarMemo;
}

// Shows the whole text of a long-text field. Edits are never written back, unless the
// result can be edited: then "Guardar en la celda" hands the text to the grid as a change.
class TformMostrarMemo : public QDialog
{
    Q_OBJECT
public:
    explicit TformMostrarMemo(QWidget *parent = nullptr);
    ~TformMostrarMemo() override;

    Ui::TformMostrarMemo *ui;

    // The whole value, as the viewer shows it.
    void mostrarTexto(const QString &texto);

    void bCerrarClick();
    // Offers "Guardar en la celda".
    void permitirGuardar(bool permitir);
    void bGuardarClick();

private:
    // How the shown value ended its lines, to end them so again when it is saved.
    QString m_salto = QStringLiteral("\n");

signals:
    // The text was changed and saved to the cell.
    void guardarEnCelda(const QString &texto);
};

extern TformMostrarMemo *formMostrarMemo;
