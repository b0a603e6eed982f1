#include "UnidadPeticionDatos.h"
#include "ui_UnidadPeticionDatos.h"

#include "mensajes/Mensajes.h"
#include "connection/Catalogo.h"
#include "connection/UnidadModuloDatos.h"
#include "connection/ConexionBD.h"
#include "platform/db/Query.h"
#include "platform/Registro.h"
#include "settings/UnidadProcedimientos.h"

#include <QKeyEvent>
#include <QPointer>

#include <variant>

namespace {

using Columna = std::variant<int, QString>;

// Reads column C of every row of S through Q, after what lista already holds, and
// hands the list over once Q has nothing more to give. Q stays open afterwards.
void leerLista(Query *consulta, const QString &sql, const Columna &columna, QObject *contexto, QStringList lista,
               ListaLista listo)
{
    consulta->close();
    consulta->sql.clear();
    consulta->sql.append(sql);
    auto enlaces = std::make_shared<QList<QMetaObject::Connection>>();
    auto terminar = [consulta, columna, lista, listo, enlaces]() mutable {
        for (const QMetaObject::Connection &enlace : std::as_const(*enlaces))
            QObject::disconnect(enlace);
        // A pick list is a help: what could be read is offered, nothing is reported.
        const int c = std::holds_alternative<int>(columna) ? std::get<int>(columna)
                                                           : consulta->fieldIndex(std::get<QString>(columna));
        if (c >= 0 && c < consulta->fieldCount()) {
            for (qint64 fila = 0; fila < consulta->rowCount(); ++fila)
                lista.append(consulta->text(fila, c));
        }
        listo(lista);
    };
    *enlaces << QObject::connect(consulta, &Query::finished, contexto, terminar)
             << QObject::connect(consulta, &Query::failed, contexto,
                                 [terminar](const QString &mensaje) mutable {
                                     qCDebug(lcDb) << "Una lista de elección no se pudo leer:" << mensaje;
                                     terminar();
                                 })
             << QObject::connect(consulta, &Query::cancelled, contexto, terminar)
             << QObject::connect(consulta, &Query::abandoned, contexto, terminar);
    consulta->open();
}

// The auxiliary queries of the kinds marked that speak a family's SQL: ODBC, which
// reaches any server, then the native connection of that family.
QVector<Query *> consultasDe(Catalogo::Familia familia)
{
    QVector<Query *> consultas;
    for (ConexionBD *conexion : md->marcadas()) {
        if (conexion->familia() == Catalogo::Familia::ODBC || conexion->familia() == familia)
            consultas.append(conexion->tc());
    }
    return consultas;
}

// Reads through each query in turn, each one's rows after those of the one before.
void leerEnCadena(QVector<Query *> consultas, const QString &sql, const Columna &columna, QObject *contexto,
                  const QStringList &lista, ListaLista listo)
{
    if (consultas.isEmpty()) {
        listo(lista);
        return;
    }
    Query *primera = consultas.takeFirst();
    leerLista(primera, sql, columna, contexto, lista, [consultas, sql, columna, contexto, listo](const QStringList &leida) {
        leerEnCadena(consultas, sql, columna, contexto, leida, listo);
    });
}

void leerListaOracle(const QString &sql, const QString &columna, QObject *contexto, ListaLista listo)
{
    leerEnCadena(consultasDe(Catalogo::Familia::Oracle), sql, columna, contexto, {}, std::move(listo));
}

// A pick list goes through the catalog of the connection in use: the list kept from an
// earlier reading shows at once, and the server's list of now replaces it.
void porElCatalogo(const QString &clave, QObject *contexto, ListaLlegada listo,
                   const std::function<void(ListaLista)> &leerDelServidor)
{
    Catalogo *catalogo = md->catalogoActual();
    if (!catalogo) {
        leerDelServidor([listo](const QStringList &lista) { listo(lista, true); });
        return;
    }
    const QPointer<QObject> vivo(contexto);
    catalogo->lista(clave, leerDelServidor, [vivo, listo](const QStringList &lista, bool final) {
        if (vivo)
            listo(lista, final);
    });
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
    const int ancho = std::max(l->sizeHint().width(), 32);
    // A label longer than the room left of the boxes moves them, and the buttons, to
    // the right, widening the window: no label is cut at the window's edge.
    const int falta = ancho + 4 + 6 - caja(fila)->x();
    if (falta > 0) {
        for (QWidget *w : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            w->move(w->x() + falta, w->y());
        resize(width() + falta, height());
    }
    const int derecha = caja(fila)->x() - 4;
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
    ListasOfrecidas ofrecidas;
    pedirDatos(etiqueta1, etiqueta2, etiqueta3, etiqueta4, etiqueta5, etiqueta6, lista1, lista2, valor3, valor4, valor5,
               valor6, ofrecidas);
}

void pedirDatos(QString etiqueta1, QString etiqueta2, QString etiqueta3, QString etiqueta4, QString etiqueta5,
                QString etiqueta6, QString lista1, QString lista2, QString valor3, QString valor4, QString valor5,
                QString valor6, ListasOfrecidas &ofrecidas)
{
    TformPeticionDatos dialogo;
    // The lists are read on the connections' workers and fill their boxes when they
    // arrive; what the user typed meanwhile stays.
    // A list fills its box when it arrives, keeping what the user typed meanwhile.
    const auto cargar = [](QComboBox *caja, QStringList *destino, const QStringList &lista) {
        *destino = lista;
        const QString texto = caja->currentText();
        caja->clear();
        caja->addItems(lista);
        caja->setCurrentIndex(-1);
        caja->setEditText(texto);
    };
    using Rutina = void (*)(QObject *, ListaLlegada);
    Rutina primera = nullptr;
    Rutina segunda = nullptr;
    if (!etiqueta1.isEmpty()) {
        dialogo.activarFila(1, etiqueta1);
        if (lista1 == QLatin1String("OBTENERMYSQLTABLAS"))
            primera = &obtenerMySQLTablas;
        else if (lista1 == QLatin1String("OBTENERORACLETABLASTODAS"))
            primera = &obtenerOracleTablasTodas;
        else if (lista1 == QLatin1String("OBTENERORACLEROLES"))
            primera = &obtenerOracleRoles;
    }
    if (!etiqueta2.isEmpty()) {
        dialogo.activarFila(2, etiqueta2);
        if (lista2 == QLatin1String("OBTENERORACLEPRIVILEGIOSROLES"))
            segunda = &obtenerOraclePrivilegiosRoles;
    }
    // Both lists read through the kind's one auxiliary query: the second starts once the
    // first has arrived.
    QComboBox *caja1 = dialogo.caja(1);
    QComboBox *caja2 = dialogo.caja(2);
    const auto leerSegunda = [&dialogo, segunda, caja2, cargar, &ofrecidas] {
        if (segunda)
            segunda(&dialogo, [caja2, cargar, &ofrecidas](const QStringList &lista, bool) {
                cargar(caja2, &ofrecidas.fila2, lista);
            });
    };
    if (primera) {
        primera(&dialogo, [caja1, cargar, &ofrecidas, leerSegunda](const QStringList &lista, bool final) {
            cargar(caja1, &ofrecidas.fila1, lista);
            if (final)
                leerSegunda();
        });
    } else {
        leerSegunda();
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
    // Once the window is closed its lists are of no use: a reading still on its way
    // stops, so the connection is free for what the user does next.
    for (ConexionBD *conexion : md->conexiones()) {
        if (conexion->tc()->running())
            conexion->tc()->close();
    }
}

void obtenerMySQLTablas(QObject *contexto, ListaLlegada listo)
{
    porElCatalogo(QStringLiteral("OBTENERMYSQLTABLAS"), contexto, std::move(listo), [contexto](ListaLista guardar) {
        leerEnCadena(consultasDe(Catalogo::Familia::MySQL), QStringLiteral("SHOW TABLES"), 0, contexto, {},
                     std::move(guardar));
    });
}

void obtenerOracleTablasTodas(QObject *contexto, ListaLlegada listo)
{
    porElCatalogo(QStringLiteral("OBTENERORACLETABLASTODAS"), contexto, std::move(listo), [contexto](ListaLista guardar) {
        // Under native Oracle the list comes from that connection, not from ODBC.
        const QVector<Query *> consultas = consultasDe(Catalogo::Familia::Oracle);
        leerEnCadena(consultas.mid(std::max<qsizetype>(0, consultas.size() - 1)),
                     QStringLiteral("SELECT DISTINCT TABLE_NAME FROM ALL_ALL_TABLES"), QStringLiteral("TABLE_NAME"),
                     contexto, {}, std::move(guardar));
    });
}

void obtenerOracleRoles(QObject *contexto, ListaLlegada listo)
{
    porElCatalogo(QStringLiteral("OBTENERORACLEROLES"), contexto, std::move(listo), [contexto](ListaLista guardar) {
        leerListaOracle(QStringLiteral("SELECT DISTINCT(ROLE) FROM ROLE_SYS_PRIVS"), QStringLiteral("ROLE"), contexto,
                        std::move(guardar));
    });
}

void obtenerOraclePrivilegiosRoles(QObject *contexto, ListaLlegada listo)
{
    porElCatalogo(QStringLiteral("OBTENERORACLEPRIVILEGIOSROLES"), contexto, std::move(listo),
                  [contexto](ListaLista guardar) {
                      leerListaOracle(QStringLiteral("SELECT DISTINCT(PRIVILEGE) FROM ROLE_SYS_PRIVS"),
                                      QStringLiteral("PRIVILEGE"), contexto, std::move(guardar));
                  });
}
