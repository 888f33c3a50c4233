#include "browser_launch.h"

namespace wizard {

void BrowserLaunch::decide(BrowserOutcome outcome) {
    if (m_step == Step::decided) {
        return;
    }
    m_step = Step::decided;
    m_outcome = outcome;
}

void BrowserLaunch::openerMissing() {
    decide(BrowserOutcome::notFound);
}

void BrowserLaunch::handlerAnswered(std::string_view handler) {
    if (m_step != Step::askingHandler) {
        return;
    }
    if (handler.empty()) {
        decide(BrowserOutcome::notFound);
    } else {
        m_step = Step::openerRunning;
    }
}

void BrowserLaunch::openerStarted() {
    if (m_step == Step::openerRunning) {
        m_openerStarted = true;
    }
}

void BrowserLaunch::openerFailedToStart() {
    if (m_step == Step::openerRunning) {
        decide(BrowserOutcome::launchFailed);
    }
}

void BrowserLaunch::openerFinished(bool crashed, int exitStatus) {
    if (m_step != Step::openerRunning || !m_openerStarted) {
        return;
    }
    decide(!crashed && exitStatus == 0 ? BrowserOutcome::started : BrowserOutcome::launchFailed);
}

void BrowserLaunch::waitOver() {
    switch (m_step) {
        case Step::askingHandler:
            // The desktop never said which browser it uses.
            decide(BrowserOutcome::notFound);
            break;
        case Step::openerRunning:
            decide(m_openerStarted ? BrowserOutcome::started : BrowserOutcome::launchFailed);
            break;
        case Step::decided:
            break;
    }
}

}  // namespace wizard
