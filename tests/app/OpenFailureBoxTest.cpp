// The "Could not open COM-Port" box after real failures: its detail text says why.
#include "PortWindow.h"

#include "GuiUser.h"
#include "LoopbackSockets.h"
#include "NamedCase.h"
#include "PseudoTerminal.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>

#include <fstream>
#include <regex>

#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

using namespace testing_support;

namespace {

// This thread without the powers that pass over file permissions (root's), for as
// long as it lives: a test can then be refused as a user is.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride()
    {
        if (syscall(SYS_capget, &FHeader, FSaved) != 0)
            return;
        __user_cap_data_struct lowered[2] = {FSaved[0], FSaved[1]};
        lowered[0].effective &= ~((1u << CAP_DAC_OVERRIDE) | (1u << CAP_DAC_READ_SEARCH));
        FLowered = syscall(SYS_capset, &FHeader, lowered) == 0;
    }
    ~WithoutPermissionOverride()
    {
        if (FLowered)
            syscall(SYS_capset, &FHeader, FSaved);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;

    bool Refusable() const { return geteuid() != 0 || FLowered; }

private:
    __user_cap_header_struct FHeader{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct FSaved[2]{};
    bool FLowered = false;
};

// What COM3 stands for, and what keeps it as it is while the test runs.
struct Arranged {
    std::string Device;
    std::shared_ptr<void> Keep;
};

// A pseudo-terminal that another port holds open.
struct HeldDevice {
    HeldDevice()
    {
        Holder.SetDeviceName(Pty.SlavePath());
        Holder.Open();
    }
    PseudoTerminal Pty;
    TVaComm Holder{nullptr};
};

// What COM3 stands for in each case, and what the box's details then say.
struct Failure : NamedCase {
    std::function<Arranged(const std::filesystem::path& Scratch)> Arrange;
    const char* Reason;
    const char* Hint; // a part of the second line; none when there is no second line
};

class FailureBox : public PortWindow, public testing::WithParamInterface<Failure> {
protected:
    struct ShownBox {
        std::string Caption, Text, Detail;
        int Buttons = 0;
    };

    // Presses "COM Select", chooses COM3 and OK, and reads the box that comes.
    ShownBox OpenCom3()
    {
        Application->MessageBoxHook = nullptr;
        User = [](TVaConfigForm& Dialog) {
            UserChooses(Dialog.COMPORTS, "COM3");
            UserClicks(Dialog.Button1);
            return mrNone;
        };
        ShownBox shown;
        // Looks until the box is up: timers also run while a network name connects.
        QTimer looking;
        QObject::connect(&looking, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box)
                return;
            looking.stop();
            shown = {box->windowTitle().toStdString(), box->text().toStdString(), box->detailedText().toStdString(),
                     static_cast<int>(box->buttons().size())};
            box->button(QMessageBox::Ok)->click();
        });
        looking.start(10);
        PressComSelect();
        return shown;
    }

    TemporaryDirectory Scratch;
};

TEST_P(FailureBox, TheDetailsSayWhyAndStandardErrorKeepsItsLines)
{
    const Arranged arranged = GetParam().Arrange(Scratch.Path());
    const std::string& device = arranged.Device;
    Devices.Link("COM3", device);
    Start();
    WithoutPermissionOverride user;
    if (!user.Refusable())
        GTEST_SKIP() << "root, and its power over file permissions cannot be put aside here";
    testing::internal::CaptureStderr();
    const ShownBox box = OpenCom3();
    const std::string errors = testing::internal::GetCapturedStderr();

    EXPECT_EQ(box.Caption, "Error");
    EXPECT_EQ(box.Text, "Could not open COM-Port");
    const std::string failure = "could not open COM3 (" + device + "): " + GetParam().Reason;
    const std::string& detail = box.Detail;
    EXPECT_EQ(detail.substr(0, detail.find('\n')), failure);
    if (GetParam().Hint) {
        EXPECT_NE(detail.find('\n'), std::string::npos) << detail;
        EXPECT_NE(detail.substr(detail.find('\n') + 1).find(GetParam().Hint), std::string::npos) << detail;
    } else {
        EXPECT_EQ(detail, failure);
    }
    // The platform plugin may have its say too.
    const std::regex ourLine("talmorin-terminal: .*\n");
    std::string ours;
    for (std::sregex_iterator line(errors.begin(), errors.end(), ourLine), end; line != end; ++line)
        ours += line->str();
    EXPECT_EQ(ours, "talmorin-terminal: " + std::regex_replace(detail, std::regex("\n"), "\ntalmorin-terminal: ") + "\n");
    EXPECT_EQ(box.Buttons, 2) << "OK and the details' own";
    EXPECT_FALSE(Form->VaComm1->Active());
}

INSTANTIATE_TEST_SUITE_P(
    Failures, FailureBox,
    testing::Values(
        Failure{{"NotFound"}, [](const std::filesystem::path&) { return Arranged{"/dev/pts/nowhere", nullptr}; },
                "Specified device not found (COM3).", nullptr},
        Failure{{"Busy"},
                [](const std::filesystem::path&) {
                    auto held = std::make_shared<HeldDevice>();
                    return Arranged{held->Pty.SlavePath(), held};
                },
                "Can't open specified device COM3 (Error 16, Device or resource busy)", nullptr},
        Failure{{"PermissionDenied"},
                [](const std::filesystem::path& Scratch) {
                    const std::filesystem::path device = Scratch / "ttyLocked";
                    std::ofstream(device).put('\n');
                    std::filesystem::permissions(device, std::filesystem::perms::none);
                    return Arranged{device.string(), nullptr};
                },
                "Can't open specified device COM3 (Error 13, Permission denied)", "permissions must change"},
        Failure{{"ConnectionRefused"},
                [](const std::filesystem::path&) {
                    auto refusing = std::make_shared<RefusingTcpPort>();
                    return Arranged{"tcp://127.0.0.1:" + std::to_string(refusing->Port()), refusing};
                },
                "Can't open specified device COM3 (Error 111, Connection refused)", nullptr}),
    CaseName());

} // namespace
