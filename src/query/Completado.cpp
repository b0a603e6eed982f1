/*
 * Builds the list of names and keywords that fit the caret and puts the chosen one into the text.
 * A typed character or the shortcut leads to ofrecer(), which cuts out the statement around the
 * caret, has it analysed, gathers matches from the catalog and the keyword list, and shows them as
 * a Scintilla user list. When the catalog is still loading, the caret position is kept and
 * alLlegar() repeats the offer. A choice comes back through alElegir(), which looks up the
 * spelling stored when the list was shown. Scintilla counts in UTF-8 bytes and the analysis in
 * QString units, so offsets are converted in both directions.
 */
#include "Completado.h"

#include "connection/Catalogo.h"
#include "connection/NombresSQL.h"
#include "platform/editor/SqlEditor.h"

#include <QShortcut>

#include <algorithm>

namespace {

// Separates the list's entries for Scintilla; no name read from a server holds it.
constexpr char kSeparador = '\x1f';
// Scintilla takes what follows this character in an entry as an image number. Its default is '?',
// which would cut a name that contains one.
constexpr char kSeparadorTipo = '\x1e';

// Decides which typed characters may open the list; the dot is handled apart, by the caller.
bool esDeNombre(int caracter)
{
    return caracter == '_' || caracter == '$' || caracter == '#' || QChar::isLetterOrNumber(char32_t(caracter));
}

struct Entrada
{
    // What the list shows and what duplicates are judged by; it also comes back from Scintilla as
    // the choice.
    QString visto;
    // What goes into the document: the same name, quoted where the dialect needs it.
    QString escrito;
    // Used for sorting alone: with an empty prefix the keywords go behind the names.
    bool palabraClave = false;
};

} // namespace

// The catalog function is stored, not called: ofrecer() asks it again at each offer, so a change
// of connection is noticed there.
Completado::Completado(SqlEditor *editor, std::function<Catalogo *()> catalogo, QObject *parent)
    : QObject(parent), m_editor(editor), m_catalogo(std::move(catalogo))
{
    connect(editor, &QsciScintillaBase::SCN_CHARADDED, this, &Completado::alEscribir);
    connect(editor, &QsciScintilla::userListActivated, this, &Completado::alElegir);
    // WidgetShortcut limits the key to the editor having the focus itself, so several editors in
    // one window do not compete for it.
    auto *atajo = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Space), editor, nullptr, nullptr, Qt::WidgetShortcut);
    connect(atajo, &QShortcut::activated, this, &Completado::mostrar);
}

void Completado::mostrar()
{
    ofrecer(true);
}

void Completado::alEscribir(int caracter)
{
    // Done for each typed character, since one such as a space makes no offer and would leave an
    // old tip standing.
    quitarAviso();
    if (caracter == '.' || esDeNombre(caracter))
        ofrecer(false);
}

