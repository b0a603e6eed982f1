/*
 * Keeps one row per connection with the session, the query and the result model that a SQL sheet
 * uses there. The first sheet fills its rows from the module's connections at once, while another
 * sheet builds a row in deUnTipo the first time it is needed. Ejecucion asks consultasMarcadas for
 * the queries to run and, outside the first sheet, turns to enControl when a session is refused.
 * The flag ultimaEnControl then decides which of the row's two models modelo() hands to the grid.
 */
#include "HojaSQL.h"

#include "Completado.h"
#include "EdicionRejilla.h"
#include "Ejecucion.h"
#include "Explicacion.h"
#include "connection/ConexionBD.h"
#include "connection/Historial.h"
#include "connection/UnidadModuloDatos.h"
#include "platform/db/Connection.h"
#include "platform/db/DbError.h"
#include "platform/db/Query.h"
#include "platform/db/QueryModel.h"

#include <QDeadlineTimer>

HojaSQL::HojaSQL(Tmd *modulo, SqlEditor *editor, bool primera, QObject *parent)
    : QObject(parent), m_modulo(modulo), m_editor(editor), m_primera(primera)
{
    m_ejecucion = new Ejecucion(modulo, editor, [this] { return consultasMarcadas(); }, [this] { return panel; }, this);
    if (!primera)
        m_ejecucion->alNegarseSesion([this](Query *negada) { return enControl(negada); });
    m_edicion = new EdicionRejilla(this);
    m_completado = new Completado(editor, [modulo] { return modulo->catalogoActual(); }, this);
    m_explicacion = new Explicacion(modulo, editor, [this](ConexionBD *c) { return deUnTipo(c).sesion; }, this);
    if (primera) {
        // The connections' own parts go with the module: nothing of theirs is asked after.
        connect(modulo, &Tmd::finalizando, this, [this] { m_tipos.clear(); });
        // With these rows in place, deUnTipo finds the connections' own parts instead of making a
        // session for the first sheet.
        for (ConexionBD *c : modulo->conexiones()) {
            m_tipos.append({c, c->conexion(), c->tabla(), c->modelo()});
            connect(c->conexion(), &Connection::busyChanged, this, &HojaSQL::ocupadaCambiada);
            m_ejecucion->vigilar(c->tabla());
            m_edicion->vigilar(c->modelo(), c);
        }
    }
}

HojaSQL::~HojaSQL()
{
    // Nothing it reports may reach the window while it goes.
    delete std::exchange(m_ejecucion, nullptr);
    // As with the others here, the member is already null while its object is being destroyed, so
    // ocupada() and ejecutando() can still be called at that moment.
    delete std::exchange(m_edicion, nullptr);
    delete std::exchange(m_completado, nullptr);
    delete std::exchange(m_explicacion, nullptr);
    cerrarSesiones();
    for (DeUnTipo &t : m_tipos) {
        if (m_primera)
            continue;
        // The statement goes first, then its session: a worker still ending its call
        // to the server is left to end by itself, never waited for here.
        delete t.modeloControl;
        // Each model goes before the query it was built on. The control pair is null if no session
        // was ever refused, and deleting null does nothing.
        delete t.enControl;
        delete t.modelo;
        delete t.consulta;
        t.sesion->waitForWorkers(QDeadlineTimer(0));
        delete t.sesion;
    }
}

// Finds the connection's row or builds it. The reference points into m_tipos, and a later call
// that appends a row may move it, so use it before asking for another connection.
HojaSQL::DeUnTipo &HojaSQL::deUnTipo(ConexionBD *conexion)
{
    for (DeUnTipo &t : m_tipos) {
        if (t.conexion == conexion)
            return t;
    }
    DeUnTipo t;
    t.conexion = conexion;
    t.sesion = conexion->nuevaSesion(this);
    connect(t.sesion, &Connection::busyChanged, this, &HojaSQL::ocupadaCambiada);
    t.consulta = conexion->nuevaConsulta(t.sesion, this);
    t.consulta->setObjectName(conexion->tabla()->objectName());
    t.modelo = new QueryModel(t.consulta, this);
    m_ejecucion->vigilar(t.consulta);
    m_edicion->vigilar(t.modelo, conexion);
    // The name is read when the function is called, so a renamed sheet gives its new name.
    m_modulo->historial->vigilar(t.consulta, conexion, [this] { return nombre; });
    m_tipos.append(t);
    return m_tipos.last();
}

