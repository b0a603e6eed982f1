/*
 * Builds the SQL that carries edited rows to their table, the SELECT that reads rows again by key,
 * and the text that previews the statements. Each change becomes one UPDATE, DELETE or INSERT; the
 * first two look for the key as read and for values the user saw, so a row altered meanwhile in a
 * compared column does not match. Each statement has its own Valores, which numbers the bound
 * values as they are asked for, so the SQL has to be put together in the order its values appear.
 */
#include "CambiosTabla.h"

#include <QCryptographicHash>

namespace {

using Familia = Catalogo::Familia;
using Value = RowEdits::Value;

// Bytes above which a value the user saw is compared by its hash.
constexpr qsizetype kLargo = 1024;

QByteArray nombre(const TablaEditable &t, const QString &n)
{
    if (t.comilla.isEmpty())
        return n.toUtf8();
    QString dentro = n;
    // A quote inside the name is doubled so that it does not end it: with " as the quote, a"b
    // becomes "a""b".
    dentro.replace(t.comilla, t.comilla + t.comilla);
    return (t.comilla + dentro + t.comilla).toUtf8();
}

QByteArray tablaEnSQL(const TablaEditable &t)
{
    const QByteArray tabla = nombre(t, t.tabla);
    // Schema and table are quoted apart, with the dot outside the quotes; quoted together they
    // would be one name.
    return t.esquema.isEmpty() ? tabla : nombre(t, t.esquema) + '.' + tabla;
}

QByteArray columnaEnSQL(const TablaEditable &t, int campo)
{
    return campo == t.rowid ? QByteArrayLiteral("ROWID") : nombre(t, t.columnas[size_t(campo)].nombre);
}

// A value where a statement takes one: a literal, or the marker of a bound value.
class Valores
{
public:
    explicit Valores(Session &sesion) : m_sesion(sesion) {}

    QByteArray de(const Value &v, bool binario)
    {
        // A NULL is written into the text and takes up no marker.
        if (!v)
            return QByteArrayLiteral("NULL");
        if (std::optional<QByteArray> literal = m_sesion.literal(*v, binario))
            return *literal;
        // Stored before the marker is made, so the size is already its number: the first bound
        // value gets 1.
        m_ligados.push_back(EditValue{false, binario, *v});
        return m_sesion.marker(int(m_ligados.size()));
    }

