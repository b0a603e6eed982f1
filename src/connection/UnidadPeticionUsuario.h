#pragma once

#include "ConexionSegura.h"

#include <QDialog>

class QRadioButton;

namespace Ui {
class TformIncioSesion;
}

// The login dialog: the connection kind and its settings, remembered in the
// section "Conexión" of the settings file. It frees itself when it closes.
class TformIncioSesion : public QDialog
{
    Q_OBJECT
public:
    explicit TformIncioSesion(QWidget *parent = nullptr);
    ~TformIncioSesion() override;

    Ui::TformIncioSesion *ui;

    void setVisible(bool visible) override;

    void FormShow();
    void opNativoOracleClick();
    void txtODBCChange();
    void obtenerDatosFinales(const QString &nombre, bool deSistema);
    void bAceptarClick();
    void bCancelarClick();
    void bSeguridadClick();

    // TLS and the SSH tunnel of the native MySQL kind, as the next accept uses them.
    const ConexionSegura &seguridad() const { return m_seguridad; }

    // The form "Contraseña" takes when the password sits in the credential store: a
    // reference that names its entry, so the settings file can move with the program.
    static bool esReferencia(const QString &valor);
    static QString claveDeReferencia(const QString &referencia);

signals:
    // The hint of the control under the pointer, for the main window's status bar.
    void pista(const QString &texto);

protected:
    bool event(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void marcar(QRadioButton *boton, bool marcado);
    void leerContrasenaRecordada();
    QString contrasenaParaGuardar() const;
    void olvidarContrasena() const;
    void leerSeguridadRecordada();
    void guardarSeguridad() const;
    // What the dialog remembers in the settings file; throws when it cannot be written.
    void recordarAjustes(const QString &puertoTexto) const;
    void conectando(bool enCurso);
    void esperarLlavero(bool esperando);
    void actualizarAceptar();
    bool m_abierto = false;
    bool m_conectando = false;
    // What could not be saved of this connect's settings, said once it has worked.
    QString m_sinGuardar;
    bool m_esperandoLlavero = false;
    ConexionSegura m_seguridad;
};

extern TformIncioSesion *formIncioSesion;
