#pragma once

#include "Graphics.h"

#include <functional>
#include <string>
#include <vector>

// Set in tmPitchAndFamily for a font of variable pitch (the bit's name says the
// opposite, as it always has).
inline constexpr unsigned TMPF_FIXED_PITCH = 0x01;

// What a font measures on the screen, in pixels.
struct TTextMetric {
    int tmHeight = 0;
    int tmAscent = 0;
    int tmDescent = 0;
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    unsigned tmPitchAndFamily = 0;
};

// Measures the face that Font resolves to.
TTextMetric GetTextMetrics(const TFont& Font);

// The screen: the installed font faces, sorted by name without regard to case.
class TScreen {
public:
    std::vector<std::string> Fonts() const;
    // Takes the place of the installed faces while set (tests).
    std::function<std::vector<std::string>()> FontsOverride;
};

extern TScreen Screen;