    // Hands over the bound values and leaves the list empty.
    EditStatement sentencia(QByteArray sql) { return EditStatement{std::move(sql), std::exchange(m_ligados, {})}; }

private:
    Session &m_sesion;
    std::vector<EditValue> m_ligados;
};

// Whether a column's value, as the user saw it, can be asked of the server exactly: long
// values are never compared in a DELETE, and Oracle's cannot be compared at all; a
// floating value through ODBC has no exact text to compare with.
bool comparable(const TablaEditable &t, int campo, bool paraBorrar)
{
    const TablaEditable::Columna &c = t.columnas[size_t(campo)];
    if (campo == t.rowid || c.nombre.isEmpty())
        return false;
    // Outside Oracle an UPDATE still compares a long value that it changes; only a DELETE leaves
    // it out.
    if (c.largo && (paraBorrar || t.familia == Familia::Oracle))
        return false;
    if (t.familia == Familia::ODBC && (c.tipo == FieldKind::Real || c.tipo == FieldKind::Binary))
        return false;
    return true;
}

// The column still holds exactly the value the user saw: NULL-safe, case and trailing
// spaces counted, a floating value by the text the server gave for it.
QByteArray sigueIgual(const TablaEditable &t, int campo, const Value &visto, Valores &valores)
{
    const QByteArray col = columnaEnSQL(t, campo);
    const FieldKind tipo = t.columnas[size_t(campo)].tipo;
    // In standard SQL nothing equals NULL, not even NULL, so a value seen as NULL needs IS NULL.
    if (t.familia != Familia::MySQL)
        return visto ? col + " = " + valores.de(visto, tipo == FieldKind::Binary) : col + " IS NULL";
    if (!visto)
        return col + " <=> NULL";
    // A long value is asked about by its SHA-256, so the statement does not carry it twice.
    if (visto->size() > kLargo && (tipo == FieldKind::Text || tipo == FieldKind::Binary)) {
        // SHA2 gives lower-case hexadecimal, as toHex does. Text is converted to utf8mb4 first so
        // that both sides hash the same bytes. A value of exactly 1024 bytes is still compared
        // directly.
        const QByteArray suma = QCryptographicHash::hash(*visto, QCryptographicHash::Sha256).toHex();
        const QByteArray deLaColumna = tipo == FieldKind::Binary ? col : "CONVERT(" + col + " USING utf8mb4)";
        return "SHA2(" + deLaColumna + ", 256) <=> " + valores.de(suma, false);
    }
    switch (tipo) {
    case FieldKind::Real:
        return "CAST(" + col + " AS CHAR) <=> " + valores.de(visto, false);
    case FieldKind::Text:
        // The collation plays no part once both sides are BINARY: 'a' and 'A', or 'a' and 'a ',
        // then differ.
        return "CAST(CONVERT(" + col + " USING utf8mb4) AS BINARY) <=> CAST(" + valores.de(visto, false) + " AS BINARY)";
    default:
        return col + " <=> " + valores.de(visto, tipo == FieldKind::Binary);
    }
}

// The key's column equals a value: plain, so the server looks it up by its index.
QByteArray claveIgual(const TablaEditable &t, int campo, const Value &valor, Valores &valores)
{
    // A MySQL FLOAT holding 0.1 does not equal the literal 0.1, so a floating key is compared by
    // its text, at the cost of the index.
    if (t.familia == Familia::MySQL && t.columnas[size_t(campo)].tipo == FieldKind::Real)
        return sigueIgual(t, campo, valor, valores);
    // A key value must not be NULL: "= NULL" matches no row.
    return columnaEnSQL(t, campo) + " = " + valores.de(valor, t.columnas[size_t(campo)].tipo == FieldKind::Binary);
}

// Joins one equality per key field. The values in clave must be as many as t.clave and in its
// order, and the key must have at least one field, or the WHERE is left without a condition.
QByteArray dondeClave(const TablaEditable &t, const std::vector<Value> &clave, Valores &valores)
{
    QByteArray donde;
    for (size_t i = 0; i < t.clave.size(); ++i) {
        if (i > 0)
            donde += " AND ";
        donde += claveIgual(t, t.clave[i], clave[i], valores);
    }
    return donde;
}

bool esDeLaClave(const TablaEditable &t, int campo)
{
    return std::find(t.clave.begin(), t.clave.end(), campo) != t.clave.end();
}

// The new values go first, in SET, and the old ones after, in WHERE. With literals, changing n
// from 'Ana' to 'Eva' in row 7 gives, outside MySQL, SET n = 'Eva' WHERE id = 7 AND n = 'Ana'. At
// least one field must have changed, or SET would be empty.
EditStatement actualizar(const TablaEditable &t, const CambioFila &c, Session &sesion)
{
    Valores valores(sesion);
    QByteArray sql = "UPDATE " + tablaEnSQL(t) + " SET ";
    bool primera = true;
    for (const auto &[campo, valor] : c.nuevos) {
        if (!primera)
            sql += ", ";
        primera = false;
        sql += columnaEnSQL(t, campo) + " = " + valores.de(valor, t.columnas[size_t(campo)].tipo == FieldKind::Binary);
    }
    // The key as read, not as changed: a key going from 5 to 6 is still found as 5.
    sql += " WHERE " + dondeClave(t, CambiosTabla::claveVista(t, c), valores);
    for (const auto &[campo, valor] : c.nuevos) {
        // Key fields are already in the condition. Columns the user did not touch are not
        // compared, so a change to them by someone else does not stop this one.
        if (!esDeLaClave(t, campo) && comparable(t, campo, false))
            sql += " AND " + sigueIgual(t, campo, c.vistos[size_t(campo)], valores);
    }
    return valores.sentencia(std::move(sql));
}

EditStatement borrar(const TablaEditable &t, const CambioFila &c, Session &sesion)
{
    Valores valores(sesion);
    QByteArray sql = "DELETE FROM " + tablaEnSQL(t) + " WHERE " + dondeClave(t, CambiosTabla::claveVista(t, c), valores);
    for (int campo = 0; campo < int(t.columnas.size()); ++campo) {
        // Here the untouched columns count too: the row goes only if its comparable values are all
        // as the user saw them.
        if (!esDeLaClave(t, campo) && comparable(t, campo, true))
            sql += " AND " + sigueIgual(t, campo, c.vistos[size_t(campo)], valores);
    }
    return valores.sentencia(std::move(sql));
}

EditStatement insertar(const TablaEditable &t, const CambioFila &c, Session &sesion)
{
    Valores valores(sesion);
    QByteArray sql = "INSERT INTO " + tablaEnSQL(t);
    if (c.nuevos.empty()) {
        // Every column gets its default.
        if (t.familia == Familia::MySQL)
            return valores.sentencia(sql + " () VALUES ()");
        // One real column set to DEFAULT is enough, as the columns left out of the list take their
        // defaults anyway.
        for (int campo = 0; campo < int(t.columnas.size()); ++campo) {
            if (campo != t.rowid && !t.columnas[size_t(campo)].nombre.isEmpty())
                return valores.sentencia(sql + " (" + columnaEnSQL(t, campo) + ") VALUES (DEFAULT)");
        }
    }
    QByteArray columnas, lista;
    for (const auto &[campo, valor] : c.nuevos) {
        // Both lists grow in step, so the nth value belongs to the nth column.
        if (!columnas.isEmpty()) {
            columnas += ", ";
            lista += ", ";
        }
        columnas += columnaEnSQL(t, campo);
        lista += valores.de(valor, t.columnas[size_t(campo)].tipo == FieldKind::Binary);
    }
    return valores.sentencia(sql + " (" + columnas + ") VALUES (" + lista + ")");
}

QString comoLiteral(const EditValue &v)
{
    if (v.null)
        return QStringLiteral("NULL");
    if (v.binary)
        return QStringLiteral("X'%1'").arg(QString::fromLatin1(v.bytes.toHex().toUpper()));
    QString texto = QString::fromUtf8(v.bytes);
    texto.replace(u'\'', QStringLiteral("''"));
    // Line breaks are shown as \r and \n to keep the value on its comment line; the rest would
    // otherwise look like part of the statement.
    texto.replace(u'\r', QStringLiteral("\\r"));
    texto.replace(u'\n', QStringLiteral("\\n"));
    return u'\'' + texto + u'\'';
}

} // namespace

