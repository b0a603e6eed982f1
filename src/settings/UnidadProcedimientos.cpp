/*
 * Keeps the program's settings as text entries in a profile file and gives the rest of the code
 * simple readers and writers for them, plus a read of one registry text. The accessors ask
 * rutaFicheroIni for the path at each call, and that depends on whether the program's folder can
 * be written at that moment. The boolean accessors sit on top of the text ones, with textoAEntero
 * deciding what counts as a number. The two globals are shared state that the dialogs fill and
 * other code reads afterwards.
 */
#include "UnidadProcedimientos.h"

#include "platform/ProfileFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

DatosConexion conexionActual;
DatosPedidos datosPedidos;

QString carpetaDelPrograma()
{
    // Beside the program, as always; an installed program's folder is not the user's
    // to write, so the user's configuration folder stands for it.
    const QString propia = QCoreApplication::applicationDirPath();
    if (QFileInfo(propia).isWritable())
        return propia;
    const QString usuario = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // writableLocation gives a path that may not exist yet, so the folder is made before a file is
    // placed in it.
    QDir().mkpath(usuario);
    return usuario;
}

QString rutaFicheroIni()
{
    return ProfileFile::pathFor(carpetaDelPrograma() + u'/' + QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

QString leerIniCadena(const QString &seccion, const QString &clave, const QString &porDefecto)
{
    return ProfileFile(rutaFicheroIni()).value(seccion, clave).value_or(porDefecto);
}

std::optional<qint32> textoAEntero(const QString &texto)
{
    QString t = texto;
    // "0x1F" becomes "$1F" and takes the same path as "$" numbers. The prefix must open the text:
    // "-0x1F" keeps its "x" and is refused there as a non-digit.
    if (t.size() > 2 && t[0] == u'0' && (t[1] == u'x' || t[1] == u'X'))
        t = u'$' + t.mid(2);
    qsizetype i = 0;
    bool negativo = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-'))
        negativo = t[i++] == u'-';
    int base = 10;
    if (i < t.size() && t[i] == u'$') {
        base = 16;
        ++i;
    }
    if (i >= t.size())
        return std::nullopt;
    // Every character a digit of the base: no second prefix, sign or blank.
    quint64 magnitud = 0;
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        int cifra = -1;
        if (c >= u'0' && c <= u'9')
            cifra = c - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            cifra = c - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            cifra = c - u'A' + 10;
        if (cifra < 0)
            return std::nullopt;
        magnitud = magnitud * quint64(base) + quint64(cifra);
        // Testing inside the loop keeps the 64-bit total from wrapping, however many digits the
        // text has.
        if (magnitud > 0xFFFFFFFFull)
            return std::nullopt;
    }
    if (base == 16) {
        // Hexadecimal is 32 bits as written; a sign negates them in 32 bits too.
        const quint32 bits = quint32(magnitud);
        // "$FFFFFFFF" gives -1, and so does "-$1", as 0 - 1 wraps to the same 32 bits.
        return static_cast<qint32>(negativo ? 0u - bits : bits);
    }
    // The negative side reaches one further: "-2147483648" is accepted and "2147483648" is
    // refused. The sign is applied in 64 bits because that magnitude does not fit a qint32.
    if (magnitud > (negativo ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return static_cast<qint32>(negativo ? -static_cast<qint64>(magnitud) : static_cast<qint64>(magnitud));
}

bool leerIniBool(const QString &seccion, const QString &clave, bool porDefecto)
{
    // The empty default makes a missing entry fail as a number, so it ends in porDefecto just as a
    // word such as "true" does. Any number other than 0 counts as true.
    const auto valor = textoAEntero(leerIniCadena(seccion, clave, QString()));
    return valor ? *valor != 0 : porDefecto;
}

void escribirIniCadena(const QString &seccion, const QString &clave, const QString &valor)
{
    ProfileFile(rutaFicheroIni()).setValue(seccion, clave, valor);
}

void escribirIniBool(const QString &seccion, const QString &clave, bool valor)
{
    escribirIniCadena(seccion, clave, valor ? QStringLiteral("1") : QStringLiteral("0"));
}

QString leerCadenaRegistro(RegistryView::Root raiz, const QString &rutaClave, const QString &nombreValor)
{
    return RegistryView::readString(raiz, rutaClave, nombreValor).value_or(QString());
}
