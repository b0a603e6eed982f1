// Text decoding: UTF-8 when the bytes are valid UTF-8, Windows-1252 otherwise, and
// nothing is lost either way; the byte-by-byte Windows-1252 conversion agrees.
#include "platform/TextCodec.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void comprobar(bool bien, const char *que)
{
    if (!bien) {
        std::fprintf(stderr, "falla: %s\n", que);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString texto = TextCodec::decode(bytes);
    if (TextCodec::isUtf8(bytes)) {
        comprobar(texto.toUtf8() == bytes, "UTF-8 de ida y vuelta");
    } else {
        comprobar(TextCodec::fitsWindows1252(texto), "cabe en Windows-1252");
        comprobar(TextCodec::toWindows1252(texto) == bytes, "Windows-1252 de ida y vuelta");
    }
    QByteArray utf8;
    TextCodec::appendWindows1252AsUtf8(utf8, bytes);
    comprobar(utf8 == TextCodec::fromWindows1252(bytes).toUtf8(), "conversión byte a byte");
    comprobar(TextCodec::isUtf8(utf8), "la conversión da UTF-8");
    return 0;
}
