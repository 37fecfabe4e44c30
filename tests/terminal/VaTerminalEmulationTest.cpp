/*
 * Checks how a terminal with a TTY emulation turns received byte blocks into cells, and how typed
 * keys become bytes on a port. The first tests drive HandleData directly on an unshown terminal:
 * CR/LF pairs split across blocks, colours, the OnDataReceived and OnReceivedPlaced handlers, and
 * how terminal, port and emulation forget each other when one is deleted. TerminalOnPort then
 * opens a real port on a pseudo terminal whose far side the test reads and writes. Through it the
 * tests cover keys, local echo, OnDataSent, deleting the terminal while data flows, and drawing
 * the euro byte. Every test that attaches a local emulation detaches it again with
 * SetEmulation(nullptr) before its locals go out of scope.
 */
#include "TerminalFixture.h"

#include "PseudoTerminal.h"
#include "TestSupport.h"
#include "platform/core/Exceptions.h"
#include "platform/gui/GlyphAtlas.h"

#include <QPainter>

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace testing_support;
using terminal_testing::LineText;
using terminal_testing::TerminalWindow;

namespace {

// Timeout in milliseconds for every QTest::qWaitFor below: 20000 ms is 20 s.
constexpr int Deadline = 20000;

// One case: Blocks go to HandleData one call each, in order; Lines maps a logical line (0 is the
// caret's line, higher is older) to its expected text; LastChar is what the emulation reports
// last.
struct BlockCase {
    const char* Name;
    std::vector<std::string> Blocks;
    std::map<int, std::string> Lines;
    char LastChar;
};

// Found by gtest through argument-dependent lookup, so a failing case prints its Name instead of
// the bytes of its vectors and map.
void PrintTo(const BlockCase& Case, std::ostream* Out)
{
    *Out << Case.Name;
}

class TtyBlocks : public testing::TestWithParam<BlockCase> {};

TEST_P(TtyBlocks, PairsSplitAcrossBlocksCountAsInOneBlock)
{
    TVaTerminal terminal(nullptr);
    TVaTTYEmulation tty(nullptr);
    terminal.SetEmulation(&tty);
    const BlockCase& c = GetParam();
    for (const std::string& block : c.Blocks)
        terminal.HandleData(block.data(), static_cast<int>(block.size()));
    for (const auto& [line, text] : c.Lines)
        EXPECT_EQ(LineText(terminal, line), text) << "line " << line;
    EXPECT_EQ(tty.LastChar(), c.LastChar);
    // Detaches before the locals are destroyed; tty, declared later, goes first.
    terminal.SetEmulation(nullptr);
}

// The zero-byte case builds its strings with an explicit length of 3, so the NUL stays in the data
// and must come back as a cell of its own.
const BlockCase BlockCases[] = {
    {"CR then LF C", {"AB\r", "\nC"}, {{1, "AB"}, {0, "C"}}, 'C'},
    {"CR then a lone LF", {"A\r", "\n"}, {{1, "A"}, {0, ""}}, '\n'},
    {"LF then CR", {"A\n", "\r"}, {{2, "A"}, {1, ""}, {0, ""}}, '\r'},
    {"CR LF inside one block", {"A\r\nB"}, {{1, "A"}, {0, "B"}}, 'B'},
    {"a zero byte is a cell", {std::string("a\0b", 3)}, {{0, std::string("a\0b", 3)}}, 'b'},
};

// gtest parameter names may hold only letters, digits and '_', so every other character becomes
// '_': "CR then LF C" gives "CR_then_LF_C". The cast to unsigned char keeps isalnum defined for
// bytes above 0x7F.
INSTANTIATE_TEST_SUITE_P(Cases, TtyBlocks, testing::ValuesIn(BlockCases), [](const auto& Info) {
    std::string name;
    for (const char* p = Info.param.Name; *p; ++p)
        name.push_back(std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_');
    return name;
});

// The foreground comes from the terminal's font colour and the background from the terminal's
// colour, so the cell must equal {'x', clYellow, clBlue}.
TEST(TtyEmulation, ReceivedTextTakesTheTerminalsColours)
{
    TVaTerminal terminal(nullptr);
    TVaTTYEmulation tty(nullptr);
    terminal.SetEmulation(&tty);
    terminal.Font().SetColor(clYellow);
    terminal.SetColor(clBlue);
    terminal.HandleData("x", 1);
    EXPECT_EQ(terminal.Buffer().GetLine(0)[0], (TVaTerminalChar{'x', clYellow, clBlue}));
    terminal.SetEmulation(nullptr);
}

TEST(TtyEmulation, ReceivedBlocksReachTheHandlerBeforeTheScreen)
{
    TVaTerminal terminal(nullptr);
    TVaTTYEmulation tty(nullptr);
    std::string seen;
    terminal.OnDataReceived = [&](TObject* Sender, PVaData Data, int Count) {
        EXPECT_EQ(Sender, &terminal);
        EXPECT_EQ(LineText(terminal, 0), "") << "not yet shown";
        seen.assign(Data, static_cast<std::size_t>(Count));
    };
    terminal.SetEmulation(&tty);
    terminal.HandleData("\x80z", 2);
    EXPECT_EQ(seen, "\x80z");
    // 0x80 is stored as that raw byte, not converted to a character of the code page.
    EXPECT_EQ(static_cast<unsigned char>(terminal.Buffer().GetLine(0)[0].Ch), 0x80) << "the byte, not its character";
    terminal.SetEmulation(nullptr);
}

// Where each run of a block's bytes went: the LF that completes the block before's CR,
// the CR LF, the TAB and the wrap at the line's end are no run; text written by other
// means (local echo, a sent line) is not told.
TEST(TtyEmulation, TheRunsOfAReceivedBlockAreToldWithTheirCells)
{
    TVaTerminal terminal(nullptr);
    TVaTTYEmulation tty(nullptr);
    terminal.SetEmulation(&tty);
    terminal.SetColumns(10);
    struct Placed {
        int Index, Count, Column, Line;
        bool operator==(const Placed&) const = default;
    };
    std::vector<Placed> told;
    terminal.OnReceivedPlaced = [&](int Index, int Count, int Column, int Line) {
        told.push_back({Index, Count, Column, Line});
    };
    terminal.HandleData("ab\r", 3);
    // Index is the byte offset within the block given to HandleData; the CR at index 2 is no run.
    EXPECT_EQ(told, (std::vector<Placed>{{0, 2, 0, 0}}));
    told.clear();
    terminal.AddControlBytes("xy", clWhite, clBlack);
    EXPECT_TRUE(told.empty());
    // In this block "cd" starts at index 1 because the leading LF only completes the CR of the
    // block before, and "mn" at index 12 goes to column 0 after the wrap at the line's end.
    terminal.HandleData("\ncd\tefghijklmn", 14);
    EXPECT_EQ(told, (std::vector<Placed>{{1, 2, 2, 0}, {4, 8, 2, 0}, {12, 2, 0, 0}}));
    // Cleared because the lambda captures told by reference, and told is destroyed before the
    // terminal.
    terminal.OnReceivedPlaced = nullptr;
    terminal.SetEmulation(nullptr);
}

// With neither an emulation nor an OnDataReceived handler, HandleData must leave the screen and
// the caret as they were.
TEST(TtyEmulation, WithoutEmulationOrHandlerBlocksHaveNoEffect)
{
    TVaTerminal terminal(nullptr);
    terminal.HandleData("abc\r\n", 5);
    EXPECT_EQ(LineText(terminal, 0), "");
    EXPECT_EQ(terminal.CaretX(), 0);
}

// The bare interface is attached as it is, so the first block reaches an operation it leaves out
// and HandleData throws EAbstractError.
TEST(TtyEmulation, AnEmulationThatLeavesOutAnOperationFails)
{
    TVaTerminal terminal(nullptr);
    IVaTerminalEmulation bare(nullptr);
    terminal.SetEmulation(&bare);
    EXPECT_THROW(terminal.HandleData("a", 1), EAbstractError);
    terminal.SetEmulation(nullptr);
}

// All three are created with the form as owner. Deleting one must clear the other's pointer to it:
// the port from Comm, the emulation from Emulation, and the terminal from the emulation's
// Terminal.
TEST(TtyEmulation, ComponentsForgetEachOtherWhenRemoved)
{
    TForm form(nullptr);
    auto* terminal = new TVaTerminal(&form);
    auto* port = new TVaComm(&form);
    auto* tty = new TVaTTYEmulation(&form);
    terminal->SetComm(port);
    terminal->SetEmulation(tty);
    EXPECT_EQ(tty->Terminal(), terminal);
    delete port;
    EXPECT_EQ(terminal->Comm(), nullptr);
    delete tty;
    EXPECT_EQ(terminal->Emulation(), nullptr);
    auto* second = new TVaTTYEmulation(&form);
    terminal->SetEmulation(second);
    delete terminal;
    EXPECT_EQ(second->Terminal(), nullptr);
}

// The program's arrangement: a shown terminal with a TTY emulation on a port whose far
// side the test holds.
class TerminalOnPort : public TerminalWindow {
protected:
    // Points the port at the pseudo terminal's slave side at 38400 baud and attaches the port and
    // the emulation to the terminal. The port is opened only after both are attached.
    TerminalOnPort()
    {
        Port = new TVaComm(Form.get());
        Port->SetDeviceName(Far.SlavePath());
        Port->SetBaudrate(br38400);
        Tty = new TVaTTYEmulation(Form.get());
        Terminal->SetComm(Port);
        Terminal->SetEmulation(Tty);
        Port->Open();
    }

    // What the far side has received, waiting until Count bytes are there. The main
    // thread keeps serving the port's threads meanwhile, as the program's loop does.
    std::string Received(std::size_t Count)
    {
        return ReceivedUntil([Count](const std::string& Received) { return Received.size() >= Count; });
    }

    // What the far side has received, waiting until it holds Last.
    std::string ReceivedThrough(char Last)
    {
        return ReceivedUntil([Last](const std::string& Received) { return Received.find(Last) != std::string::npos; });
    }

    // Each poll adds what the far side has waiting to received and then tests IsDone. The result
    // of qWaitFor is dropped, so after a timeout the caller gets whatever arrived and its
    // EXPECT_EQ shows what is missing.
    template <typename Done>
    std::string ReceivedUntil(Done IsDone)
    {
        std::string received;
        (void)QTest::qWaitFor(
            [&] {
                Far.ReceiveWaiting(received, received.size() + 1);
                return IsDone(received);
            },
            Deadline);
        return received;
    }

    // The side of the pseudo terminal the test holds: Send writes bytes the port receives, and
    // ReceiveWaiting reads what the port sent.
    PseudoTerminal Far;
    TVaComm* Port = nullptr;
    TVaTTYEmulation* Tty = nullptr;
};

TEST_F(TerminalOnPort, ReceivedBytesBecomeCells)
{
    Far.Send("$GPGGA,1*00\r\n$GPRMC");
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineText(*Terminal, 0) == "$GPRMC"; }, Deadline));
    EXPECT_EQ(LineText(*Terminal, 1), "$GPGGA,1*00");
}