Completado::Sentencia Completado::sentenciaEnCursor() const
{
    // The block of non-empty lines around the caret, as F9 finds it; a block longer than
    // completion reads is not walked to its ends (a dump may have no empty line at all).
    Sentencia s;
    // Set before the early returns: a negative cursor is how callers learn that there is no
    // statement to read.
    s.cursor = -1;
    const auto inicioDe = [this](int linea) {
        return qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_POSITIONFROMLINE, static_cast<unsigned long>(linea)));
    };
    const auto finDe = [this](int linea) {
        return qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLINEENDPOSITION, static_cast<unsigned long>(linea)));
    };
    // A line of blanks and tabs counts as empty, and so does one of no bytes, for which all_of is
    // true.
    const auto vacia = [&](int linea) {
        const QByteArrayView texto = m_editor->bytesAt(inicioDe(linea), finDe(linea) - inicioDe(linea));
        return std::all_of(texto.begin(), texto.end(), [](char c) { return c == ' ' || c == '\t'; });
    };
    const qsizetype cursor = qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    const int lineaCursor = int(m_editor->SendScintilla(QsciScintillaBase::SCI_LINEFROMPOSITION, static_cast<unsigned long>(cursor)));
    const int lineas = int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETLINECOUNT));
    int primera = lineaCursor;
    // The caret's own line is not tested. With the caret on an empty line right below a statement,
    // the walk still climbs into that statement.
    while (primera > 0 && !vacia(primera - 1)) {
        // Measured before the line is taken in, so the walk gives up soon after 262144 bytes
        // instead of reading on to the top.
        if (cursor - inicioDe(primera - 1) > kMaxSentencia)
            return s;
        --primera;
    }
    int ultima = lineaCursor;
    while (ultima + 1 < lineas && !vacia(ultima + 1)) {
        if (finDe(ultima + 1) - inicioDe(primera) > kMaxSentencia)
            return s;
        ++ultima;
    }
    s.inicio = inicioDe(primera);
    const qsizetype fin = finDe(ultima);
    // The loops measure only when they add a neighbour, so a single huge line is caught here.
    if (fin - s.inicio > kMaxSentencia || cursor < s.inicio)
        return s;
    // Read where it lies, never the whole document at every key.
    const QByteArrayView bloque = m_editor->bytesAt(s.inicio, fin - s.inicio);
    s.texto = QString::fromUtf8(bloque);
    // Decoding the part before the caret turns bytes into QString units. After "SELECT ñ" the
    // caret is 9 bytes in, but the offset is 8, as ñ takes two bytes and one QChar.
    s.cursor = int(QString::fromUtf8(bloque.first(cursor - s.inicio)).size());
    return s;
}

bool Completado::enComentarioOTexto() const
{
    // The highlighter knows already: its style of the character before the caret.
    const qsizetype cursor = qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    // At the start of the document there is no character before the caret, and without a lexer no
    // styles to go by.
    if (cursor == 0 || !m_editor->lexer())
        return false;
    const int estilo = int(m_editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(cursor - 1)));
    switch (estilo) {
    case QsciLexerSQL::Comment:
    case QsciLexerSQL::CommentLine:
    case QsciLexerSQL::CommentDoc:
    case QsciLexerSQL::CommentLineHash:
    case QsciLexerSQL::CommentDocKeyword:
    case QsciLexerSQL::CommentDocKeywordError:
    case QsciLexerSQL::PlusComment:
    case QsciLexerSQL::SingleQuotedString:
        return true;
    case QsciLexerSQL::DoubleQuotedString:
        // A text in MySQL; a name elsewhere.
        return m_editor->dialect() == SqlLexer::Dialect::MySql;
    default:
        return false;
    }
}

// Gives the spelling to insert. Its binary search relies on m_palabrasClave being upper case and
// sorted, which ofrecer() sees to before it builds entries. A column named order, with ORDER in
// the list, comes back quoted.
QString Completado::comoSeEscribe(const QString &nombre, bool esPalabraClave) const
{
    if (esPalabraClave)
        return nombre;
    const NombresSQL::Dialecto dialecto = NombresSQL::dialectoActual();
    // A name that is also a keyword would be read as the keyword: it goes quoted.
    if (std::binary_search(m_palabrasClave.cbegin(), m_palabrasClave.cend(), nombre.toUpper()))
        return NombresSQL::entreComillas(nombre, dialecto);
    return NombresSQL::identificador(nombre, dialecto);
}

