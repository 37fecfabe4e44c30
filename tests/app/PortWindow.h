#pragma once

// The main window started as the program starts it: settings in a configuration
// directory of the test's own, a command line, COM names in a links directory of its
// own. Message boxes are answered by the test, the dialog by User.
#include "app/CommandLine.h"
#include "app/SettingsFile.h"
#include "app/Unit1.h"
#include "platform/gui/Application.h"

#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

class PortWindow : public testing::Test {
protected:
    PortWindow()
    {
        Application->MessageBoxHook = [this](const std::string& Text, const std::string&, unsigned) {
            Boxes.push_back(Text);
            return IDOK;
        };
        Application->ModalFormHook = [this](TForm& Shown) -> TModalResult {
            auto* form = dynamic_cast<TVaConfigForm*>(&Shown);
            return form && User ? User(*form) : mrCancel;
        };
    }
    ~PortWindow() override
    {
        Form.reset();
        Application->MessageBoxHook = nullptr;
        Application->ModalFormHook = nullptr;
    }

    // Starts the window as the program does, with its settings file and Line; the
    // work queued for the window's first turn of the event loop has run on return.
    void Start(const CommandLine& Line = {})
    {
        Form.reset();
        Form = std::make_unique<TForm1>(nullptr);
        Form->UseSettings(std::make_unique<SettingsFile>(SettingsFile::DefaultPath(), Errors));
        Form->StartWith(Line);
        Form->Show();
        QCoreApplication::processEvents();
    }

    std::filesystem::path SettingsPath() const { return Config.Path() / "talmorin-terminal" / "talmorin-terminal.ini"; }
    void PressComSelect() const { QTest::mouseClick(Form->Button1->Widget(), Qt::LeftButton); }

    ScopedDeviceDirectory Devices;
    // XDG_CONFIG_HOME, where the settings file is.
    TemporaryDirectory Config;
    ScopedEnvironment ConfigHome{"XDG_CONFIG_HOME", Config.Path()};
    std::ostringstream Errors;
    std::vector<std::string> Boxes;
    std::function<TModalResult(TVaConfigForm&)> User;
    std::unique_ptr<TForm1> Form;
};

} // namespace testing_support
