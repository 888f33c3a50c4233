// Start-up time of spritetool --version against an empty C++ program, each run as a child process
// in turn (A B A B ...) so that both see the same machine; the median of each and the ratio of the
// medians. Target: under 1.5 times the empty program, as a one-frame compile is dominated by it.

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench_support.h"

namespace {

// Wall time of one run of program with args; negative when it failed.
double runSeconds(std::vector<std::string> all) {
    const bench::ChildRun run = bench::runChild(std::move(all));
    return run.status == 0 ? run.seconds : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

}  // namespace

int main() {
    constexpr int kRuns = 301;
    constexpr double kTarget = 1.5;
    std::vector<double> tool;
    std::vector<double> empty;
    for (int i = 0; i < kRuns + 10; ++i) {
        const double a = runSeconds({SPRITETOOL_PATH, "--version"});
        const double b = runSeconds({EMPTY_PROGRAM_PATH});
        if (a < 0 || b < 0) {
            std::fprintf(stderr, "a run failed\n");
            return 1;
        }
        if (i >= 10) {  // the first runs warm the caches
            tool.push_back(a);
            empty.push_back(b);
        }
    }
    const double ratio = median(tool) / median(empty);
    std::printf("spritetool --version  median %.3f ms\n", 1000 * median(tool));
    std::printf("empty C++ program     median %.3f ms\n", 1000 * median(empty));
    std::printf("ratio %.2f (target < %.1f) %s\n", ratio, kTarget, ratio < kTarget ? "ok" : "OVER");
    return 0;
}
