#pragma once

#include <chrono>
#include <cstddef>
#include <ostream>
#include <string>

namespace spritetool {

// "label: done/total" on one line of standard error that rewrites itself, once the work has run
// for a second, and only when standard error is a terminal; cleared at the end.
class TerminalProgress {
public:
    TerminalProgress(std::ostream& err, std::string label);
    ~TerminalProgress();
    TerminalProgress(const TerminalProgress&) = delete;
    TerminalProgress& operator=(const TerminalProgress&) = delete;

    void update(std::size_t done, std::size_t total);

private:
    using Clock = std::chrono::steady_clock;
    std::ostream& m_err;
    std::string m_label;
    bool m_terminal = false;
    bool m_shown = false;
    Clock::time_point m_start;
    Clock::time_point m_last;
};

}  // namespace spritetool
