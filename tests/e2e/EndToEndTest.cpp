// The program as a user runs it: the NMEA talker (or a far side the test holds) on
// COM7, "COM Select" and OK in the dialog, capture on; afterwards the screen and its
// history are what the TTY rules give for the blocks that arrived, and the capture
// file holds every byte.
#include "TtyModel.h"
#include "app/Unit1.h"
#include "platform/gui/Application.h"

#include "GuiUser.h"
#include "PseudoTerminal.h"
#include "TalkerProcess.h"
#include "TemporaryDirectory.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace testing_support;

namespace {

constexpr int Deadline = 120000;

std::string ReadFile(const fs::path& File)
{
    std::ifstream in(File, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class EndToEnd : public testing::Test {
protected:
    EndToEnd()
    {
        Application->MessageBoxHook = [this](const std::string& Text, const std::string&, unsigned) {
            Boxes.push_back(Text);
            return IDOK;
        };
        Application->ModalFormHook = [](TForm& Shown) -> TModalResult {
            auto* dialog = dynamic_cast<TVaConfigForm*>(&Shown);
            if (!dialog)
                return mrCancel;
            UserClicks(dialog->Button1);
            return mrNone;
        };
        Form = std::make_unique<TForm1>(nullptr);
        Form->Show();
        TVaTerminal* terminal = Form->VaTerminal1;
        terminal->SetCaptureFile(Capture.string());
        terminal->SetCapture(true);
        // The blocks as the terminal received them, ahead of what the window does.
        auto window = terminal->OnDataReceived;
        terminal->OnDataReceived = [this, window](TObject* Sender, PVaData Data, int Count) {
            Blocks.emplace_back(Data, static_cast<std::size_t>(Count));
            Received += static_cast<std::size_t>(Count);
            if (window)
                window(Sender, Data, Count);
        };
    }

    ~EndToEnd() override
    {
        Form.reset();
        Application->MessageBoxHook = nullptr;
        Application->ModalFormHook = nullptr;
    }

    void ComSelectAndOk()
    {
        UserClicks(Form->Button1);
        ASSERT_TRUE(Form->VaComm1->Active()) << (Boxes.empty() ? "" : Boxes.front());
        ASSERT_EQ(Form->VaComm1->GetDevicePath(), "COM7");
    }

    bool WaitForBytes(std::size_t Count)
    {
        return QTest::qWaitFor([&] { return Received >= Count; }, Deadline);
    }

    // The screen, its history and the caret against the rules; the capture file
    // against what was sent.
    void ExpectShownAndCaptured(const std::string& Sent)
    {
        TVaTerminal& terminal = *Form->VaTerminal1;
        const int lines = terminal.Rows() + terminal.ScrollBackRows();
        TtyModel model(terminal.Columns(), lines);
        std::string joined;
        for (const std::string& block : Blocks) {
            model.Block(block);
            joined += block;
        }
        ASSERT_EQ(joined, Sent) << "the blocks are the bytes sent, in order";
        int wrong = 0;
        for (int y = 0; y < lines && wrong < 5; ++y) {
            std::string shown;
            for (const TVaTerminalChar& cell : terminal.Buffer().GetLine(y))
                shown.push_back(cell.Ch);
            if (shown != model.Line(y)) {
                ADD_FAILURE() << "line " << y << "\n shown:    " << shown << "\n expected: " << model.Line(y);
                ++wrong;
            }
        }
        EXPECT_EQ(terminal.CaretX(), model.CaretX());
        EXPECT_EQ(terminal.CaretY(), 0);
        Form->VaComm1->Close();
        terminal.SetCapture(false);
        EXPECT_TRUE(ReadFile(Capture) == Sent) << "capture file of " << fs::file_size(Capture) << " bytes";
        EXPECT_TRUE(Boxes.empty()) << Boxes.front();
    }

    TemporaryDirectory Directory;
    const fs::path Capture = Directory.Path() / "capture.nmea";
    ScopedDeviceDirectory Devices;
    std::vector<std::string> Boxes;
    std::vector<std::string> Blocks;
    std::size_t Received = 0;
    std::unique_ptr<TForm1> Form;
};

class Recording : public EndToEnd, public testing::WithParamInterface<std::string> {};

std::vector<std::string> Recordings()
{
    return RecordingNames(NMEA_TESTDATA_DIR);
}

TEST_P(Recording, ReplayedByTheTalkerShowsAsTheRulesSayAndIsCaptured)
{
    const fs::path recording = fs::path(NMEA_TESTDATA_DIR) / GetParam();
    const std::string sent = ReplayedBytes(GetParam());
    TalkerProcess talker({"--replay", recording.string(), "--once", "--flood", "--com", "7"});
    ASSERT_TRUE(talker.WaitForDevice()) << talker.Errors();
    ComSelectAndOk();
    ASSERT_TRUE(WaitForBytes(sent.size())) << Received << " of " << sent.size();
    ExpectShownAndCaptured(sent);
}

INSTANTIATE_TEST_SUITE_P(Nmea, Recording, testing::ValuesIn(Recordings()), [](const auto& Info) {
    std::string name = fs::path(Info.param).stem().string();
    std::replace_if(name.begin(), name.end(), [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
    return name;
});

// A far side the test holds: each piece is written only when the terminal has taken
// the one before, so the blocks end exactly where the pieces do.
class FarSide : public EndToEnd {
protected:
    FarSide()
    {
        Devices.Link("COM7", Far.SlavePath());
        ComSelectAndOk();
    }

    void SendInPieces(const std::string& Data, const std::vector<std::size_t>& Cuts)
    {
        std::size_t from = 0;
        for (std::size_t cut : Cuts) {
            Far.Send(Data.substr(from, cut - from));
            ASSERT_TRUE(WaitForBytes(cut)) << Received << " of " << cut;
            from = cut;
        }
    }

    PseudoTerminal Far;
};

TEST_F(FarSide, BlocksCutAnywhereSplitCrLfPairsAndStillShowAsTheRulesSay)
{
    std::string sent;
    for (const std::string& name : Recordings())
        sent += ReplayedBytes(name);
    sent += "tab\there\b\bback\n\rLF CR\r\r\n\nend";
    std::mt19937 random(20261216);
    std::vector<std::size_t> cuts;
    for (std::size_t at = 0; at < sent.size();) {
        // Every CR ends a piece now and then, so pairs split across blocks.
        const std::size_t cr = sent.find('\r', at);
        std::size_t next = at + 1 + random() % 700;
        if (cr != std::string::npos && cr < next && random() % 3 == 0)
            next = cr + 1;
        at = std::min(next, sent.size());
        cuts.push_back(at);
    }
    SendInPieces(sent, cuts);
    std::size_t split = 0;
    for (std::size_t i = 1; i < Blocks.size(); ++i)
        split += Blocks[i - 1].back() == '\r' && Blocks[i].front() == '\n';
    EXPECT_GT(split, 10u) << "CR LF pairs split across blocks";
    ExpectShownAndCaptured(sent);
}

TEST_F(FarSide, AMegabyteOfEveryByteValueRaisesNothing)
{
    std::mt19937 random(7);
    std::string sent(1u << 20, '\0');
    for (char& byte : sent)
        byte = static_cast<char>(random() & 0xFF);
    for (int value = 0; value < 256; ++value)
        sent[static_cast<std::size_t>(value)] = static_cast<char>(value);
    ExceptionRecorder recorder;
    // The far side writes from a thread of its own: the window must go on taking
    // blocks meanwhile.
    std::thread writer([&] { Far.Send(sent); });
    const bool all = WaitForBytes(sent.size());
    writer.join();
    ASSERT_TRUE(all) << Received << " of " << sent.size();
    EXPECT_TRUE(recorder.Messages().empty()) << recorder.Messages().front();
    ExpectShownAndCaptured(sent);
}

} // namespace
