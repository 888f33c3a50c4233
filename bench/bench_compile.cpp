// Compiling 256 frames of 256 x 256 against plain file copies of the same bytes, in one run.
// Target: the compile takes at most 1.5 times as long as the copies.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "wizard/compiler/compiler.h"

namespace {

constexpr int kFrames = 256;
constexpr int kSide = 256;
constexpr int kRuns = 5;
constexpr double kTargetRatio = 1.5;

bool writeAll(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) {
        return false;
    }
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

// The yardstick: each file read whole and written to a copy, with plain buffered stdio.
bool copyFile(const std::string& from, const std::string& to, std::vector<std::uint8_t>& buffer) {
    std::FILE* in = std::fopen(from.c_str(), "rb");
    if (in == nullptr) {
        return false;
    }
    std::fseek(in, 0, SEEK_END);
    const long size = std::ftell(in);
    std::fseek(in, 0, SEEK_SET);
    buffer.resize(static_cast<std::size_t>(size));
    const bool read = std::fread(buffer.data(), 1, buffer.size(), in) == buffer.size();
    std::fclose(in);
    return read && writeAll(to, buffer);
}

template <class F>
double seconds(F&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main() {
    std::random_device random;
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("bench-compile-" + std::to_string(random()));
    std::filesystem::create_directories(dir);
    std::vector<std::string> frames;
    std::size_t inputBytes = 0;
    for (int i = 0; i < kFrames; ++i) {
        const std::vector<std::uint8_t> bmp = bench::makeBitmap(kSide, i);
        inputBytes += bmp.size();
        frames.push_back((dir / ("frame" + std::to_string(i) + ".bmp")).string());
        if (!writeAll(frames.back(), bmp)) {
            std::fprintf(stderr, "cannot write %s\n", frames.back().c_str());
            return 1;
        }
    }
    const std::string output = (dir / "out.spr").string();

    double bestCompile = 1e9;
    double bestCopy = 1e9;
    bool ok = true;
    std::vector<std::uint8_t> buffer;
    // Alternating, so that both meet the same state of the file cache.
    for (int run = 0; run < kRuns && ok; ++run) {
        bestCompile = std::min(bestCompile, seconds([&] {
                                   ok = compiler::compileSprite(
                                            frames, sprite::TransparencyMode::additive, output)
                                            .ok();
                               }));
        bestCopy = std::min(
            bestCopy, seconds([&] {
                for (int i = 0; i < kFrames && ok; ++i) {
                    ok = copyFile(frames[static_cast<std::size_t>(i)],
                                  (dir / ("copy" + std::to_string(i) + ".bmp")).string(), buffer);
                }
            }));
    }
    const std::uintmax_t outputBytes = ok ? std::filesystem::file_size(output) : 0;
    std::filesystem::remove_all(dir);
    if (!ok) {
        std::fprintf(stderr, "bench_compile: a compile or copy failed\n");
        return 1;
    }

    const double ratio = bestCompile / bestCopy;
    std::printf("compile %d frames of %d x %d: %.1f ms (%.1f MB read, %.1f MB written)\n", kFrames,
                kSide, kSide, bestCompile * 1e3, inputBytes / 1e6,
                static_cast<double>(outputBytes) / 1e6);
    std::printf("plain copies of the same files:   %.1f ms (%.1f MB read and written)\n",
                bestCopy * 1e3, inputBytes / 1e6);
    std::printf("ratio compile / copy: %.2f (target at most %.1f): %s\n", ratio, kTargetRatio,
                ratio <= kTargetRatio ? "met" : "MISSED");
    return 0;
}
