/*
 * Draws a counter over itself on a terminal, at most every 100 ms; the destructor wipes it only if
 * update ever drew one.
 */
#include "progress.h"

#include <unistd.h>

namespace spritetool {

TerminalProgress::TerminalProgress(std::ostream& err, std::string label)
    : m_err(err), m_label(std::move(label)), m_terminal(::isatty(STDERR_FILENO) == 1) {
    if (m_terminal) {
        m_start = Clock::now();
        m_last = m_start;
    }
}

TerminalProgress::~TerminalProgress() {
    if (m_shown) {
        // Carriage return, then erase to the end of the line, so the next message starts on a
        // clean row.
        m_err << "\r\033[K" << std::flush;
    }
}

void TerminalProgress::update(std::size_t done, std::size_t total) {
    if (!m_terminal) {
        return;
    }
    const Clock::time_point now = Clock::now();
    if (now - m_start < std::chrono::seconds(1) || now - m_last < std::chrono::milliseconds(100)) {
        return;
    }
    m_last = now;
    m_shown = true;
    m_err << "\r" << m_label << ": " << done << "/" << total << std::flush;
}

}  // namespace spritetool
