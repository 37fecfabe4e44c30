#pragma once

#include <QImage>

// The maker's logo: 134 x 40 pixels, 24-bit.
QImage MakeLogo();
// The window icon: 32 x 32 pixels, 16 colours.
QImage MakeWindowIcon();
// The application icon.
QImage MakeApplicationIcon();
