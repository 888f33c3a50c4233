#include "accelerators.h"

#include <QKeyEvent>
#include <array>

namespace viewer::ui {

namespace {

using Kind = Accelerator::Kind;

const std::array<Accelerator, 18> kTable = {{
    {Kind::character, Qt::Key_Plus, Qt::NoModifier, Command::zoomIn},
    {Kind::character, Qt::Key_Minus, Qt::NoModifier, Command::zoomOut},
    {Kind::character, Qt::Key_Slash, Qt::AltModifier, Command::about},
    {Kind::character, Qt::Key_Question, Qt::AltModifier, Command::about},
    {Kind::virtualKey, Qt::Key_I, Qt::ControlModifier, Command::spriteInformation},
    {Kind::virtualKey, Qt::Key_O, Qt::ControlModifier, Command::open},
    {Kind::virtualKey, Qt::Key_P, Qt::ControlModifier, Command::speed},
    {Kind::virtualKey, Qt::Key_S, Qt::ControlModifier, Command::saveBmp},
    {Kind::virtualKey, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, Command::saveSequence},
    {Kind::virtualKey, Qt::Key_Down, Qt::NoModifier, Command::step},
    {Kind::virtualKey, Qt::Key_Escape, Qt::NoModifier, Command::exit},
    {Kind::virtualKey, Qt::Key_F1, Qt::NoModifier, Command::about},
    {Kind::virtualKey, Qt::Key_Return, Qt::NoModifier, Command::cycleFrames},
    {Kind::virtualKey, Qt::Key_Right, Qt::NoModifier, Command::step},
    {Kind::virtualKey, Qt::Key_Space, Qt::NoModifier, Command::step},
    {Kind::virtualKey, Qt::Key_Space, Qt::ControlModifier, Command::playOnce},
    // The viewer's own additions.
    {Kind::virtualKey, Qt::Key_G, Qt::ControlModifier, Command::gameLook},
    {Kind::virtualKey, Qt::Key_B, Qt::ControlModifier, Command::nextBackdrop},
}};

// The modifiers an entry is compared with; the keypad and group-switch flags are not among them.
constexpr Qt::KeyboardModifiers kModifierMask =
    Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier;

}  // namespace

std::span<const Accelerator> acceleratorTable() {
    return kTable;
}

std::optional<Command> matchAccelerator(int key, Qt::KeyboardModifiers modifiers,
                                        const QString& text) {
    const Qt::KeyboardModifiers held = modifiers & kModifierMask;
    // The keypad's Enter is the same key as Return to the table.
    const int virtualKey = key == Qt::Key_Enter ? Qt::Key_Return : key;
    // The typed character: the text when the platform gives one, else the key's own code, which
    // for the printable keys of the table is the character (Alt may swallow the text).
    const QChar typed = text.size() == 1 && text.at(0).isPrint() ? text.at(0)
                        : key >= 0x20 && key < 0x7f              ? QChar(key)
                                                                 : QChar();
    for (const Accelerator& entry : kTable) {
        if (entry.kind == Kind::virtualKey) {
            if (entry.key == virtualKey && held == entry.modifiers) {
                return entry.command;
            }
            continue;
        }
        const bool altWanted = entry.modifiers.testFlag(Qt::AltModifier);
        if (!typed.isNull() && typed.unicode() == entry.key &&
            held.testFlag(Qt::AltModifier) == altWanted && !held.testFlag(Qt::ControlModifier) &&
            !held.testFlag(Qt::MetaModifier)) {
            return entry.command;
        }
    }
    return std::nullopt;
}

std::optional<Command> matchAccelerator(const QKeyEvent& event) {
    return matchAccelerator(event.key(), event.modifiers(), event.text());
}

}  // namespace viewer::ui
