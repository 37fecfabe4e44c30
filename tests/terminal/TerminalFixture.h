#pragma once

#include "platform/gui/Application.h"
#include "platform/gui/Forms.h"
#include "terminal/VaTerminal.h"
#include "terminal/VaTerminalEmulation.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace terminal_testing {

// The text of logical line Y, trailing blanks removed.
inline std::string LineText(TVaTerminal& Terminal, int Y)
{
    std::string text;
    for (const TVaTerminalChar& cell : Terminal.Buffer().GetLine(Y))
        text.push_back(cell.Ch);
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

// A shown window holding one terminal of 80 x 25 cells, painted once, with every text
// output the canvas receives recorded.
class TerminalWindow : public testing::Test {
protected:
    TerminalWindow()
    {
        Form = std::make_unique<TForm>(nullptr);
        Form->SetClientSize(800, 600);
        Terminal = new TVaTerminal(Form.get());
        Terminal->SetParent(Form.get());
        Terminal->DrawBuffer().Canvas().OnTextRun = [this](const TTextRun& Run) { Runs.push_back(Run); };
        Form->Show();
        Settle();
    }

    ~TerminalWindow() override { Form.reset(); }

    // Lets the window take every paint and frame it has asked for.
    void Settle()
    {
        for (int i = 0; i < 100 && (Terminal->PaintPending() || i < 2); ++i) {
            QApplication::processEvents();
            if (Terminal->PaintPending())
                QTest::qWait(5);
        }
        QApplication::processEvents();
        Runs.clear();
    }

    // Makes the terminal's window active and gives the terminal the focus.
    void Focus()
    {
        Form->Widget()->activateWindow();
        QApplication::setActiveWindow(Form->Widget());
        ASSERT_TRUE(QTest::qWaitForWindowActive(Form->Widget()));
        Terminal->SetFocus();
        ASSERT_TRUE(QTest::qWaitFor([this] { return Terminal->Focused(); }));
    }

    std::unique_ptr<TForm> Form;
    TVaTerminal* Terminal = nullptr;
    std::vector<TTextRun> Runs;
};

} // namespace terminal_testing