Connection *HojaSQL::sesionDe(const ConexionBD *conexion) const
{
    for (const DeUnTipo &t : m_tipos) {
        if (t.conexion == conexion)
            return t.sesion;
    }
    return nullptr;
}

// Matches the first sheet's model by pointer to find the connection, then gives this sheet's model
// for it, building the row if needed. Null if no connection owns that model.
QAbstractItemModel *HojaSQL::modelo(const QAbstractItemModel *origenPrimera)
{
    for (ConexionBD *c : m_modulo->conexiones()) {
        if (c->modelo() == origenPrimera) {
            const DeUnTipo &t = deUnTipo(c);
            return t.ultimaEnControl ? t.modeloControl : t.modelo;
        }
    }
    return nullptr;
}

QVector<Query *> HojaSQL::consultasMarcadas()
{
    QVector<Query *> consultas;
    for (ConexionBD *c : m_modulo->marcadas()) {
        DeUnTipo &t = deUnTipo(c);
        // Each statement asks for its own session again: one may be free by now.
        if (std::exchange(t.ultimaEnControl, false))
            emit modeloCambiado();
        consultas.append(t.consulta);
    }
    return consultas;
}

bool HojaSQL::sesionNegada(const Query *consulta)
{
    // MySQL: too many connections, a user's limit (two codes); Oracle: the instance's
    // sessions, the profile's sessions per user.
    static const int codigos[] = {1040, 1203, 1226, 18, 2391};
    const DbError &e = consulta->error();
    // Step and code must both match: 1040 while connecting counts as a refusal, the same number at
    // another step does not.
    return e.step() == DbError::Step::Conectar && std::find(std::begin(codigos), std::end(codigos), e.nativeCode()) != std::end(codigos);
}

// The control query and its model are made at the first refusal and reused afterwards. Null for
// another kind of error, or if the refused query is itself the control one, so there is no second
// fallback.
Query *HojaSQL::enControl(Query *negada)
{
    for (DeUnTipo &t : m_tipos) {
        if (t.consulta != negada || !sesionNegada(negada))
            continue;
        if (!t.enControl) {
            t.enControl = t.conexion->nuevaConsulta(t.conexion->control(), this);
            t.modeloControl = new QueryModel(t.enControl, this);
            m_ejecucion->vigilar(t.enControl);
            m_edicion->vigilar(t.modeloControl, t.conexion);
            m_modulo->historial->vigilar(t.enControl, t.conexion, [this] { return nombre; });
        }
        // Set before the signal, because its receiver may call modelo(), which reads this flag.
        t.ultimaEnControl = true;
        emit modeloCambiado();
        return t.enControl;
    }
    return nullptr;
}

bool HojaSQL::cambiosPuedenPerderse(QWidget *ventana) const
{
    for (const DeUnTipo &t : m_tipos) {
        for (const QueryModel *modelo : {t.modelo, t.modeloControl}) {
            if (!EdicionRejilla::puedenPerderse(ventana, modelo, nombre))
                return false;
        }
    }
    return true;
}

bool HojaSQL::ejecutando() const
{
    return m_ejecucion && m_ejecucion->ejecutando();
}

bool HojaSQL::ocupada() const
{
    return ejecutando() || (m_edicion && m_edicion->aplicando())
           || std::any_of(m_tipos.begin(), m_tipos.end(), [](const DeUnTipo &t) { return t.sesion->busy(); });
}

// The first sheet's sessions belong to the connections and stay open, as does the control session.
void HojaSQL::cerrarSesiones()
{
    if (m_primera)
        return;
    for (DeUnTipo &t : m_tipos)
        t.sesion->close();
}