// Six bytes: 'a', 'b', then CR LF for Return, 0x1B for Escape and 0x08 for Backspace.
TEST_F(TerminalOnPort, TypedKeysAreSentEnterAsCrLf)
{
    Focus();
    QTest::keyClicks(Terminal->Widget(), "ab");
    QTest::keyClick(Terminal->Widget(), Qt::Key_Return);
    QTest::keyClick(Terminal->Widget(), Qt::Key_Escape);
    QTest::keyClick(Terminal->Widget(), Qt::Key_Backspace);
    EXPECT_EQ(Received(6), "ab\r\n\x1b\b");
}

// A key press as the desktop delivers it (the X11 text for it), and the bytes the
// port must send: what the key types, nothing for a key that types no character.
struct KeyCase {
    const char* Name;
    Qt::Key Key;
    Qt::KeyboardModifiers Modifiers;
    // The text the key event carries, which may differ from what the key sends: Ctrl+C with text
    // "c" must still send 0x03.
    QString Text;
    std::string Sent;
};

// Pause appears twice because it toggles the pause while view keys are on, so the list ends
// unpaused. Each case with an empty Sent must send nothing at all.
TEST_F(TerminalOnPort, KeysSendWhatTheyTypeAndNothingElse)
{
    // U+20AC: the code page maps it to byte 0x80, as the "AltGr euro" cases expect.
    const QString euro(QChar(u'\u20AC'));
    const QString nul(QChar(u'\0'));
    const KeyCase keys[] = {
        {"letter", Qt::Key_A, Qt::NoModifier, "a", "a"},
        {"Shift+letter", Qt::Key_A, Qt::ShiftModifier, "A", "A"},
        {"Enter", Qt::Key_Return, Qt::NoModifier, "\r", "\r\n"},
        {"Shift+Enter", Qt::Key_Return, Qt::ShiftModifier, "\r", "\r\n"},
        {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier, "\r", "\r\n"},
        {"Backspace", Qt::Key_Backspace, Qt::NoModifier, "\b", "\b"},
        {"Escape", Qt::Key_Escape, Qt::NoModifier, "\x1b", "\x1b"},
        {"Tab", Qt::Key_Tab, Qt::NoModifier, "\t", "\t"},
        {"Ctrl+letter", Qt::Key_C, Qt::ControlModifier, "\x03", "\x03"},
        {"Ctrl+letter, text unchanged", Qt::Key_C, Qt::ControlModifier, "c", "\x03"},
        {"Ctrl+[", Qt::Key_BracketLeft, Qt::ControlModifier, "[", "\x1b"},
        {"Ctrl+Enter", Qt::Key_Return, Qt::ControlModifier, "\r", "\n"},
        {"Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, "\b", "\x7f"},
        {"Ctrl+digit", Qt::Key_1, Qt::ControlModifier, "1", ""},
        // What X11 puts in the text of Ctrl with these keys is a control code of its own.
        {"Ctrl+2 as X11 types it", Qt::Key_2, Qt::ControlModifier, nul, ""},
        {"Ctrl+3 as X11 types it", Qt::Key_3, Qt::ControlModifier, "\x1b", ""},
        {"Ctrl+4 as X11 types it", Qt::Key_4, Qt::ControlModifier, "\x1c", ""},
        {"Ctrl+7 as X11 types it", Qt::Key_7, Qt::ControlModifier, "\x1f", ""},
        {"Ctrl+8 as X11 types it", Qt::Key_8, Qt::ControlModifier, "\x7f", ""},
        {"Ctrl+/ as X11 types it", Qt::Key_Slash, Qt::ControlModifier, "\x1f", ""},
        {"Ctrl+` as X11 types it", Qt::Key_QuoteLeft, Qt::ControlModifier, nul, ""},
        {"Ctrl+@ as X11 types it", Qt::Key_At, Qt::ControlModifier | Qt::ShiftModifier, nul, ""},
        {"Ctrl+\\ as X11 types it", Qt::Key_Backslash, Qt::ControlModifier, "\x1c", "\x1c"},
        {"Ctrl+^ as X11 types it", Qt::Key_AsciiCircum, Qt::ControlModifier | Qt::ShiftModifier, "\x1e", "\x1e"},
        {"Ctrl+_ as X11 types it", Qt::Key_Underscore, Qt::ControlModifier | Qt::ShiftModifier, "\x1f", "\x1f"},
        {"Ctrl+Space as X11 types it", Qt::Key_Space, Qt::ControlModifier, nul, " "},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, "\t", "\t"},
        {"Ctrl+Escape", Qt::Key_Escape, Qt::ControlModifier, "\x1b", "\x1b"},
        {"Super+letter", Qt::Key_A, Qt::MetaModifier, "a", ""},
        {"Ctrl+Super+letter", Qt::Key_A, Qt::ControlModifier | Qt::MetaModifier, "\x01", ""},
        {"Delete", Qt::Key_Delete, Qt::NoModifier, "\x7f", ""},
        {"keypad Delete", Qt::Key_Delete, Qt::KeypadModifier, "\x7f", ""},
        {"F1", Qt::Key_F1, Qt::NoModifier, "", ""},
        {"Alt+letter", Qt::Key_A, Qt::AltModifier, "a", ""},
        {"Alt+Enter", Qt::Key_Return, Qt::AltModifier, "\r", ""},
        {"AltGr character", Qt::Key_At, Qt::GroupSwitchModifier, "@", "@"},
        {"AltGr euro", Qt::Key(0x20AC), Qt::GroupSwitchModifier, euro, "\x80"},
        {"AltGr as Ctrl+Alt", Qt::Key_Q, Qt::ControlModifier | Qt::AltModifier, "@", "@"},
        {"AltGr euro as Ctrl+Alt", Qt::Key_E, Qt::ControlModifier | Qt::AltModifier, euro, "\x80"},
        {"Ctrl+Alt+letter without AltGr", Qt::Key_A, Qt::ControlModifier | Qt::AltModifier, "\x01", ""},
        {"PgUp", Qt::Key_PageUp, Qt::NoModifier, "", ""},
        {"Shift+PgUp", Qt::Key_PageUp, Qt::ShiftModifier, "", ""},
        {"Shift+PgDn", Qt::Key_PageDown, Qt::ShiftModifier, "", ""},
        {"Shift+Home", Qt::Key_Home, Qt::ShiftModifier, "", ""},
        {"Shift+End", Qt::Key_End, Qt::ShiftModifier, "", ""},
        {"Pause", Qt::Key_Pause, Qt::NoModifier, "", ""},
        {"Pause again", Qt::Key_Pause, Qt::NoModifier, "", ""},
        {"Menu", Qt::Key_Menu, Qt::NoModifier, "", ""},
    };
    // With the view's keys and the anchored view of the main window: they send nothing,
    // and the rest sends what it did before.
    Terminal->SetViewKeys(true);
    Terminal->SetAnchorView(true);
    Terminal->SetWantAllKeys(true);
    Focus();
    // SCOPED_TRACE tags any failure inside the loop with the case's Name.
    for (const KeyCase& key : keys) {
        SCOPED_TRACE(key.Name);
        QTest::sendKeyEvent(QTest::Click, Terminal->Widget(), key.Key, key.Text, key.Modifiers);
        // A plain letter after it shows where the key's bytes end.
        QTest::sendKeyEvent(QTest::Click, Terminal->Widget(), Qt::Key_Z, "z", Qt::NoModifier);
        // Reading up to each 'z' takes exactly one case's bytes, so a key that sends nothing
        // leaves just "z", and nothing spills into the next case.
        EXPECT_EQ(ReceivedThrough('z'), key.Sent + "z");
    }
}

