// kadrix-bench: the speed of the machine's hot paths and of the game's work.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
