#pragma once

#include <QImage>

// The maker's logo: 134 x 40 pixels, 24-bit.
QImage MakeLogo();
// The window icon: 32 x 32 pixels, 16 colours.
QImage MakeWindowIcon();
// The application icon, Size x Size pixels: one drawing for the program's own 64 px
// icon and the sizes the desktop's icon theme wants.
QImage MakeApplicationIcon(int Size = 64);
