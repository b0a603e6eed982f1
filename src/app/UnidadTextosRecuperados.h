#pragma once

#include <QDialog>

class Recuperacion;

namespace Ui {
class TformTextosRecuperados;
}

// The texts other instances of the program left and none holds now: each can be added
// to the editor or discarded. A text stays offered until one of the two is done.
class TformTextosRecuperados : public QDialog
{
    Q_OBJECT
public:
    TformTextosRecuperados(Recuperacion *recuperacion, QWidget *parent = nullptr);
    ~TformTextosRecuperados() override;

    Ui::TformTextosRecuperados *ui;

    // Reads the list again.
    void actualizar();
    void bAnadirClick();
    void bDescartarClick();

signals:
    // The number of texts on offer changed.
    void cambiado();

private:
    QString rutaElegida() const;
    void mostrarElegido();

    Recuperacion *m_recuperacion;
};
