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

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace testing_support {

// XDG_CONFIG_HOME set to a directory of its own for as long as it lives.
class ScopedConfigHome {
public:
    ScopedConfigHome()
    {
        if (const char* previous = std::getenv("XDG_CONFIG_HOME"))
            FPrevious = previous;
        setenv("XDG_CONFIG_HOME", FDirectory.Path().c_str(), 1);
    }
    ~ScopedConfigHome()
    {
        if (FPrevious)
            setenv("XDG_CONFIG_HOME", FPrevious->c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }
    ScopedConfigHome(const ScopedConfigHome&) = delete;
    ScopedConfigHome& operator=(const ScopedConfigHome&) = delete;

    const std::filesystem::path& Path() const { return FDirectory.Path(); }

private:
    TemporaryDirectory FDirectory;
    std::optional<std::string> FPrevious;
};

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
    ScopedConfigHome Config;
    std::ostringstream Errors;
    std::vector<std::string> Boxes;
    std::function<TModalResult(TVaConfigForm&)> User;
    std::unique_ptr<TForm1> Form;
};

} // namespace testing_support
