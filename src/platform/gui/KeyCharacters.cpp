#include "KeyCharacters.h"

#include <algorithm>

namespace {

constexpr char16_t TAB = 0x09;
constexpr char16_t LF = 0x0A;
constexpr char16_t ESC = 0x1B;
constexpr char16_t DEL = 0x7F;

bool IsControlCharacter(char16_t Ch)
{
    return Ch < 0x20 || Ch == DEL;
}

// Text as characters: one beyond 16 bits is one key press, of the replacement
// character; NUL is none, as a key character of 0 means no key.
std::u16string Characters(const QString& Text)
{
    std::u16string characters;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        char16_t ch = Text[i].unicode();
        if (ch == 0)
            continue;
        if (Text[i].isHighSurrogate() && i + 1 < Text.size() && Text[i + 1].isLowSurrogate()) {
            ch = u'\uFFFD';
            ++i;
        }
        characters.push_back(ch);
    }
    return characters;
}

std::u16string WithoutControlCharacters(std::u16string Characters)
{
    std::erase_if(Characters, IsControlCharacter);
    return Characters;
}

// Ctrl with a key: the control code of a letter or of [ \ ] ^ _, LF for Enter, DEL for
// Backspace, and what Space, Tab and Escape type alone; nothing for any other key. The
// code comes from the key, never from the text: not every platform puts it there, and
// X11 puts control codes there for keys that have none (Ctrl+3 ESC, Ctrl+8 DEL).
std::u16string ControlCharacters(int Key)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return std::u16string(1, LF);
    case Qt::Key_Backspace: return std::u16string(1, DEL);
    case Qt::Key_Space: return u" ";
    case Qt::Key_Tab: return std::u16string(1, TAB);
    case Qt::Key_Escape: return std::u16string(1, ESC);
    default: break;
    }
    // Ctrl+@ would be NUL, which is no key at all.
    if (Key > Qt::Key_At && Key <= Qt::Key_Underscore)
        return std::u16string(1, static_cast<char16_t>(Key & 0x1F));
    return {};
}

} // namespace

std::u16string KeyCharacters(int Key, Qt::KeyboardModifiers Modifiers, const QString& Text)
{
    // Super (Meta) with a key is the desktop's, as Alt with a key is a menu's.
    if (Key == Qt::Key_Delete || Modifiers.testFlag(Qt::MetaModifier))
        return {};
    const bool ctrl = Modifiers.testFlag(Qt::ControlModifier);
    if (Modifiers.testFlag(Qt::AltModifier))
        // Alt alone makes a menu key, not a character; Ctrl+Alt is AltGr where the
        // layout puts a character there, and nothing where it does not.
        return ctrl ? WithoutControlCharacters(Characters(Text)) : std::u16string();
    if (ctrl)
        return ControlCharacters(Key);
    return Characters(Text);
}