namespace CambiosTabla {

// The result has one statement per change, in the same order, so the two can be matched by
// position.
std::vector<EditStatement> sentencias(const TablaEditable &tabla, const std::vector<CambioFila> &cambios, Session &sesion)
{
    std::vector<EditStatement> todas;
    todas.reserve(cambios.size());
    for (const CambioFila &c : cambios) {
        switch (c.tipo) {
        case CambioFila::Tipo::Actualizar:
            todas.push_back(actualizar(tabla, c, sesion));
            break;
        case CambioFila::Tipo::Borrar:
            todas.push_back(borrar(tabla, c, sesion));
            break;
        case CambioFila::Tipo::Insertar:
            todas.push_back(insertar(tabla, c, sesion));
            break;
        }
    }
    return todas;
}

// Keys 5 and 8 give WHERE (id = 5) OR (id = 8), so claves must not be empty. SQL promises no row
// order, and a row that is gone is simply absent: match the answer to the keys by value, not by
// position.
EditStatement lectura(const TablaEditable &tabla, const std::vector<std::vector<Value>> &claves, Session &sesion)
{
    Valores valores(sesion);
    QByteArray sql = "SELECT ";
    for (int campo = 0; campo < int(tabla.columnas.size()); ++campo) {
        if (campo > 0)
            sql += ", ";
        sql += columnaEnSQL(tabla, campo);
    }
    sql += " FROM " + tablaEnSQL(tabla) + " WHERE ";
    for (size_t i = 0; i < claves.size(); ++i) {
        if (i > 0)
            sql += " OR ";
        sql += '(' + dondeClave(tabla, claves[i], valores) + ')';
    }
    return valores.sentencia(std::move(sql));
}

// Needs vistos to hold every field, so it does not serve for a new row.
std::vector<Value> claveVista(const TablaEditable &tabla, const CambioFila &cambio)
{
    std::vector<Value> clave;
    for (int campo : tabla.clave)
        clave.push_back(cambio.vistos[size_t(campo)]);
    return clave;
}

std::vector<Value> claveTrasCambio(const TablaEditable &tabla, const CambioFila &cambio, const QByteArray &idGenerado)
{
    std::vector<Value> clave;
    for (int campo : tabla.clave) {
        // A changed key field counts with its new value: key (1, 2) with the second field set to 9
        // becomes (1, 9). If one part is not known the whole result is empty, since a partial key
        // could match other rows.
        if (const auto it = cambio.nuevos.find(campo); it != cambio.nuevos.end()) {
            if (!it->second)
                return {};
            clave.push_back(it->second);
        } else if (cambio.tipo == CambioFila::Tipo::Insertar) {
            if (tabla.clave.size() != 1 || !tabla.columnas[size_t(campo)].automatica || idGenerado.isEmpty())
                return {};
            clave.push_back(idGenerado);
        } else {
            clave.push_back(cambio.vistos[size_t(campo)]);
        }
    }
    return clave;
}

QString vistaPrevia(const std::vector<EditStatement> &sentencias)
{
    QString texto;
    for (const EditStatement &s : sentencias) {
        if (!texto.isEmpty())
            texto += QStringLiteral("\n\n");
        texto += QString::fromUtf8(s.sql);
        // Numbered from 1, as the markers are. Values written as literals are already in the text
        // and get no line here.
        for (size_t i = 0; i < s.values.size(); ++i)
            texto += QStringLiteral("\n-- %1 = %2").arg(i + 1).arg(comoLiteral(s.values[i]));
    }
    return texto;
}

} // namespace CambiosTabla
