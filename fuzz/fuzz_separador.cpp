// The script splitter against the model of its rules, in both encodings, and the
// statement-by-statement reader against splitting at once.
#include "ModeloSeparador.h"
#include "platform/db/ScriptSplitter.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

// Puts the statements in a plain list, so that == compares their number, order and bytes with the
// model's at once.
QList<QByteArray> delSeparador(const QByteArray &bytes, ScriptSplitter::Encoding codificacion)
{
    const ScriptSplitter::Statements s = ScriptSplitter::split(bytes, codificacion);
    QList<QByteArray> lista;
    for (qsizetype i = 0; i < s.size(); ++i)
        lista << s[i].toByteArray();
    return lista;
}

void comprobar(bool bien, const char *que, const QList<QByteArray> &a = {}, const QList<QByteArray> &b = {})
{
    if (!bien) {
        std::fprintf(stderr, "distinto: %s\n", que);
        // Hex shows stray bytes and line breaks that plain printing would garble. In the first
        // check a is the splitter's list and b the model's; the later ones pass no lists.
        for (const QByteArray &s : a)
            std::fprintf(stderr, "  a: %s\n", s.toHex(' ').constData());
        for (const QByteArray &s : b)
            std::fprintf(stderr, "  b: %s\n", s.toHex(' ').constData());
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    for (const bool windows1252 : {false, true}) {
        const auto codificacion = windows1252 ? ScriptSplitter::Encoding::Windows1252 : ScriptSplitter::Encoding::Utf8;
        const QList<QByteArray> separadas = delSeparador(bytes, codificacion);
        const QList<QByteArray> modelo = ModeloSeparador::separar(bytes, windows1252);
        comprobar(separadas == modelo, windows1252 ? "separador y modelo (1252)" : "separador y modelo", separadas, modelo);
        // The order of the checks narrows a failure: to get here the splitter must have agreed
        // with the model, so a mismatch below lies between it and the reader.
        ScriptSplitter::Reader lector(bytes, codificacion);
        QList<QByteArray> leidas;
        while (lector.next())
            leidas << lector.statement().toByteArray();
        comprobar(leidas == separadas, "lector y separador");
        // Counted on a new reader, because lector has already been run to its end.
        comprobar(ScriptSplitter::Reader(bytes, codificacion).count() == separadas.size(), "cuenta");
    }
    return 0;
}
