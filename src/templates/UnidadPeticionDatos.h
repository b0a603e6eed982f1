#pragma once

#include <QDialog>
#include <QStringList>

#include <functional>

class QComboBox;
class QLabel;

namespace Ui {
class TformPeticionDatos;
}

// Asks for up to six values; rows 1 and 2 can offer names read from the server.
class TformPeticionDatos : public QDialog
{
    Q_OBJECT
public:
    explicit TformPeticionDatos(QWidget *parent = nullptr);
    ~TformPeticionDatos() override;

    Ui::TformPeticionDatos *ui;

    QLabel *etiqueta(int fila) const;
    QComboBox *caja(int fila) const;
    // Sets a row's label, keeping its right edge against the box.
    void activarFila(int fila, const QString &texto);

    void Button1Click();
    void Button2Click();

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// Shows the data request dialog and leaves its answers in datosPedidos.
void pedirDatos(QString etiqueta1, QString etiqueta2, QString etiqueta3, QString etiqueta4, QString etiqueta5,
                QString etiqueta6, QString lista1, QString lista2, QString valor3, QString valor4, QString valor5,
                QString valor6);

// The names the pick lists of rows 1 and 2 offered, as the server gave them.
struct ListasOfrecidas
{
    QStringList fila1;
    QStringList fila2;
};
// The same, telling also what the lists offered, so the caller knows which answers
// are names read from the server.
void pedirDatos(QString etiqueta1, QString etiqueta2, QString etiqueta3, QString etiqueta4, QString etiqueta5,
                QString etiqueta6, QString lista1, QString lista2, QString valor3, QString valor4, QString valor5,
                QString valor6, ListasOfrecidas &ofrecidas);

// The pick lists, read through the auxiliary query of the kind in use on its
// connection's worker; listo gets the list on the window's thread, unless contexto
// is gone by then. A failure ends the reading silently with the rows read so far.
using ListaLista = std::function<void(const QStringList &lista)>;
// The same, told also whether this is the list as the server gives it now (final) or
// the one kept from an earlier reading, which comes first.
using ListaLlegada = std::function<void(const QStringList &lista, bool final)>;
void obtenerMySQLTablas(QObject *contexto, ListaLlegada listo);
void obtenerOracleTablasTodas(QObject *contexto, ListaLlegada listo);
void obtenerOracleRoles(QObject *contexto, ListaLlegada listo);
void obtenerOraclePrivilegiosRoles(QObject *contexto, ListaLlegada listo);
