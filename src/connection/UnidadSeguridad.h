#pragma once

#include "ConexionSegura.h"

#include <QDialog>

#include <memory>

class BackgroundTask;

namespace Ui {
class TformSeguridad;
}

// "Seguridad…" of the login dialog: TLS for native MySQL and an SSH tunnel. It shows
// which values the user's option files (~/.my.cnf) give, and can fetch the server
// certificate's fingerprint for the user to confirm.
class TformSeguridad : public QDialog
{
    Q_OBJECT
public:
    // servidor, puerto: the database server of the login dialog.
    TformSeguridad(const ConexionSegura &valor, const QString &servidor, int puerto, QWidget *parent = nullptr);
    ~TformSeguridad() override;

    Ui::TformSeguridad *ui;

    ConexionSegura valor() const;

    void bObtenerHuellaClick();

    // What each mode does, shown under the list and as its items' tips.
    static QString explicacion(TlsMode modo);
    // 32 (SHA-256) or 20 (SHA-1) pairs of hex digits, with or without ':' between them.
    static bool huellaValida(const QString &huella);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void aceptar();
    void modoCambiado();
    void elegirFichero(class QLineEdit *caja, const QString &titulo);
    void mostrarFichero();
    void huellaObtenida(const QString &huella, const QString &descripcion);

    const QString m_servidor;
    const int m_puerto;
    std::unique_ptr<BackgroundTask> m_obtener; // the last fetch; the next one replaces it
    bool m_obteniendo = false;
};