// U+20AC becomes its code-page byte 0x80, and U+0416, which the code page lacks, is sent as '?'.
TEST_F(TerminalOnPort, TypedCharactersGoThroughTheCodePage)
{
    Focus();
    char16_t euro = u'\u20AC';
    char16_t zhe = u'\u0416';
    QTest::sendKeyEvent(QTest::Click, Terminal->Widget(), Qt::Key_unknown, QString(QChar(euro)), Qt::NoModifier);
    QTest::sendKeyEvent(QTest::Click, Terminal->Widget(), Qt::Key_unknown, QString(QChar(zhe)), Qt::NoModifier);
    EXPECT_EQ(Received(2), "\x80?");
}

TEST_F(TerminalOnPort, LocalEchoShowsTypedKeysBeforeSendingThem)
{
    Focus();
    Terminal->SetLocalEcho(true);
    Terminal->SetLocalEchoColor(clYellow);
    QTest::keyClicks(Terminal->Widget(), "hi");
    QTest::keyClick(Terminal->Widget(), Qt::Key_Return);
    EXPECT_EQ(Received(4), "hi\r\n");
    EXPECT_EQ(LineText(*Terminal, 1), "hi");
    EXPECT_EQ(Terminal->Buffer().GetLine(1)[0].FCol, clYellow);
    EXPECT_EQ(Terminal->CaretY(), 0);
    EXPECT_EQ(Terminal->CaretX(), 0);
}

