#pragma once

#include "connection/SesionesServidor.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace Ui {
class TformSesiones;
}
class ConexionBD;
class FiltroSesiones;
class ModeloSesiones;
class Tmd;

// A session of this program: its id on the server, its name ("SQL 2", "control") and
// how it stops its statement the way Esc does.
struct SesionPropia
{
    QString idServidor;
    QString nombre;
    std::function<void()> cancelar;
};

// The sessions of the server F9 goes to, read on its control session every few
// seconds, so the list refreshes and its actions work while every sheet is busy.
class TformSesiones : public QWidget
{
    Q_OBJECT
public:
    using Propias = std::function<QVector<SesionPropia>(ConexionBD *)>;
    TformSesiones(Tmd *modulo, Propias propias, QWidget *parent = nullptr);
    ~TformSesiones() override;

    // Reads the list now, unless a reading is on its way.
    void refrescar();
    // How long the window's thread took to show the last list: milliseconds.
    double msVentana() const { return m_msVentana; }
    // Lists read so far.
    int lecturas() const { return m_lecturas; }

    // What the lower pane shows of a statement at most.
    static constexpr int kCaracteresSentencia = 32768;

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void alLeer(const SesionesServidor::Lectura &lectura);
    void ponerIntervalo();
    void mostrarSentencia();
    void actuar(SesionesServidor::Accion accion);
    // The session the user picked, or null.
    const SesionServidor *elegida() const;
    const SesionPropia *propiaDe(const SesionServidor &s) const;
    void ponerEstado();
    // What became of the last action.
    void decir(const QString &texto);

    Ui::TformSesiones *ui;
    QPointer<Tmd> m_modulo; // the data module may go first at exit
    Propias m_propias;
    QVector<SesionPropia> m_conocidas;
    ModeloSesiones *m_modelo;
    FiltroSesiones *m_filtro;
    QPointer<SesionesServidor> m_lector;
    QTimer m_reloj;
    QString m_estado;
    // What the lower pane shows: whose statement, and which text.
    QString m_claveMostrada;
    QString m_textoMostrado;
    bool m_anchosPuestos = false;
    double m_msVentana = 0;
    int m_lecturas = 0;
};
