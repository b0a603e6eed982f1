#include "UnidadProcedimientos.h"

#include "platform/ProfileFile.h"

#include <QCoreApplication>

DatosConexion conexionActual;
DatosPedidos datosPedidos;

QString rutaFicheroIni()
{
    return ProfileFile::pathFor(QCoreApplication::applicationFilePath());
}

QString leerIniCadena(const QString &seccion, const QString &clave, const QString &porDefecto)
{
    return ProfileFile(rutaFicheroIni()).value(seccion, clave).value_or(porDefecto);
}

std::optional<qint32> textoAEntero(const QString &texto)
{
    QString t = texto;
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
    bool ok = false;
    const qulonglong magnitud = t.mid(i).toULongLong(&ok, base);
    if (!ok || t[i] == u'+' || t[i] == u'-' || t[i].isSpace())
        return std::nullopt;
    if (base == 16) {
        if (magnitud > 0xFFFFFFFFull)
            return std::nullopt;
        const auto valor = static_cast<qint32>(static_cast<quint32>(magnitud));
        return negativo ? -valor : valor;
    }
    if (magnitud > (negativo ? 2147483648ull : 2147483647ull))
        return std::nullopt;
    return static_cast<qint32>(negativo ? -static_cast<qint64>(magnitud) : static_cast<qint64>(magnitud));
}

bool leerIniBool(const QString &seccion, const QString &clave, bool porDefecto)
{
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
