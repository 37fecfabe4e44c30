// Font heights and sizes at the ends of the int range, as a stored form or a caller
// may give them.
#include "platform/gui/Graphics.h"

#include <QFont>

#include <gtest/gtest.h>

#include <climits>

namespace {

// One case: its name, one setter call with an extreme or ordinary value, and the Height the font
// must then report.
struct HeightCase {
    const char* Name;
    void (*Set)(TFont& Font);
    int Height;
};

// Lets gtest print a case by its name instead of by its bytes.
std::ostream& operator<<(std::ostream& out, const HeightCase& c)
{
    return out << c.Name;
}

class FontHeight : public testing::TestWithParam<HeightCase> {};

TEST_P(FontHeight, IsSaturatedAndDrawsAtAPixelSizeOfTheSameSign)
{
    // Each face gets a fresh TFont, so the clamp is checked for more than one face and no face
    // inherits the other's state.
    for (const char* face : {"Tahoma", "Terminal"}) {
        SCOPED_TRACE(face);
        TFont font;
        font.SetName(face);
        GetParam().Set(font);
        EXPECT_EQ(font.Height(), GetParam().Height);
        // Size and Height keep opposite signs. For example, SetSize(10) reads back Height -13, and
        // -0.75 * -13 = 9.75, which lies within 1 of 10.
        EXPECT_NEAR(font.Size(), -0.75 * font.Height(), 1) << "points at 96 dots per inch";
        const int pixels = font.ToQFont().pixelSize();
        // The Qt font must get a positive pixel size even from a negative Height, and none larger
        // than one above the saturated bound.
        EXPECT_GT(pixels, 0);
        EXPECT_LE(pixels, TFont::MaxHeight + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Font, FontHeight,
    testing::Values(HeightCase{"LowestHeight", [](TFont& f) { f.SetHeight(INT_MIN); }, -TFont::MaxHeight},
                    HeightCase{"LowestHeightButOne", [](TFont& f) { f.SetHeight(INT_MIN + 1); }, -TFont::MaxHeight},
                    HeightCase{"HighestHeight", [](TFont& f) { f.SetHeight(INT_MAX); }, TFont::MaxHeight},
                    HeightCase{"LargestCharacter", [](TFont& f) { f.SetHeight(-TFont::MaxHeight); }, -TFont::MaxHeight},
                    HeightCase{"LargestSize", [](TFont& f) { f.SetSize(INT_MAX); }, -TFont::MaxHeight},
                    HeightCase{"LowestSize", [](TFont& f) { f.SetSize(INT_MIN); }, TFont::MaxHeight},
                    HeightCase{"AnOrdinarySize", [](TFont& f) { f.SetSize(10); }, -13}),
    [](const auto& info) { return info.param.Name; });

} // namespace
