/*
 * Writes a query's rows to a CSV file or an Excel workbook on a background thread, even while the
 * rows are still arriving. pedirYEmpezar() asks for file and format, and the constructor fills an
 * Estado, ties the query's signals to it and then starts the task, in that order. The window
 * thread records in Estado how the result ended; the writer pulls rows through Lector, which
 * waits, stops or throws accordingly. News goes back as replies, and the last one also has the
 * export deleted, so the caller does not delete it.
 */
#include "Exportacion.h"

#include "platform/CoarseClock.h"
#include "platform/Error.h"
#include "platform/Registro.h"
#include "platform/SafeFile.h"
#include "platform/db/Query.h"
#include "platform/db/RowStore.h"
#include "mensajes/Mensajes.h"
#include "settings/UnidadProcedimientos.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QLocale>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

// Shared by the window thread and the writer, and alive until both let go of it. The rows, fields,
// path, format and BOM choice are set before the task starts and only read afterwards, so they
// need no lock.
struct Exportacion::Estado
{
    // Sharing the store keeps the rows alive even if the query lets go of them. It may be null,
    // which the task reports as nothing to export.
    std::shared_ptr<const RowStore> filas;
    QVector<Field> campos;
    QString ruta;
    Formato formato = Formato::CsvComa;
    bool bom = false;
    // Lock rule: fin and motivo are read and written under cerrojo.
    std::mutex cerrojo;
    std::condition_variable avisos;
    // Leaves Llegando once at most: the first ending recorded stays.
    enum class Fin { Llegando, Completa, Fallida, Cancelada } fin = Fin::Llegando;
    QString motivo; // why the statement did not give its whole result
    // Atomic because it is set without the lock and read before each row.
    std::atomic<bool> cancelar{false};
};

namespace {

// Raised inside the writer when the user stops the export.
struct Cancelada
{
};

// What the writers have in common: the rows in order, waiting for more while the
// result is still arriving. A result that ends without its last row ends the export.
template <class Estado>
class Lector
{
public:
    // Dereferences the row store, so a null one must be ruled out before a Lector is made.
    explicit Lector(Estado &estado) : m_lector(*estado.filas), m_estado(estado) {}

    // True with the reader on a new row, false once the whole result has been read. A stop or a
    // failed result comes as an exception, so the writers need only a plain loop.
    bool siguiente()
    {
        for (;;) {
            if (m_estado.cancelar)
                throw Cancelada();
            // Tried before taking the lock, so a row already published costs no locking.
            if (m_lector.next())
                return true;
            std::unique_lock bloqueo(m_estado.cerrojo);
            switch (m_estado.fin) {
            case Estado::Fin::Completa:
                // The last rows and the ending may both arrive between the failed next() and the
                // lock. With 500 rows stored and the reader on row 498, 499 is less than 500 and
                // the loop goes round for the last one; on row 499 it ends.
                if (m_lector.row() + 1 >= m_estado.filas->rowCount())
                    return false;
                break;
            case Estado::Fin::Fallida:
                // Rows already written do not count as a result: the exception makes the writer
                // give up its file.
                throw FileError(m_estado.motivo);
            case Estado::Fin::Cancelada:
                throw Cancelada();
            // The lock is released during the wait, and the loop then starts again from the stop
            // check, so a false wake-up does no harm. The time limit also covers a notification
            // sent just before the wait began.
            case Estado::Fin::Llegando:
                // Rows are published more often than the window hears of them.
                m_estado.avisos.wait_for(bloqueo, std::chrono::milliseconds(5));
                break;
            }
        }
    }
    const RowStore::Cell &operator[](int c) const { return m_lector[c]; }
    qint64 fila() const { return m_lector.row(); }

private:
    RowStore::Reader m_lector;
    Estado &m_estado;
};

// The mode a file the user saves gets: the old file's, or the user's default.
mode_t modoDelUsuario(const QString &ruta)
{
    struct stat datos{};
    // st_mode also carries the file type; the mask keeps only the permission and special bits.
    if (stat(QFile::encodeName(ruta).constData(), &datos) == 0)
        return datos.st_mode & 07777;
    // The process mask can only be read by setting it, so it is put back at once. With a mask of
    // 022 a new file gets 0644.
    const mode_t mascara = umask(0);
    umask(mascara);
    return 0666 & ~mascara;
}

// Rows turned into CSV text in a buffer of its own, written by pointer: the file gets it
// whenever it passes a quarter of a megabyte.
class TextoCsv
{
public:
    // A threshold, not a limit: lleno() is asked after whole rows, and the 4096 bytes added at the
    // start let a row needing no more than that cross it without growing the buffer.
    static constexpr qsizetype kBloque = 256 * 1024;

