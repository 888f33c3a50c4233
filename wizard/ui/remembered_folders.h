#pragma once

#include <QString>
#include <utility>

#include "wizard/ui/state/wizard_state.h"

namespace wizard::ui {

// The folders remembered from one run to the next, in the user's own settings file (INI form):
// group "SOFTWARE/Emberline" holds the makers' site, "SOFTWARE/Emberline/Torvane" the values
// "LastOpened" and "LastSaved". A store that cannot be read or written is ignored.
class RememberedFolders {
public:
    // file: the settings file; empty for the user's own (organisation "Emberline", application
    // "Torvane").
    explicit RememberedFolders(QString file = {}) : m_file(std::move(file)) {}

    // At every show: writes the site value, then reads both folders. A value of another type
    // than text stops the reading: that folder and the one after keep their values.
    void load(WizardState& state) const;
    // At hide and close, with a non-empty frame list only: the open folder becomes that of the
    // first entry, and both folders are written.
    void store(WizardState& state) const;

    static constexpr const char* kSiteValue = "Emberline - Your Source for Half-Life Editing";

private:
    QString m_file;
};

}  // namespace wizard::ui
