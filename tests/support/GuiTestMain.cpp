#include "platform/gui/Application.h"

#include <gtest/gtest.h>

#include <cstdlib>

// GUI tests run on Qt's offscreen platform with one application object for all.
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    testing::InitGoogleTest(&argc, argv);
    TApplication application(argc, argv);
    application.Initialize();
    return RUN_ALL_TESTS();
}
