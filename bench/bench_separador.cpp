// Splitting a large script in memory: MB/s and the memory it takes beside the script.
#include "platform/db/ScriptSplitter.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdio>
#include <cstring>

namespace {

// Repeats one block of SQL up to a wanted size and splits it, either under Google Benchmark for
// speed or, with "--memoria", once for the peak memory. The block mixes quoted text holding "--",
// both comment styles, CRLF line ends, accented bytes and GO separators. Both modes use the same
// 50 MB size.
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

// On Linux ru_maxrss is in KB and is a high-water mark that never drops, hence one split per
// process.
long picoKB()
{
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

void BM_SepararScript(benchmark::State &state)
{
    // Built outside the timed loop; 50 << 20 gives 52428800 bytes.
    const QByteArray script = scriptDe(state.range(0) << 20);
    size_t sentencias = 0;
    for (auto _ : state) {
        const auto resultado = ScriptSplitter::split(script);
        sentencias = size_t(resultado.size());
        benchmark::DoNotOptimize(resultado[0].data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * script.size());
    state.counters["sentencias"] = double(sentencias);
}

} // namespace

BENCHMARK(BM_SepararScript)->Arg(50)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    // "--memoria": one split in a fresh process, and the peak memory it took.
    if (argc > 1 && std::strcmp(argv[1], "--memoria") == 0) {
        // Read before the script is built, so the printed ratio includes the script itself: x1.00
        // would mean the split added nothing.
        const long base = picoKB();
        const QByteArray script = scriptDe(qsizetype(50) << 20);
        const auto sentencias = ScriptSplitter::split(script);
        const double pico = double(picoKB() - base) * 1024.0;
        std::printf("memoria: pico %.0f MB para un script de %.0f MB (x%.2f), %lld sentencias\n", pico / 1048576.0,
                    double(script.size()) / 1048576.0, pico / double(script.size()), static_cast<long long>(sentencias.size()));
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
