#pragma once

#include <Qt>

#include <cstdint>

// Qt's keys as the components' virtual-key codes (Input.h), and back.

// The virtual-key code of a pressed key; 0 for a key the components have no code for.
std::uint16_t VirtualKey(int Key, Qt::KeyboardModifiers Modifiers);
// The Qt key of a virtual-key code, Qt::Key_unknown for none; a keypad or punctuation
// code gives nothing.
int QtKeyOf(std::uint16_t VirtualKey);
