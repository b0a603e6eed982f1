#include "UnidadPeticionDatos.h"
#include "ui_UnidadPeticionDatos.h"

#include "app/Mensajes.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/db/Query.h"
#include "platform/db/mysql/MySqlQuery.h"
#include "platform/db/oci/OciQuery.h"
#include "platform/db/odbc/OdbcQuery.h"
#include "settings/UnidadProcedimientos.h"

#include <QKeyEvent>

#include <variant>

namespace {

// Column by position (an int) or by name.
void leerLista(Query *consulta, const QString &sql, const std::variant<int, QString> &columna, QStringList &lista)
{
    consulta->close();
    consulta->sql.clear();
    consulta->sql.append(sql);
    try {
        consulta->open();
        while (!consulta->eof()) {
            lista.append(std::holds_alternative<int>(columna) ? consulta->fieldText(std::get<int>(columna))
                                                              : consulta->fieldText(std::get<QString>(columna)));
            consulta->next();
        }
    } catch (...) {
        // A pick list is a help: what could be read is offered, nothing is reported.
    }
}

// Through ODBC, then through native Oracle, as the kind flags say.
QStringList leerListaOracle(const QString &sql, const QString &columna)
{
    QStringList lista;
    if (conexionActual.conexionODBC)
        leerLista(md->TC, sql, columna, lista);
    if (conexionActual.nativoOracle)
        leerLista(md->tcNativoOracle, sql, columna, lista);
    return lista;
}

} // namespace

TformPeticionDatos::TformPeticionDatos(QWidget *parent)
    : QDialog(parent), ui(new Ui::TformPeticionDatos)
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("formPeticionDatos"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    for (int fila = 1; fila <= 6; ++fila)
        caja(fila)->setCurrentIndex(-1);
    using Mensajes::manejador;
    connect(ui->Button1, &QPushButton::clicked, this, manejador(this, &TformPeticionDatos::Button1Click));
    connect(ui->Button2, &QPushButton::clicked, this, manejador(this, &TformPeticionDatos::Button2Click));
}

TformPeticionDatos::~TformPeticionDatos()
{
    delete ui;
}

QLabel *TformPeticionDatos::etiqueta(int fila) const
{
    return findChild<QLabel *>(QStringLiteral("lDato%1").arg(fila));
}

QComboBox *TformPeticionDatos::caja(int fila) const
{
    return findChild<QComboBox *>(QStringLiteral("txtDato%1").arg(fila));
}

void TformPeticionDatos::activarFila(int fila, const QString &texto)
{
    QLabel *l = etiqueta(fila);
    l->setText(texto);
    const int derecha = caja(fila)->x() - 4;
    const int ancho = std::max(l->sizeHint().width(), 32);
    l->setGeometry(derecha - ancho, l->y(), ancho, l->height());
    l->setEnabled(true);
    caja(fila)->setEnabled(true);
}

void TformPeticionDatos::keyPressEvent(QKeyEvent *event)
{
    // Esc is Cancelar; the close box leaves the answers as they were.
    if (event->key() == Qt::Key_Escape) {
        ui->Button2->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TformPeticionDatos::Button1Click()
{
    QString *datos[] = {&datosPedidos.dato1, &datosPedidos.dato2, &datosPedidos.dato3,
                        &datosPedidos.dato4, &datosPedidos.dato5, &datosPedidos.dato6};
    for (int fila = 1; fila <= 6; ++fila)
        *datos[fila - 1] = caja(fila)->isEnabled() ? caja(fila)->currentText() : QString();
    accept();
}

void TformPeticionDatos::Button2Click()
{
    datosPedidos = {};
    reject();
}

void pedirDatos(QString etiqueta1, QString etiqueta2, QString etiqueta3, QString etiqueta4, QString etiqueta5,
                QString etiqueta6, QString lista1, QString lista2, QString valor3, QString valor4, QString valor5,
                QString valor6)
{
    TformPeticionDatos dialogo;
    const auto cargar = [](QComboBox *caja, const QStringList &lista) {
        caja->clear();
        caja->addItems(lista);
        caja->setCurrentIndex(-1);
        caja->setEditText(QString());
    };
    if (!etiqueta1.isEmpty()) {
        dialogo.activarFila(1, etiqueta1);
        if (lista1 == QLatin1String("OBTENERMYSQLTABLAS"))
            cargar(dialogo.caja(1), obtenerMySQLTablas());
        else if (lista1 == QLatin1String("OBTENERORACLETABLASTODAS"))
            cargar(dialogo.caja(1), obtenerOracleTablasTodas());
        else if (lista1 == QLatin1String("OBTENERORACLEROLES"))
            cargar(dialogo.caja(1), obtenerOracleRoles());
    }
    if (!etiqueta2.isEmpty()) {
        dialogo.activarFila(2, etiqueta2);
        if (lista2 == QLatin1String("OBTENERORACLEPRIVILEGIOSROLES"))
            cargar(dialogo.caja(2), obtenerOraclePrivilegiosRoles());
    }
    const QString etiquetas[] = {etiqueta3, etiqueta4, etiqueta5, etiqueta6};
    const QString valores[] = {valor3, valor4, valor5, valor6};
    for (int i = 0; i < 4; ++i) {
        if (!etiquetas[i].isEmpty()) {
            dialogo.activarFila(3 + i, etiquetas[i]);
            dialogo.caja(3 + i)->setEditText(valores[i]);
        }
    }
    dialogo.exec();
}

QStringList obtenerMySQLTablas()
{
    QStringList lista;
    if (conexionActual.conexionODBC)
        leerLista(md->TC, QStringLiteral("SHOW TABLES"), 0, lista);
    if (conexionActual.nativoMySQL)
        leerLista(md->tcNativoMySQL, QStringLiteral("SHOW TABLES"), 0, lista);
    return lista;
}

QStringList obtenerOracleTablasTodas()
{
    // Under native Oracle the list comes from that connection, not from ODBC.
    QStringList lista;
    leerLista(conexionActual.nativoOracle ? static_cast<Query *>(md->tcNativoOracle) : md->TC,
              QStringLiteral("SELECT DISTINCT TABLE_NAME FROM ALL_ALL_TABLES"), QStringLiteral("TABLE_NAME"), lista);
    return lista;
}

QStringList obtenerOracleRoles()
{
    return leerListaOracle(QStringLiteral("SELECT DISTINCT(ROLE) FROM ROLE_SYS_PRIVS"), QStringLiteral("ROLE"));
}

QStringList obtenerOraclePrivilegiosRoles()
{
    return leerListaOracle(QStringLiteral("SELECT DISTINCT(PRIVILEGE) FROM ROLE_SYS_PRIVS"), QStringLiteral("PRIVILEGE"));
}
