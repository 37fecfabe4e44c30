#pragma once

#include <QString>

#include <string>

// The characters a key press brings to a control's KeyPress, as the components'
// keyboard gives them: a key without a character of its own brings none (Delete,
// Alt or Super with a key, Ctrl with a digit), Ctrl makes the control codes from the
// key alone (Ctrl+letter and Ctrl+[ \ ] ^ _, Ctrl+Enter LF, Ctrl+Backspace DEL), and
// what the layout types stays as typed, AltGr characters included, whether AltGr
// arrives as its own modifier or as Ctrl+Alt.
std::u16string KeyCharacters(int Key, Qt::KeyboardModifiers Modifiers, const QString& Text);
