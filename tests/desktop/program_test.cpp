// Torvane and Lumetra as installed programs run them: the real executables, with
// program_probe.so preloaded to look inside, on Qt's off-screen platform. What each main sets up
// (the identity the desktop matches with the menu entry, Torvane's signal handlers) is seen only
// here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "sprite/app/version.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

struct TempDir {
    TempDir() {
        std::random_device random;
        m_path = fs::temp_directory_path() /
                 ("program-test-" + std::to_string(::getpid()) + "-" + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    const fs::path& path() const { return m_path; }

private:
    fs::path m_path;
};

std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A program started with the probe, its standard output and error in files of home.
class Program {
public:
    Program(const std::string& executable, const fs::path& home,
            const std::map<std::string, std::string>& settings)
        : m_out(home / "stdout"), m_err(home / "stderr") {
        std::map<std::string, std::string> env;
        for (char** entry = environ; *entry != nullptr; ++entry) {
            const std::string text = *entry;
            const std::size_t equals = text.find('=');
            env[text.substr(0, equals)] =
                equals == std::string::npos ? "" : text.substr(equals + 1);
        }
        // The user's own settings and desktop stay out of it.
        fs::create_directories(home / "runtime");
        fs::permissions(home / "runtime", fs::perms::owner_all);
        env["HOME"] = home.string();
        env["XDG_CONFIG_HOME"] = (home / "config").string();
        env["XDG_RUNTIME_DIR"] = (home / "runtime").string();
        env["QT_QPA_PLATFORM"] = "offscreen";
        env["LD_PRELOAD"] = PROBE_PATH;
        env.erase("DISPLAY");
        env.erase("WAYLAND_DISPLAY");
        for (const auto& [key, value] : settings) {
            env[key] = value;
        }
        std::vector<std::string> lines;
        for (const auto& [key, value] : env) {
            lines.push_back(key + "=" + value);
        }
        std::vector<char*> envp;
        for (std::string& line : lines) {
            envp.push_back(line.data());
        }
        envp.push_back(nullptr);
        std::string program = executable;
        std::vector<char*> argv = {program.data(), nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            const int out = ::open(m_out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            const int err = ::open(m_err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) {
                ::_exit(126);
            }
            ::execve(argv[0], argv.data(), envp.data());
            ::_exit(127);
        }
    }
    ~Program() {
        if (m_pid > 0 && !m_finished) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }

    pid_t pid() const { return m_pid; }
    // The wait status, or -1 when the program was still running after the time allowed (it is
    // then killed).
    int wait(std::chrono::seconds allowed = std::chrono::seconds(60)) {
        const auto end = std::chrono::steady_clock::now() + allowed;
        int status = 0;
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        m_finished = true;
        return status;
    }
    std::string out() const { return readText(m_out); }
    std::string err() const { return readText(m_err); }

private:
    fs::path m_out;
    fs::path m_err;
    pid_t m_pid = -1;
    bool m_finished = false;
};

// "key=value" lines.
std::map<std::string, std::string> keyValues(const std::string& text) {
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            values[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    return values;
}

TEST(ProgramIdentity, EachMainNamesItsOwnMenuEntry) {
    struct Case {
        const char* executable;
        const char* entryName;  // the menu entry's file, resources/desktop/NAME.desktop
        const char* applicationName;
    };
    const Case cases[] = {
        {TORVANE_PATH, "torvane", "Torvane"},
        {LUMETRA_PATH, "lumetra", "Lumetra"},
    };
    for (const Case& c : cases) {
        TempDir home;
        Program program(c.executable, home.path(), {{"SPRITE_PROBE", "identity"}});
        const int status = program.wait();
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << c.executable << " ended with " << status << ": " << program.err();
        const auto identity = keyValues(program.out());
        ASSERT_TRUE(identity.contains("desktopFileName")) << c.executable << ": " << program.out();
        const std::string name = identity.at("desktopFileName");
        EXPECT_EQ(name, c.entryName) << c.executable;
        // The desktop (a Wayland compositor by the application id, a task bar by the entry's
        // name) finds the entry, and through it the icon, by this name.
        const fs::path entry = fs::path(SOURCE_DIR) / "resources/desktop" / (name + ".desktop");
        ASSERT_TRUE(fs::exists(entry)) << entry;
        const auto keys = keyValues(readText(entry));
        EXPECT_EQ(keys.at("Icon"), name);
        EXPECT_EQ(keys.at("Exec").substr(0, keys.at("Exec").find(' ')),
                  fs::path(c.executable).filename().string());
        EXPECT_EQ(keys.at("Name"), c.applicationName);
        EXPECT_EQ(identity.at("applicationName"), c.applicationName);
        EXPECT_EQ(identity.at("applicationVersion"), sprite::app::kProgramVersion);
    }
}

// An 8 x 8 bitmap of 256 colours, every pixel index 1.
std::vector<std::uint8_t> smallBitmap() {
    std::vector<std::uint8_t> bytes;
    auto u16 = [&](unsigned v) {
        bytes.push_back(v & 0xFF);
        bytes.push_back((v >> 8) & 0xFF);
    };
    auto u32 = [&](std::uint32_t v) {
        u16(v & 0xFFFF);
        u16(v >> 16);
    };
    bytes.push_back('B');
    bytes.push_back('M');
    u32(1078 + 64);  // file size
    u32(0);
    u32(1078);  // pixels after the file header, the info header and 256 colours
    u32(40);
    u32(8);  // width
    u32(8);  // height: rows bottom-up
    u16(1);
    u16(8);  // bits per pixel
    u32(0);  // no compression
    u32(64);
    u32(2835);
    u32(2835);
    u32(256);
    u32(256);
    for (int i = 0; i < 256; ++i) {
        u32(static_cast<std::uint32_t>(i * 0x010101));
    }
    bytes.insert(bytes.end(), 64, 1);
    return bytes;
}

std::vector<std::string> namesIn(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    return names;
}

TEST(ProgramSignals, TorvaneEndedDuringFinishLeavesNoTemporaryFile) {
    TempDir home;
    const fs::path frame = home.path() / "frame.bmp";
    {
        const auto bytes = smallBitmap();
        std::ofstream(frame, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
    }
    const fs::path out = home.path() / "out";
    fs::create_directories(out);
    const fs::path sprite = out / "flame.spr";
    const fs::path marker = home.path() / "renaming";
    // Both dialogs start in the folder of their answer, so that no other file there can be
    // taken for the one typed (Qt's dialog puts the name of a file it selects in its name box).
    fs::create_directories(home.path() / "config/Emberline");
    std::ofstream(home.path() / "config/Emberline/Torvane.ini")
        << "[SOFTWARE]\nEmberline\\Torvane\\LastOpened=" << home.path().string()
        << "\nEmberline\\Torvane\\LastSaved=" << out.string() << "\n";
    Program program(TORVANE_PATH, home.path(),
                    {{"SPRITE_PROBE", "finish"},
                     {"SPRITE_PROBE_FRAME", frame.string()},
                     {"SPRITE_PROBE_SPRITE", sprite.string()},
                     {"SPRITE_PROBE_MARKER", marker.string()}});
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(marker) && std::chrono::steady_clock::now() < end) {
        int status = 0;
        ASSERT_EQ(::waitpid(program.pid(), &status, WNOHANG), 0)
            << "Torvane ended before Finish renamed: " << status << "\n"
            << program.err();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ASSERT_TRUE(fs::exists(marker)) << "Finish never came to its rename\n" << program.err();
    // The whole sprite is written to its temporary file beside the target, not yet renamed.
    const std::string temporary = fs::path(readText(marker)).filename().string();
    EXPECT_EQ(namesIn(out), std::vector<std::string>{temporary});
    EXPECT_NE(temporary, "flame.spr");

    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    const int status = program.wait();
    ASSERT_TRUE(WIFSIGNALED(status)) << "status " << status << "\n" << program.err();
    EXPECT_EQ(WTERMSIG(status), SIGTERM) << "ended as the signal's default action would";
    EXPECT_EQ(namesIn(out), std::vector<std::string>{}) << "the temporary file was left behind";
}

}  // namespace