// Setting Key to 0 in OnKeyPress drops the character, so 'x' is neither echoed nor sent and only
// 'y' reaches both.
TEST_F(TerminalOnPort, AKeyTakenByAHandlerIsNeitherEchoedNorSent)
{
    Focus();
    Terminal->SetLocalEcho(true);
    Terminal->OnKeyPress = [](TObject*, char16_t& Key) {
        if (Key == u'x')
            Key = 0;
    };
    QTest::keyClicks(Terminal->Widget(), "xy");
    EXPECT_EQ(Received(1), "y");
    EXPECT_EQ(LineText(*Terminal, 0), "y");
}

// OnDataSent hears what reaches the far side, in its order: keys, the program's
// writes, a paste longer than the write queue, and keys typed behind the paste only
// once they go out; a closed port takes nothing.
TEST_F(TerminalOnPort, OnDataSentHearsWhatThePortTakesWhenItTakesIt)
{
    std::string heard;
    Terminal->OnDataSent = [&](std::string_view Bytes) { heard += Bytes; };
    Focus();
    QTest::keyClicks(Terminal->Widget(), "ab");
    QTest::keyClick(Terminal->Widget(), Qt::Key_Return);
    EXPECT_TRUE(Terminal->WriteText("$PMTK220,1000*1F\r\n"));
    EXPECT_EQ(Terminal->WriteBuf("\0\xFF", 2), 2);
    EXPECT_TRUE(Terminal->WriteChar('\\'));
    // Built with an explicit length of 3 so the NUL from WriteBuf stays in the expected bytes.
    const std::string typed = "ab\r\n$PMTK220,1000*1F\r\n" + std::string("\0\xFF\\", 3);
    EXPECT_EQ(heard, typed);

    std::string paste;
    // Appends "0,1,2,..." until the paste holds at least 10000 bytes.
    for (int i = 0; paste.size() < 10000; ++i)
        paste += std::to_string(i) + ",";
    Terminal->PasteText(QString::fromStdString(paste));
    QTest::keyClicks(Terminal->Widget(), "end");
    // Checked before the main loop has served the port, so only the part the write queue took can
    // have been heard.
    EXPECT_LT(heard.size(), typed.size() + paste.size()) << "most of the paste waits for room";
    const std::string expected = typed + paste + "end";
    EXPECT_EQ(Received(expected.size()), expected);
    // OnDataSent fires as the port takes bytes, so the test waits for it separately after the far
    // side has the bytes.
    EXPECT_TRUE(QTest::qWaitFor([&] { return heard.size() >= expected.size(); }, Deadline));
    EXPECT_EQ(heard, expected);

    Port->Close();
    // A closed port takes nothing: WriteText returns false and heard stays as it was.
    EXPECT_FALSE(Terminal->WriteText("closed"));
    EXPECT_EQ(heard, expected);
}

