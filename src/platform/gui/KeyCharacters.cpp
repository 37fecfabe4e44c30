#include "KeyCharacters.h"

#include <algorithm>

namespace {

constexpr char16_t LF = 0x0A;
constexpr char16_t DEL = 0x7F;

bool IsControlCharacter(char16_t Ch)
{
    return Ch < 0x20 || Ch == DEL;
}

// Text as characters: one beyond 16 bits is one key press, of the replacement character.
std::u16string Characters(const QString& Text)
{
    std::u16string characters;
    for (qsizetype i = 0; i < Text.size(); ++i) {
        char16_t ch = Text[i].unicode();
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

std::u16string OnlyControlCharacters(std::u16string Characters)
{
    std::erase_if(Characters, [](char16_t Ch) { return !IsControlCharacter(Ch); });
    return Characters;
}

// Ctrl with a key: the control code of a letter or of [ \ ] ^ _ (from the key, as not
// every platform puts the code in the text), LF for Enter, DEL for Backspace; otherwise
// only control characters the layout itself typed, such as Tab.
std::u16string ControlCharacters(int Key, const QString& Text)
{
    switch (Key) {
    case Qt::Key_Return:
    case Qt::Key_Enter: return std::u16string(1, LF);
    case Qt::Key_Backspace: return std::u16string(1, DEL);
    case Qt::Key_Space: return u" ";
    default: break;
    }
    if (Key > Qt::Key_At && Key <= Qt::Key_Underscore)
        return std::u16string(1, static_cast<char16_t>(Key & 0x1F));
    return OnlyControlCharacters(Characters(Text));
}

} // namespace

std::u16string KeyCharacters(int Key, Qt::KeyboardModifiers Modifiers, const QString& Text)
{
    if (Key == Qt::Key_Delete)
        return {};
    const bool ctrl = Modifiers.testFlag(Qt::ControlModifier);
    if (Modifiers.testFlag(Qt::AltModifier))
        // Alt alone makes a menu key, not a character; Ctrl+Alt is AltGr where the
        // layout puts a character there, and nothing where it does not.
        return ctrl ? WithoutControlCharacters(Characters(Text)) : std::u16string();
    if (ctrl)
        return ControlCharacters(Key, Text);
    return Characters(Text);
}
