#pragma once

#include <QDialog>

namespace Ui {
class TformMostrarMemo;
}

// Shows the whole text of a long-text field; edits are never written back.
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
};

extern TformMostrarMemo *formMostrarMemo;
