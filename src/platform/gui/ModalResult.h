#pragma once

// What ended a modal form: the modal result of the button pressed, or Cancel for
// Escape and the close box.
using TModalResult = int;

inline constexpr TModalResult mrNone = 0;
inline constexpr TModalResult mrOk = 1;
inline constexpr TModalResult mrCancel = 2;
