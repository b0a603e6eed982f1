// Splitting a large script in memory: MB/s and the memory it takes beside the script.
#include "platform/db/ScriptSplitter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {

QByteArray scriptDe(qsizetype bytes)
{
    QByteArray script;
    script.reserve(bytes + 512);
    const QByteArray bloque =
        "INSERT INTO ventas (id, cliente, importe, nota) VALUES (42, 'Jos\xC3\xA9 P\xC3\xA9rez', 123.45, "
        "'pedido urgente -- sin comentario') -- comentario de l\xC3\xADnea\r\n"
        "GO\r\n/* bloque\r\n de comentario */ UPDATE ventas SET importe = importe * 1.21 WHERE id = 0x2A\r\nGO\r\n";
    while (script.size() < bytes)
        script += bloque;
    return script;
}

long picoKB()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

void BM_SepararScript(benchmark::State &state)
{
    const QByteArray script = scriptDe(state.range(0) << 20);
    const long antes = picoKB();
    size_t sentencias = 0;
    for (auto _ : state) {
        const auto resultado = ScriptSplitter::split(script);
        sentencias = size_t(resultado.size());
        benchmark::DoNotOptimize(resultado[0].data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * script.size());
    state.counters["sentencias"] = double(sentencias);
    // Peak memory beyond the script itself, as a multiple of the script's size.
    state.counters["memoria_x_script"] = double(picoKB() - antes) * 1024.0 / double(script.size()) + 1.0;
}

} // namespace

BENCHMARK(BM_SepararScript)->Arg(50)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
