// Start-up time of spritetool --version against an empty C++ program, each run as a child process
// in turn (A B A B ...) so that both see the same machine; the median of each and the ratio of the
// medians. Target: under 1.5 times the empty program, as a one-frame compile is dominated by it.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

extern char** environ;

namespace {

// Wall time of one run of program with args, its output to /dev/null; negative when it failed.
double runSeconds(std::vector<std::string> all) {
    std::vector<char*> argv;
    for (std::string& a : all) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    const auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? seconds : -1;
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