// OnKeyDown sees the virtual-key code, which is 'Q' for a lowercase q; zeroing it means no
// character follows, so only 'r' is sent.
TEST_F(TerminalOnPort, AKeyDownTakenByAHandlerBringsNoCharacter)
{
    Focus();
    Terminal->OnKeyDown = [](TObject*, std::uint16_t& Key, TShiftState) {
        if (Key == 'Q')
            Key = 0;
    };
    QTest::keyClicks(Terminal->Widget(), "qr");
    EXPECT_EQ(Received(1), "r");
}

TEST_F(TerminalOnPort, DestroyingTheTerminalWhileDataFlowsIsSafe)
{
    // The talker is given the far side and one NMEA sentence, which it keeps sending while the
    // test runs.
    auto talker = std::make_unique<FarSideChatter>(Far, "$GPGSV,3,1,11,03,03,111,00,04,15,270,00,06,01,010,00,13,06,292,00*74\r\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return LineText(*Terminal, 1).size() > 10; }, Deadline));
    delete Terminal;
    // Nulled right after deleting the terminal, so no later code uses the deleted pointer.
    Terminal = nullptr;
    QTest::qWait(50); // blocks keep arriving for a terminal that is gone
    EXPECT_TRUE(Port->Active());
    // The talker is stopped before the port closes.
    talker.reset();
    Port->Close();
}

TEST_F(TerminalOnPort, TheEuroSignArrivesAsItsByteAndIsDrawnAsEuro)
{
    Far.Send("\x80");
    ASSERT_TRUE(QTest::qWaitFor([&] { return Terminal->CaretX() == 1; }, Deadline));
    EXPECT_EQ(static_cast<unsigned char>(Terminal->Buffer().GetLine(0)[0].Ch), 0x80);
    EXPECT_EQ(CellDisplayChar(0x80), u'\u20AC');

    // The drawn cell matches the euro sign drawn in the terminal's font, not "¬".
    QImage expected(Terminal->CharWidth(), Terminal->LineHeight(), QImage::Format_RGB32);
    // Draws Ch white on black, on the font's ascent baseline, into an image one cell in size. It
    // returns a copy because the same image is reused for the second glyph.
    auto glyph = [&](char16_t Ch) {
        expected.fill(Qt::black);
        QPainter painter(&expected);
        painter.setFont(Terminal->Font().ToQFont());
        painter.setPen(Qt::white);
        painter.drawText(QPointF(0, QFontMetrics(Terminal->Font().ToQFont()).ascent()), QString(QChar(Ch)));
        return expected.copy();
    };
    const QImage drawn = Terminal->DrawBuffer().Image().copy(
        0, Terminal->TextHeight() - Terminal->LineHeight(), Terminal->CharWidth(), Terminal->LineHeight());
    EXPECT_EQ(drawn, glyph(u'\u20AC'));
    // U+00AC is the "¬" that byte 0x80 must not be drawn as.
    EXPECT_NE(drawn, glyph(u'\u00AC'));
}

} // namespace