// Gathers, orders and shows the entries for the caret. forzado marks an explicit request: it lifts
// the two-letter minimum, shows the list even when a word is complete, and allows the tip that
// says nothing was found.
void Completado::ofrecer(bool forzado)
{
    // A new offer replaces the earlier wait; it is set again below if the catalog is still
    // loading.
    m_esperaEn = -1;
    quitarAviso();
    if (enComentarioOTexto())
        return;
    const Sentencia s = sentenciaEnCursor();
    if (s.cursor < 0)
        return;
    const SqlLexer::Dialect dialecto = m_editor->dialect();
    const SqlCompletion::Context contexto = SqlCompletion::analyze(s.texto, s.cursor, dialecto);
    // Without the shortcut, "c" offers nothing, "cl" does, and so does "c." with an empty prefix.
    // A quiet context stops even a forced request.
    if (contexto.quiet || (!forzado && contexto.qualifier.isEmpty() && contexto.prefix.size() < 2))
        return;
    // The list is split and sorted once per dialect; the initial -1 makes the first offer do it.
    if (m_dialectoPalabras != int(dialecto)) {
        m_palabrasClave = QString::fromLatin1(SqlLexer::keywordList(dialecto)).toUpper().split(u' ', Qt::SkipEmptyParts);
        std::sort(m_palabrasClave.begin(), m_palabrasClave.end());
        m_dialectoPalabras = int(dialecto);
    }

    Catalogo *catalogo = m_catalogo ? m_catalogo() : nullptr;
    // Moves the subscription when the connection's catalog changes. m_conectado is a QPointer, so
    // a catalog destroyed meanwhile reads as null and is not disconnected from.
    if (catalogo != m_conectado) {
        if (m_conectado)
            disconnect(m_conectado, &Catalogo::llegado, this, &Completado::alLlegar);
        m_conectado = catalogo;
        if (catalogo)
            connect(catalogo, &Catalogo::llegado, this, &Completado::alLlegar);
    }
    bool esperando = false;
    // One request still loading is enough to wait; the flag is not lowered by a later one that is
    // ready.
    const auto listo = [&esperando](Catalogo::Estado estado) {
        esperando = esperando || estado == Catalogo::Estado::Cargando;
    };
    const QString &prefijo = contexto.prefix;
    const auto coincide = [&prefijo](const QString &nombre) { return nombre.startsWith(prefijo, Qt::CaseInsensitive); };
    std::vector<Entrada> entradas;
    const auto anadirColumnas = [&](const std::vector<Catalogo::Columna> *columnas) {
        // Null means the catalog has no columns to give for that table, at least not yet.
        if (!columnas)
            return;
        for (const Catalogo::Columna &c : *columnas) {
            if (coincide(c.nombre))
                entradas.push_back({c.nombre, comoSeEscribe(c.nombre, false)});
        }
    };
    const auto anadirObjetos = [&](const std::vector<Catalogo::Objeto> &objetos) {
        // Sorted without case: the names that start with the prefix lie together.
        auto desde = std::lower_bound(objetos.cbegin(), objetos.cend(), prefijo, [](const Catalogo::Objeto &o, const QString &p) {
            return o.nombre.compare(p, Qt::CaseInsensitive) < 0;
        });
        // The search lands on the first name not below the prefix and stops at the first that does
        // not match. For "cl" in alta, clave, Clientes, pedidos it takes clave and Clientes.
        for (; desde != objetos.cend() && coincide(desde->nombre) && entradas.size() < size_t(kMaxNombres); ++desde) {
            // A trigger or an event is never named in a statement's text.
            if (desde->tipo != Catalogo::Tipo::Disparador && desde->tipo != Catalogo::Tipo::Evento)
                entradas.push_back({desde->nombre, comoSeEscribe(desde->nombre, false)});
        }
    };

    if (!contexto.qualifier.isEmpty()) {
        if (catalogo) {
            const QStringList &q = contexto.qualifier;
            QString esquema;
            QString tabla = q.constLast();
            bool resuelto = q.size() >= 2;
            if (q.size() >= 2) {
                // The last two parts count: "tienda.pedidos." looks up pedidos in tienda, and a
                // third part further left is ignored.
                esquema = q[q.size() - 2];
            } else if (const auto ref = SqlCompletion::resolve(contexto, q[0])) {
                esquema = ref->schema;
                tabla = ref->table;
                resuelto = true;
            }
            // The request goes first, so that columns already at hand are read at once and missing
            // ones are under way.
            listo(catalogo->pedirColumnas(esquema));
            const std::vector<Catalogo::Columna> *columnas = catalogo->columnas(esquema, tabla);
            anadirColumnas(columnas);
            // Skipped for two-part names and for resolved aliases, which are known to mean a
            // table. Columns still loading also arrive here, so a plain name may be tried both
            // ways.
            if (!columnas && !resuelto) {
                // Not a table: perhaps a schema, whose tables follow its dot.
                listo(catalogo->pedirEsquemas());
                if (catalogo->esquemas().contains(q[0], Qt::CaseInsensitive)) {
                    listo(catalogo->pedirObjetos(q[0]));
                    anadirObjetos(catalogo->objetos(q[0]));
                }
            }
        }
    } else {
        if (catalogo) {
            // The empty schema name is passed for an unqualified name; the columns come from the
            // tables the analysis found in the statement.
            listo(catalogo->pedirObjetos(QString()));
            anadirObjetos(catalogo->objetos(QString()));
            for (const SqlCompletion::TableRef &ref : contexto.tables) {
                listo(catalogo->pedirColumnas(ref.schema));
                anadirColumnas(catalogo->columnas(ref.schema, ref.table));
            }
        }
        for (const QString &palabra : std::as_const(m_palabrasClave)) {
            if (coincide(palabra))
                entradas.push_back({palabra, palabra, true});
        }
    }
    if (esperando) {
        // What is already known is still shown below; this position lets alLlegar() build the list
        // again with the rest.
        m_esperaEn = qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
        m_esperaForzada = forzado;
    }

    // With nothing typed the names come first: the keywords would fill the list's top
    // with words the user knows by heart.
    const bool nombresPrimero = prefijo.isEmpty();
    std::sort(entradas.begin(), entradas.end(), [nombresPrimero](const Entrada &a, const Entrada &b) {
        if (nombresPrimero && a.palabraClave != b.palabraClave)
            return b.palabraClave;
        const int c = a.visto.compare(b.visto, Qt::CaseInsensitive);
        // Names that differ only in case fall back to an exact comparison, which keeps the order
        // fixed and puts identical spellings side by side among the names.
        return c != 0 ? c < 0 : a.visto < b.visto;
    });
    // unique() drops neighbours only, so it must follow the sort. An id column found in two tables
    // becomes one entry, while id and ID both stay.
    entradas.erase(std::unique(entradas.begin(), entradas.end(),
                               [](const Entrada &a, const Entrada &b) { return a.visto == b.visto; }),
                   entradas.end());
    // Columns and keywords are added without a limit, so the cut comes here, after sorting, and
    // keeps the head of the list.
    if (entradas.size() > size_t(kMaxNombres))
        entradas.resize(size_t(kMaxNombres));
    // A word typed whole needs no list: Enter after it must start a new line, not pick.
    // Ctrl+Espacio shows the list all the same.
    const bool yaEscrita = std::any_of(entradas.cbegin(), entradas.cend(), [&prefijo](const Entrada &e) {
        return e.visto.compare(prefijo, Qt::CaseInsensitive) == 0;
    });
    // With id and id_cliente matching a typed "id", typing shows no list while the shortcut shows
    // both. If id is the sole match, even the shortcut shows none, as there is nothing left to
    // complete.
    if (entradas.empty() || (yaEscrita && (!forzado || entradas.size() == 1))) {
        // A list from an earlier key may still be open and would offer entries that no longer fit.
        if (m_editor->isListActive())
            m_editor->cancelList();
        // Asked for and nothing to show: a word at the caret says so, where silence
        // would look like a key that does not work.
        if (entradas.empty() && forzado && !esperando) {
            const QString dentro = contexto.qualifier.join(u'.');
            // Three cases: no qualifier, a qualifier with nothing after its dot, and a qualifier
            // followed by a prefix. While the catalog is loading no tip is given, as names may
            // still come.
            avisar(dentro.isEmpty()     ? QStringLiteral("Ningún nombre ni palabra clave empieza por «%1».").arg(prefijo)
                   : prefijo.isEmpty() ? QStringLiteral("No se conoce nada dentro de «%1».").arg(dentro)
                                       : QStringLiteral("Nada dentro de «%1» empieza por «%2».").arg(dentro, prefijo));
        }
        return;
    }
    m_ofrecidos.clear();
    QByteArray lista;
    for (const Entrada &e : entradas) {
        m_ofrecidos.append(e.visto);
        if (!lista.isEmpty())
            lista.append(kSeparador);
        lista.append(e.visto.toUtf8());
    }
    // Rebuilt with each list: Scintilla hands back the shown text alone, and alElegir() finds the
    // spelling to insert by it.
    m_escritos.clear();
    for (const Entrada &e : entradas)
        m_escritos.insert(e.visto, e.escrito);
    // Both separators must be set before the list is handed over, because Scintilla splits the
    // string with them.
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETSEPARATOR, static_cast<unsigned long>(kSeparador));
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETTYPESEPARATOR, static_cast<unsigned long>(kSeparadorTipo));
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETIGNORECASE, 1UL);
    // Custom order tells Scintilla to keep the sequence given. Names placed before keywords are
    // not in alphabetical order, which its default setting expects.
    m_editor->SendScintilla(QsciScintillaBase::SCI_AUTOCSETORDER, static_cast<unsigned long>(QsciScintillaBase::SC_ORDER_CUSTOM));
    // A user list inserts nothing by itself; it reports the choice under this number, 1, which
    // alElegir() checks.
    m_editor->SendScintilla(QsciScintillaBase::SCI_USERLISTSHOW, 1UL, lista.constData());
    emit mostrado();
}

