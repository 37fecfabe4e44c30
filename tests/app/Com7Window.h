#pragma once

// The program's window with COM7 linked to a pseudo-terminal whose far side the test
// holds; the application's message boxes are recorded and answered OK.
#include "app/Unit1.h"
#include "platform/gui/Application.h"

#include "PaneUser.h"
#include "PseudoTerminal.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace testing_support {

class Com7Window : public testing::Test {
protected:
    Com7Window()
    {
        Application->MessageBoxHook = [this](const std::string& Text, const std::string&, unsigned) {
            Boxes.push_back(Text);
            return IDOK;
        };
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(Form->Widget()));
        Devices.Link("COM7", Far.SlavePath());
    }
    ~Com7Window() override
    {
        Form.reset();
        Application->MessageBoxHook = nullptr;
    }

    TVaTerminal& Terminal() const { return *Form->VaTerminal1; }

    void Open()
    {
        Form->VaComm1->Open();
        ASSERT_TRUE(Form->VaComm1->Active());
    }

    void Focus() { ClickIntoPane(Form->Widget(), Terminal()); }

    // The far side writes Data from a thread of its own while this thread hands the
    // blocks to the pane, as the program's loop does; returns once Done holds.
    bool Send(const std::string& Data, const std::function<bool()>& Done)
    {
        std::thread farSide([&] { Far.Send(Data); });
        const bool done = WaitWithEvents(Done);
        farSide.join();
        return done;
    }

    ScopedDeviceDirectory Devices;
    PseudoTerminal Far;
    std::vector<std::string> Boxes;
    std::unique_ptr<TForm1> Form;
};

} // namespace testing_support