    explicit TextoCsv(char separador) : m_separador(separador) { m_datos.resize(size_t(kBloque) + 4096); }

    // A field, between quotes (and its quotes doubled) when it holds the separator, a
    // quote or a line break.
    void campo(QByteArrayView valor)
    {
        const qsizetype especial = primeroEspecial(valor);
        if (especial < 0) {
            char *p = sitio(valor.size());
            std::memcpy(p, valor.data(), size_t(valor.size()));
            m_usado += valor.size();
            return;
        }
        // Room for the worst case, every byte a quote plus the two around the field, is taken
        // once, because growing inside the loop would move the buffer under p. The field a"b
        // reserves 8 bytes and writes 6, and m_usado advances only by those written.
        char *const inicio = sitio(2 * valor.size() + 2);
        char *p = inicio;
        *p++ = '"';
        const char *resto = valor.data();
        const char *const fin = resto + valor.size();
        // Each turn copies up to and including the next quote and adds a second one; what follows
        // the last quote is copied after the loop.
        while (const void *comilla = std::memchr(resto, '"', size_t(fin - resto))) {
            const char *hasta = static_cast<const char *>(comilla) + 1;
            std::memcpy(p, resto, size_t(hasta - resto));
            p += hasta - resto;
            *p++ = '"';
            resto = hasta;
        }
        std::memcpy(p, resto, size_t(fin - resto));
        p += fin - resto;
        *p++ = '"';
        m_usado += p - inicio;
    }
    void separador()
    {
        *sitio(1) = m_separador;
        ++m_usado;
    }
    void finDeFila()
    {
        char *p = sitio(2);
        p[0] = '\r';
        p[1] = '\n';
        m_usado += 2;
    }
    // Bytes as they are, with no quoting.
    void texto(QByteArrayView bytes)
    {
        std::memcpy(sitio(bytes.size()), bytes.data(), size_t(bytes.size()));
        m_usado += bytes.size();
    }
    bool lleno() const { return m_usado >= kBloque; }
    QByteArrayView escrito() const { return {m_datos.data(), m_usado}; }
    void vaciar() { m_usado = 0; }

private:
    // Room for n more bytes; a field larger than the buffer makes it grow.
    char *sitio(qsizetype n)
    {
        // The pointer returned holds only until the next call, as resizing may move the data.
        // m_usado is left alone: the caller advances it by what it writes.
        if (m_usado + n > qsizetype(m_datos.size()))
            m_datos.resize(size_t(m_usado + n));
        return m_datos.data() + m_usado;
    }