void Completado::avisar(const QString &texto)
{
    const auto cursor = static_cast<unsigned long>(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    m_editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPSHOW, cursor, texto.toUtf8().constData());
    emit nadaQueOfrecer(texto);
}

void Completado::quitarAviso()
{
    if (m_editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPACTIVE))
        m_editor->SendScintilla(QsciScintillaBase::SCI_CALLTIPCANCEL);
}

// Runs at each arrival from the catalog. Repeating the offer may find another part still loading
// and set the wait again, so several arrivals can fill the list step by step.
void Completado::alLlegar()
{
    if (m_esperaEn < 0)
        return;
    // Still where the list was asked for: it shows now.
    if (qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS)) == m_esperaEn)
        ofrecer(m_esperaForzada);
    else
        m_esperaEn = -1;
}

void Completado::alElegir(int id, const QString &texto)
{
    if (id != 1)
        return;
    // Read afresh, since typing may have gone on while the list was open and earlier offsets would
    // be out of date.
    const Sentencia s = sentenciaEnCursor();
    if (s.cursor < 0)
        return;
    const SqlCompletion::Context contexto = SqlCompletion::analyze(s.texto, s.cursor, m_editor->dialect());
    // A text without a stored spelling is inserted as it stands.
    const QString escrito = m_escritos.value(texto, texto);
    // Back from QString units to document bytes: with "ñ.no" and a replacement starting at offset
    // 2, the text before it is 3 bytes long.
    const qsizetype desde = s.inicio + s.texto.left(contexto.replaceFrom).toUtf8().size();
    const qsizetype hasta = qsizetype(m_editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS));
    // The range ends at the caret, so letters to its right stay in the document.
    m_editor->SendScintilla(QsciScintillaBase::SCI_SETTARGETRANGE, static_cast<unsigned long>(desde), static_cast<long>(hasta));
    const QByteArray bytes = escrito.toUtf8();
    // The length is given in bytes, not characters, as Scintilla expects.
    m_editor->SendScintilla(QsciScintillaBase::SCI_REPLACETARGET, static_cast<unsigned long>(bytes.size()), bytes.constData());
    // Replacing a target does not put the caret after the new text, so it is moved: 8 bytes
    // written at 7 leave it at 15.
    m_editor->SendScintilla(QsciScintillaBase::SCI_GOTOPOS, static_cast<unsigned long>(desde + bytes.size()));
}
