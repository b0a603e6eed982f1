// The settings file: whatever a file holds, a value read, saved and read again comes
// back equal, also after another key is saved; a value written reads back as written
// (blanks and one pair of quotes dropped, at most 2047 characters).
#include "platform/Error.h"
#include "platform/ProfileFile.h"

#include <QDir>
#include <QFile>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

QString ruta()
{
    static const QString r = QDir::tempPath() + QStringLiteral("/fuzz_perfil_%1.INI").arg(getpid());
    return r;
}

void escribir(const QByteArray &bytes)
{
    QFile f(ruta());
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    f.write(bytes);
}

void comprobar(bool bien, const char *que, const QString &a = {}, const QString &b = {})
{
    if (!bien) {
        std::fprintf(stderr, "falla: %s [%s] [%s]\n", que, qPrintable(a), qPrintable(b));
        std::abort();
    }
}

QString leido(const QString &valor)
{
    QString v = valor.trimmed();
    if (v.size() > 1 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.left(2047);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    escribir(bytes);
    // The names the file itself uses.
    QList<QPair<QString, QString>> claves;
    QString seccion;
    for (const QString &linea : ProfileFile::decode(bytes)) {
        const QString t = linea.trimmed();
        if (t.startsWith(u'[') && t.lastIndexOf(u']') > 0) {
            seccion = t.mid(1, t.lastIndexOf(u']') - 1).trimmed();
        } else if (linea.contains(u'=') && claves.size() < 12) {
            claves << qMakePair(seccion, linea.left(linea.indexOf(u'=')).trimmed());
        }
    }
    for (const auto &[s, k] : claves) {
        const auto antes = ProfileFile(ruta()).value(s, k);
        try {
            ProfileFile(ruta()).setValue(QStringLiteral("zz otra"), QStringLiteral("k"), QStringLiteral("1"));
        } catch (const Error &) {
            return 0; // names that cannot be written, such as one with a line break
        }
        const auto despues = ProfileFile(ruta()).value(s, k);
        comprobar(antes == despues, "otra clave cambió un valor", antes.value_or(QStringLiteral("<nada>")),
                  despues.value_or(QStringLiteral("<nada>")));
    }
    // A value taken from the input, written and read back.
    const QString valor = QString::fromUtf8(bytes.left(64)).remove(u'\r').remove(u'\n');
    try {
        ProfileFile(ruta()).setValue(QStringLiteral("Fuzz"), QStringLiteral("Valor"), valor);
        const auto vuelta = ProfileFile(ruta()).value(QStringLiteral("Fuzz"), QStringLiteral("Valor"));
        comprobar(vuelta == leido(valor), "valor escrito", leido(valor), vuelta.value_or(QStringLiteral("<nada>")));
    } catch (const Error &) {
    }
    return 0;
}