    // The first byte that makes the field need quotes, or -1: eight bytes at a time, a
    // word holding one of the four found by the classic test for a zero byte.
    qsizetype primeroEspecial(QByteArrayView valor) const
    {
        constexpr quint64 kUnos = 0x0101010101010101ULL;
        constexpr quint64 kAltos = 0x8080808080808080ULL;
        // Taking 1 from a zero byte sets its high bit, and ~x discards the bytes that had it set
        // already. A borrow can also mark the byte above a true zero, so the result only says
        // whether there is one, not where.
        const auto hayCero = [](quint64 x) { return (x - kUnos) & ~x & kAltos; };
        // The multiplication repeats the separator in all eight bytes: ';' (0x3B) becomes
        // 0x3B3B3B3B3B3B3B3B. An XOR with the data then leaves zero where a byte matches.
        const quint64 separador = kUnos * quint8(m_separador);
        const char *datos = valor.data();
        const qsizetype n = valor.size();
        qsizetype i = 0;
        for (; i + 8 <= n; i += 8) {
            quint64 w;
            // Copied rather than read through a cast pointer, since a field may start at any
            // alignment.
            std::memcpy(&w, datos + i, 8);
            if (hayCero(w ^ separador) | hayCero(w ^ (kUnos * '"')) | hayCero(w ^ (kUnos * '\r'))
                | hayCero(w ^ (kUnos * '\n')))
                break;
        }
        // Finds the exact place inside the word that stopped the loop above, or checks the tail.
        // In a plain field of 20 bytes the words cover 0 to 15 and this loop 16 to 19.
        for (; i < n; ++i) {
            const char c = datos[i];
            if (c == m_separador || c == '"' || c == '\r' || c == '\n')
                return i;
        }
        return -1;
    }

