/*
 * Converts Qt key values with their modifiers into the components' 16-bit virtual-key codes, and
 * converts the codes back to Qt keys. The forward lookup tries keypad keys first, then
 * punctuation, letters, digits, function keys and finally the NamedKeys table, stopping at the
 * first match. The reverse lookup covers only letters, digits, function keys and the table, taking
 * the first table entry with the code.
 */
#include "VirtualKeys.h"

#include "Input.h"

#include <utility>

namespace {

// The punctuation keys of a US keyboard, under either of their two characters.
std::uint16_t PunctuationKey(int Key)
{
    // A shifted character gives the code of the key that produces it. Key_Colon and Key_Semicolon
    // share one code, and Key_Exclam gives the digit key '1'.
    switch (Key) {
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 0xBA;
    case Qt::Key_Equal: case Qt::Key_Plus: return 0xBB;
    case Qt::Key_Comma: case Qt::Key_Less: return 0xBC;
    case Qt::Key_Minus: case Qt::Key_Underscore: return 0xBD;
    case Qt::Key_Period: case Qt::Key_Greater: return 0xBE;
    case Qt::Key_Slash: case Qt::Key_Question: return 0xBF;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 0xC0;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 0xDB;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 0xDC;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 0xDD;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 0xDE;
    case Qt::Key_Exclam: return '1';
    case Qt::Key_At: return '2';
    case Qt::Key_NumberSign: return '3';
    case Qt::Key_Dollar: return '4';
    case Qt::Key_Percent: return '5';
    case Qt::Key_AsciiCircum: return '6';
    case Qt::Key_Ampersand: return '7';
    case Qt::Key_Asterisk: return '8';
    case Qt::Key_ParenLeft: return '9';
    case Qt::Key_ParenRight: return '0';
    default: return 0;
    }
}

// The keypad's own codes, told apart from the main keys by the keypad modifier.
std::uint16_t KeypadKey(int Key)
{
    // Keypad digits are consecutive, so Key_7 gives 0x60 + 7 = 0x67.
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return static_cast<std::uint16_t>(0x60 + (Key - Qt::Key_0));
    switch (Key) {
    case Qt::Key_Asterisk: return 0x6A;
    case Qt::Key_Plus: return 0x6B;
    case Qt::Key_Minus: return 0x6D;
    case Qt::Key_Period: return 0x6E;
    case Qt::Key_Slash: return 0x6F;
    default: return 0;
    }
}

// The keys with a code of their own, beyond letters, digits and function keys; the
// first of two keys with one code is the one the code stands for.
constexpr std::pair<int, std::uint16_t> NamedKeys[] = {
    {Qt::Key_Backspace, VK_BACK},
    {Qt::Key_Tab, VK_TAB},
    {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Return, VK_RETURN},
    {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT},
    {Qt::Key_Control, VK_CONTROL},
    {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, 0x20},
    {Qt::Key_PageUp, VK_PRIOR},
    {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END},
    {Qt::Key_Home, VK_HOME},
    {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP},
    {Qt::Key_Right, VK_RIGHT},
    {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Insert, VK_INSERT},
    {Qt::Key_Delete, VK_DELETE},
    {Qt::Key_Pause, VK_PAUSE},
    {Qt::Key_Menu, VK_APPS},
};

} // namespace

std::uint16_t VirtualKey(int Key, Qt::KeyboardModifiers Modifiers)
{
    // Only with KeypadModifier does a keypad '*' get its keypad code. Without the modifier,
    // Key_Asterisk reaches PunctuationKey and gives '8'. Keypad keys that KeypadKey does not know
    // fall through to the later steps.
    if (Modifiers & Qt::KeypadModifier)
        if (const std::uint16_t keypad = KeypadKey(Key))
            return keypad;
    if (const std::uint16_t punctuation = PunctuationKey(Key))
        return punctuation;
    if (Key >= Qt::Key_A && Key <= Qt::Key_Z)
        return static_cast<std::uint16_t>('A' + (Key - Qt::Key_A));
    // Qt's Key_0 to Key_9 equal the characters '0' to '9', so the key value is its own code.
    if (Key >= Qt::Key_0 && Key <= Qt::Key_9)
        return static_cast<std::uint16_t>(Key);
    // Function keys are consecutive: Key_F5 gives VK_F1 + 4.
    if (Key >= Qt::Key_F1 && Key <= Qt::Key_F24)
        return static_cast<std::uint16_t>(VK_F1 + (Key - Qt::Key_F1));
    // The table is searched linearly, and several Qt keys may share a code; Key_Backtab, for
    // example, gives VK_TAB.
    for (const auto& [key, code] : NamedKeys)
        if (key == Key)
            return code;
    return 0;
}

int QtKeyOf(std::uint16_t VirtualKey)
{
    if (VirtualKey >= 'A' && VirtualKey <= 'Z')
        return Qt::Key_A + (VirtualKey - 'A');
    if (VirtualKey >= '0' && VirtualKey <= '9')
        return Qt::Key_0 + (VirtualKey - '0');
    // Function keys run up to F24, which is VK_F1 + 23.
    if (VirtualKey >= VK_F1 && VirtualKey < VK_F1 + 24)
        return Qt::Key_F1 + (VirtualKey - VK_F1);
    // The first entry with the code wins, so VK_TAB gives Key_Tab and VK_RETURN gives Key_Return.
    for (const auto& [key, code] : NamedKeys)
        if (code == VirtualKey)
            return key;
    return Qt::Key_unknown;
}
