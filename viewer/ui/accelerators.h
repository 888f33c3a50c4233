#pragma once

#include <QString>
#include <Qt>
#include <optional>
#include <span>

#include "commands.h"

class QKeyEvent;

namespace viewer::ui {

// One entry of accelerator table 109.
struct Accelerator {
    enum class Kind {
        character,   // matches the typed character, however it was typed (main keys or keypad)
        virtualKey,  // matches the key with exactly the listed modifiers
    };
    Kind kind;
    int key;  // a Qt::Key; for characters the character's own code ('+' is Qt::Key_Plus)
    Qt::KeyboardModifiers modifiers;
    Command command;
};

// The whole table, in resource order, then the viewer's own additions (Ctrl+G, Ctrl+B).
std::span<const Accelerator> acceleratorTable();

// The command a key press stands for, if any. A virtual-key entry needs exactly its modifiers
// (Ctrl+Shift+S is Save sequence and never Save BMP); the keypad flag is not a modifier, so the
// keypad's Enter and arrows count as the main ones. A character entry needs the typed text, with
// Alt as listed and without Ctrl; Shift is ignored because it is how '+' and '?' are typed.
std::optional<Command> matchAccelerator(int key, Qt::KeyboardModifiers modifiers,
                                        const QString& text);
std::optional<Command> matchAccelerator(const QKeyEvent& event);

}  // namespace viewer::ui