    const char m_separador;
    std::vector<char> m_datos;
    qsizetype m_usado = 0;
};

// A number an Excel cell can hold as it is: up to 15 significant digits.
bool numeroExacto(QByteArrayView texto, double &valor)
{
    // Leading zeros and exponent digits count too, so the test errs towards text: 0001234567890123
    // has 16 digits and is refused, which also keeps its zeros.
    int digitos = 0;
    for (const char c : texto) {
        if (c >= '0' && c <= '9')
            ++digitos;
        else if (c != '-' && c != '+' && c != '.' && c != 'e' && c != 'E')
            return false;
    }
    // Refusing a text without digits also covers the empty one, so reading its first character
    // below is valid.
    if (digitos == 0 || digitos > 15)
        return false;
    const char *inicio = texto.data();
    const char *fin = inicio + texto.size();
    // std::from_chars takes a minus sign but not a plus.
    if (*inicio == '+')
        ++inicio;
    const auto leido = std::from_chars(inicio, fin, valor);
    // The whole text must have been used: "1-2" passes the character check but parses only as far
    // as the 1. A value out of range, such as 1e999, comes back with an error code.
    return leido.ec == std::errc() && leido.ptr == fin;
}

// False means the value has no Excel date or time that fits, and the caller writes it as text
// instead.
bool fechaHora(QByteArrayView texto, FieldKind tipo, lxw_datetime &valor)
{
    const QString t = QString::fromLatin1(texto.data(), texto.size());
    if (tipo == FieldKind::Date) {
        const QDate d = QDate::fromString(t, Qt::ISODate);
        // Excel counts its days from 1900, so earlier dates stay text, as does an impossible one
        // such as 0000-00-00.
        if (!d.isValid() || d.year() < 1900)
            return false;
        valor = {d.year(), d.month(), d.day(), 0, 0, 0};
        return true;
    }
    // A duration of 24 hours or more is not a QTime and stays text. The date part is left at zero,
    // for a time alone.
    if (tipo == FieldKind::Time) {
        const QTime h = QTime::fromString(t, Qt::ISODateWithMs);
        if (!h.isValid())
            return false;
        // The seconds field takes fractions: 12 s and 250 ms go in as 12.25.
        valor = {0, 0, 0, h.hour(), h.minute(), h.second() + h.msec() / 1000.0};
        return true;
    }
    QDateTime dt = QDateTime::fromString(t, Qt::ISODateWithMs);
    // The second pattern is tried only when the ISO reading fails.
    if (!dt.isValid())
        dt = QDateTime::fromString(t, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (!dt.isValid() || dt.date().year() < 1900)
        return false;
    const QTime h = dt.time();
    valor = {dt.date().year(), dt.date().month(), dt.date().day(), h.hour(), h.minute(), h.second() + h.msec() / 1000.0};
    return true;
}

// Excel column widths, in characters: each column's title, the whole format of its dates,
// and its longest value among the rows in when the export starts (a workbook written a
// row at a time takes its widths before the first row).
std::vector<double> anchosExcel(const RowStore &filas, const QVector<Field> &campos)
{
    // Only the first thousand rows are measured, which bounds the work done before writing starts.
    constexpr int kFilasMiradas = 1000;
    constexpr double kMasAncha = 60;
    std::vector<double> anchos(size_t(campos.size()));
    for (int c = 0; c < campos.size(); ++c) {
        double ancho = campos[c].name.size() + 1; // the title is bold
        // 10, 19 and 8 are the lengths of yyyy-mm-dd, yyyy-mm-dd hh:mm:ss and hh:mm:ss, the
        // formats the cells get.
        switch (campos[c].kind) {
        case FieldKind::Date:
            ancho = std::max(ancho, 10.0);
            break;
        case FieldKind::DateTime:
            ancho = std::max(ancho, 19.0);
            break;
        case FieldKind::Time:
            ancho = std::max(ancho, 8.0);
            break;
        default:
            break;
        }
        anchos[size_t(c)] = ancho;
    }
    // A reader of its own, so the writer's still starts at the first row. It does not wait for
    // rows: with none in yet, titles and formats alone decide.
    RowStore::Reader lector(filas);
    for (int fila = 0; fila < kFilasMiradas && lector.next(); ++fila) {
        for (int c = 0; c < campos.size(); ++c) {
            const RowStore::Cell &celda = lector[c];
            if (celda.null)
                continue;
            // Characters, not bytes: the continuation bytes of UTF-8 do not count.
            const double caracteres = double(std::count_if(celda.bytes.begin(), celda.bytes.end(),
                                                           [](char b) { return (b & 0xC0) != 0x80; }));
            anchos[size_t(c)] = std::max(anchos[size_t(c)], std::min(caracteres, kMasAncha));
        }
    }
    // The limit is applied again for long titles, which were not capped above. A column titled
    // "id" starts at 3; with a longest value of 5 characters it ends at 7.
    for (double &ancho : anchos)
        ancho = std::min(ancho, kMasAncha) + 2;
    return anchos;
}

const QString kSeccionExportar = QStringLiteral("Exportar");

} // namespace

// Null when the dialog is dismissed. Otherwise the export returned is already running and belongs
// to the window.
Exportacion *Exportacion::pedirYEmpezar(QWidget *ventana, Query *consulta)
{
    const QString csvComa = QStringLiteral("CSV separado por comas (*.csv)");
    const QString csvPuntoYComa = QStringLiteral("CSV separado por punto y coma (*.csv)");
    const QString excel = QStringLiteral("Libro de Excel (*.xlsx)");
    // Where the decimal sign is a comma, a comma between fields would clash with values such as
    // 1,5, so the semicolon is offered first.
    const QString porDefecto = QLocale::system().decimalPoint() == QLatin1String(",") ? csvPuntoYComa : csvComa;
    QString recordado = porDefecto;
    bool conBom = true;
    // Both values have their defaults beforehand, so a setting that is not read leaves a usable
    // one.
    Mensajes::proteger([&] {
        recordado = leerIniCadena(kSeccionExportar, QStringLiteral("Formato"), porDefecto);
        conBom = leerIniBool(kSeccionExportar, QStringLiteral("BOM"), true);
    });
    QFileDialog dialogo(ventana);
    dialogo.setObjectName(QStringLiteral("dlExportar"));
    // The check box is added to the dialog's own grid layout, which only Qt's dialog has.
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    dialogo.setWindowTitle(QStringLiteral("Exportar resultado..."));
    dialogo.setAcceptMode(QFileDialog::AcceptSave);
    dialogo.setNameFilters({csvComa, csvPuntoYComa, excel});
    auto *bom = new QCheckBox(QStringLiteral("Con &marca de orden de bytes (BOM): las hojas de cálculo leen bien los acentos"),
                              &dialogo);
    bom->setObjectName(QStringLiteral("opBom"));
    bom->setChecked(conBom);
    // A new last row, across the full width of the grid.
    if (auto *rejilla = qobject_cast<QGridLayout *>(dialogo.layout()))
        rejilla->addWidget(bom, rejilla->rowCount(), 0, 1, rejilla->columnCount());
    // The suffix and the BOM box follow the filter; the byte order mark has a meaning only for
    // CSV.
    const auto alElegirFiltro = [&](const QString &filtro) {
        dialogo.setDefaultSuffix(filtro == excel ? QStringLiteral("xlsx") : QStringLiteral("csv"));
        bom->setEnabled(filtro != excel);
    };
    QObject::connect(&dialogo, &QFileDialog::filterSelected, &dialogo, alElegirFiltro);
    // The remembered text comes from the settings and may match none of the filters.
    const QString inicial = QStringList{csvComa, csvPuntoYComa, excel}.contains(recordado) ? recordado : porDefecto;
    dialogo.selectNameFilter(inicial);
    // Run once by hand, so the suffix and the box fit the first filter without relying on a
    // signal.
    alElegirFiltro(inicial);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return nullptr;
    const QString filtro = dialogo.selectedNameFilter();
    // Remembered for the next export; a settings file that cannot be written does not stop this one.
    try {
        escribirIniCadena(kSeccionExportar, QStringLiteral("Formato"), filtro);
        escribirIniBool(kSeccionExportar, QStringLiteral("BOM"), bom->isChecked());
    } catch (const Error &e) {
        qCWarning(lcFicheros).noquote() << "No se recordó el formato de exportación:" << e.message();
    }
    const Formato delFiltro = filtro == excel ? Formato::Xlsx
                              : filtro == csvPuntoYComa ? Formato::CsvPuntoYComa
                                                       : Formato::CsvComa;
    const QString ruta = dialogo.selectedFiles().constFirst();
    // The extension typed by the user may overrule the filter.
    return new Exportacion(consulta, ruta, formatoPara(ruta, delFiltro), ventana, bom->isChecked());
}

// "datos.xlsx" gives a workbook under any filter, "datos.csv" under the Excel filter gives commas,
// and "datos.txt" keeps the filter's format. Case does not matter.
Exportacion::Formato Exportacion::formatoPara(const QString &ruta, Formato delFiltro)
{
    const QString extension = QFileInfo(ruta).suffix().toLower();
    if (extension == QLatin1String("xlsx"))
        return Formato::Xlsx;
    if (extension == QLatin1String("csv"))
        return delFiltro == Formato::Xlsx ? Formato::CsvComa : delFiltro;
    return delFiltro;
}

Exportacion::Exportacion(Query *consulta, const QString &ruta, Formato formato, QObject *parent, bool bom)
    : QObject(parent), m_estado(std::make_shared<Estado>())
{
    m_estado->bom = bom;
    m_estado->filas = consulta->store();
    // The columns the grid shows: what the program read for itself stays out.
    m_estado->campos.reserve(consulta->visibleFieldCount());
    // The index c serves later for the cells of a row as well, so the hidden columns must come
    // after the visible ones.
    for (int c = 0; c < consulta->visibleFieldCount(); ++c)
        m_estado->campos.append(consulta->field(c));
    m_estado->ruta = ruta;
    m_estado->formato = formato;
    using Fin = Estado::Fin;
    // A query that is not running sends no ending, and Llegando would leave the writer waiting for
    // ever. A null store also counts as ended, and the task reports it.
    m_estado->fin = !consulta->running() || !m_estado->filas ? Fin::Completa : Fin::Llegando;

    // The rows still arriving wake the writer; how the result ends decides how it ends.
    const auto avisar = [estado = m_estado](Fin fin, const QString &motivo) {
        {
            const std::lock_guard bloqueo(estado->cerrojo);
            // The first ending wins: once the result is complete, a later change of the query no
            // longer fails the export. Rows arriving pass Llegando, which changes nothing and only
            // wakes the writer.
            if (estado->fin == Fin::Llegando) {
                estado->fin = fin;
                estado->motivo = motivo;
            }
        }
        estado->avisos.notify_all();
    };
    // The lambdas hold the shared state and not this object; having it as context ends the
    // connections with it.
    connect(consulta, &Query::rowsArrived, this, [avisar] { avisar(Fin::Llegando, {}); });
    connect(consulta, &Query::finished, this, [avisar] { avisar(Fin::Completa, {}); });
    connect(consulta, &Query::failed, this, [avisar](const QString &mensaje) { avisar(Fin::Fallida, mensaje); });
    connect(consulta, &Query::cancelled, this, [avisar] { avisar(Fin::Cancelada, {}); });
    connect(consulta, &Query::abandoned, this, [avisar] { avisar(Fin::Cancelada, {}); });
    connect(consulta, &Query::aboutToChange, this, [avisar] {
        avisar(Fin::Fallida, QStringLiteral("El resultado cambió antes de terminar la exportación"));
    });

    // Replies come through the task, which this export outlives: yo is alive when they run.
    m_tarea.start(QStringLiteral("exportar a ") + m_estado->ruta, [estado = m_estado, yo = this](const BackgroundTask::Context &tarea) {
        // Signals are not emitted from the writer's thread. The export's pointer is only carried
        // along here, and used when the reply runs.
        const auto responder = [&tarea](std::function<void(Exportacion *)> fn, Exportacion *e) {
            tarea.reply([fn, e] { fn(e); });
        };
        qint64 escritas = 0;
        qint64 avisadoEn = coarseMilliseconds();
        // The count is kept on each call, but a signal goes out at most every 100 ms, so a fast
        // export does not flood the window with events.
        auto avance = [&](qint64 filas) {
            escritas = filas;
            if (const qint64 ahora = coarseMilliseconds(); ahora - avisadoEn >= 100) {
                avisadoEn = ahora;
                responder([filas](Exportacion *e) { emit e->progreso(filas); }, yo);
            }
        };
        const QString ruta = estado->ruta;
        try {
            // Must come before the Lector, which dereferences the store.
            if (!estado->filas)
                throw FileError(QStringLiteral("No hay ningún resultado que exportar."));
            Lector<Estado> lector(*estado);
            const int columnas = int(estado->campos.size());
            if (estado->formato != Formato::Xlsx) {
                const char separador = estado->formato == Formato::CsvComa ? ',' : ';';
                SafeFile fichero(ruta, SafeFile::Access::User);
                TextoCsv bloque(separador);
                const auto volcar = [&] {
                    fichero.write(bloque.escrito());
                    bloque.vaciar();
                };
                // The UTF-8 mark only works as the first bytes of the file, so it precedes the
                // titles.
                if (estado->bom)
                    bloque.texto("\xEF\xBB\xBF");
                for (int c = 0; c < columnas; ++c) {
                    if (c > 0)
                        bloque.separador();
                    bloque.campo(estado->campos[c].name.toUtf8());
                }
                bloque.finDeFila();
                // Whatever interrupts the rows, a stop included, discards the file first; the
                // outer handlers then choose what to report.
                try {
                    while (lector.siguiente()) {
                        for (int c = 0; c < columnas; ++c) {
                            if (c > 0)
                                bloque.separador();
                            // A null writes nothing between the separators. An empty text does the
                            // same, so CSV does not tell them apart.
                            if (!lector[c].null)
                                bloque.campo(lector[c].bytes);
                        }
                        bloque.finDeFila();
                        if (bloque.lleno())
                            volcar();
                        // A row costs less than reading the clock.
                        if ((lector.fila() & 63) == 0)
                            avance(lector.fila() + 1);
                    }
                    // The loop reports only rows 0, 64, 128 and so on. After 100 rows its last
                    // figure was 65; this call sets the true total that terminada() gives.
                    avance(lector.fila() + 1);
                    // What remains below the threshold, or the titles alone when there are no
                    // rows.
                    volcar();
                } catch (...) {
                    fichero.cancel();
                    throw;
                }
                fichero.commit();
            } else {
                // The workbook is written beside its place and renamed when whole.
                const QFileInfo destino(ruta);
                // In the destination's own folder, because a rename replaces a file in one step
                // only within a file system. Until auto-removal is turned off at the end, leaving
                // this block by any exception deletes it.
                QTemporaryFile aparte(destino.absolutePath() + QStringLiteral("/.") + destino.fileName()
                                      + QStringLiteral(".XXXXXX"));
                if (!aparte.open())
                    throw FileError(QStringLiteral("Cannot create file %1").arg(ruta));
                // The library receives raw pointers to these bytes, so both arrays must outlive
                // the workbook.
                const QByteArray nombreAparte = QFile::encodeName(aparte.fileName());
                const QByteArray temporales = QFile::encodeName(QDir::tempPath());
                lxw_workbook_options opciones{};
                // Rows go to a temporary file instead of piling up in memory. In exchange they
                // must be written in ascending order, with the column widths set before the first
                // one.
                opciones.constant_memory = LXW_TRUE;
                opciones.tmpdir = const_cast<char *>(temporales.constData());
                lxw_workbook *libro = workbook_new_opt(nombreAparte.constData(), &opciones);
                if (!libro)
                    throw FileError(QStringLiteral("Cannot create file %1").arg(ruta));
                lxw_worksheet *hoja = workbook_add_worksheet(libro, "Resultado");
                const std::vector<double> anchos = anchosExcel(*estado->filas, estado->campos);
                for (int c = 0; c < columnas; ++c)
                    worksheet_set_column(hoja, lxw_col_t(c), lxw_col_t(c), anchos[size_t(c)], nullptr);
                // The formats belong to the workbook and are freed with it.
                lxw_format *negrita = workbook_add_format(libro);
                format_set_bold(negrita);
                lxw_format *fecha = workbook_add_format(libro);
                format_set_num_format(fecha, "yyyy-mm-dd");
                lxw_format *fechaHoraFormato = workbook_add_format(libro);
                format_set_num_format(fechaHoraFormato, "yyyy-mm-dd hh:mm:ss");
                lxw_format *hora = workbook_add_format(libro);
                format_set_num_format(hora, "hh:mm:ss");
                // Covers only the filling of the sheet: workbook_close() frees the workbook
                // itself, even when it fails, so inside this block it would be freed twice.
                try {
                    for (int c = 0; c < columnas; ++c)
                        worksheet_write_string(hoja, 0, lxw_col_t(c), estado->campos[c].name.toUtf8().constData(),
                                               negrita);
                    // Declared outside the loop so its memory is reused from cell to cell.
                    std::string texto;
                    while (lector.siguiente()) {
                        // Sheet row 0 has the titles, so stored row 0 goes to sheet row 1. The
                        // same number is therefore the count of records written, as avance() needs
                        // it.
                        const qint64 fila = lector.fila() + 1;
                        if (fila >= LXW_ROW_MAX)
                            throw FileError(QStringLiteral("El resultado tiene más filas de las que admite una hoja de "
                                                           "Excel (%1).")
                                                .arg(LXW_ROW_MAX - 1));
                        for (int c = 0; c < columnas; ++c) {
                            const RowStore::Cell &celda = lector[c];
                            if (celda.null)
                                continue;
                            const FieldKind tipo = estado->campos[c].kind;
                            double numero = 0;
                            lxw_datetime momento{};
                            // A value its type's reader refuses falls through to text: a 16-digit
                            // integer keeps all its digits that way, where a double could change
                            // the last ones.
                            if ((tipo == FieldKind::Integer || tipo == FieldKind::Decimal || tipo == FieldKind::Real)
                                && numeroExacto(celda.bytes, numero)) {
                                worksheet_write_number(hoja, lxw_row_t(fila), lxw_col_t(c), numero, nullptr);
                            } else if ((tipo == FieldKind::Date || tipo == FieldKind::DateTime || tipo == FieldKind::Time)
                                       && fechaHora(celda.bytes, tipo, momento)) {
                                worksheet_write_datetime(hoja, lxw_row_t(fila), lxw_col_t(c), &momento,
                                                         tipo == FieldKind::Date   ? fecha
                                                         : tipo == FieldKind::Time ? hora
                                                                                   : fechaHoraFormato);
                            } else {
                                // Valid UTF-8 no longer than a cell holds goes as it is (it has
                                // no more UTF-16 units than bytes); anything else through QString,
                                // which mends broken sequences and cuts at what Excel allows.
                                if (celda.bytes.size() <= kMaxExcelChars && celda.bytes.isValidUtf8()) {
                                    texto.assign(celda.bytes.data(), size_t(celda.bytes.size()));
                                } else {
                                    QString valor = QString::fromUtf8(celda.bytes);
                                    if (valor.size() > kMaxExcelChars)
                                        valor.truncate(kMaxExcelChars);
                                    texto = valor.toStdString();
                                }
                                worksheet_write_string(hoja, lxw_row_t(fila), lxw_col_t(c), texto.c_str(), nullptr);
                            }
                        }
                        avance(fila);
                    }
                } catch (...) {
                    lxw_workbook_free(libro);
                    throw;
                }
                // Cleared so that a failure without a system error is not explained by an old
                // code.
                errno = 0;
                // The workbook is put together here, so a full disk may show up only at this
                // point.
                if (workbook_close(libro) != LXW_NO_ERROR)
                    throw FileError(SafeFile::writeError(ruta, errno));
                // On disk before it takes the old file's place, with the mode a saved file gets.
                if (!aparte.flush() || fsync(aparte.handle()) != 0)
                    throw FileError(SafeFile::writeError(ruta, errno));
                // A temporary file is created private to its owner and the rename keeps its mode,
                // so the mode is set first, while the old file is still there to be asked for its
                // own.
                fchmod(aparte.handle(), modoDelUsuario(ruta));
                if (std::rename(nombreAparte.constData(), QFile::encodeName(ruta).constData()) != 0)
                    throw FileError(SafeFile::writeError(ruta, errno));
                // The temporary name no longer exists after the rename, so nothing is left for the
                // destructor to remove.
                aparte.setAutoRemove(false);
            }
            // The signal goes out before the deletion is scheduled, so its receivers still find
            // the export alive.
            responder([escritas](Exportacion *e) {
                emit e->terminada(escritas);
                e->deleteLater();
            }, yo);
        } catch (const Cancelada &) {
            // A stop by the user has its own signal, so it is not shown as an error.
            responder([](Exportacion *e) {
                emit e->cancelada();
                e->deleteLater();
            }, yo);
        } catch (const Error &error) {
            // Copied out because the exception is gone by the time the reply runs.
            const QString mensaje = error.message();
            responder([mensaje](Exportacion *e) {
                emit e->fallida(mensaje);
                e->deleteLater();
            }, yo);
        } catch (...) {
            // An exception must not leave the thread's function, and the window still needs an
            // ending to free its actions.
            responder([](Exportacion *e) {
                emit e->fallida(QStringLiteral("Error desconocido"));
                e->deleteLater();
            }, yo);
        }
    }, [estado = m_estado] {
        // At the program's end, as a cancel: the partial file goes, the destination stays.
        estado->cancelar = true;
        estado->avisos.notify_all();
    });
}

// The task, destroyed with the export, stops and waits for its thread.
Exportacion::~Exportacion() = default;

// Does not wait for the writer. The flag is raised before the notification, so a writer woken by
// it finds it set; it is read only between rows, not while a finished workbook is being closed.
void Exportacion::cancelar()
{
    m_estado->cancelar = true;
    m_estado->avisos.notify_all();
    m_tarea.cancel();
}
