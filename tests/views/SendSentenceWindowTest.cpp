// "Send NMEA": what the user types goes out framed, in one piece, only on Enter; a
// wrong typed checksum is asked about first; earlier lines come back with Up and Down.
#include "views/SendSentenceWindow.h"

#include "GuiUser.h"
#include "QtPrinters.h"
#include "TemporaryDirectory.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <stdexcept>

using namespace views;
using testing_support::TemporaryDirectory;
using testing_support::UserAnswersNextBox;

namespace {

class SendWindow : public testing::Test {
protected:
    // The window's OnSend throws the Failure text when it is set, records the bytes only while
    // PortOpen is true, and returns PortOpen as whether the line went.
    SendWindow()
    {
        Window.OnSend = [this](const std::string& Bytes) {
            if (Failure)
                throw std::runtime_error(Failure);
            if (PortOpen)
                Sent.push_back(Bytes);
            return PortOpen;
        };
        Window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&Window));
    }

    QLineEdit& Field() const { return *Window.Field(); }
    void Type(const QString& Text) { QTest::keyClicks(&Field(), Text); }
    void Press(Qt::Key Key) { QTest::keyClick(&Field(), Key); }
    void TypeAndSend(const QString& Text)
    {
        Type(Text);
        Press(Qt::Key_Return);
    }


    // Members are built in declaration order, so Home exists before History uses its path and
    // History before Window takes it.
    TemporaryDirectory Home;
    SendHistory History{QString::fromStdString((Home.Path() / "nmea.ini").string())};
    SendSentenceWindow Window{History};
    std::vector<std::string> Sent;
    bool PortOpen = true;
    const char* Failure = nullptr;
    // Receives the text of each message box answered through UserAnswersNextBox.
    std::vector<std::string> Questions;
};

TEST_F(SendWindow, AddsWhatTheLineLacksAndSendsItAsOneWriteOnEnter)
{
    // Each typed form must give one framed line. A missing $ is added and surrounding spaces
    // trimmed. When no checksum is typed, 1F is computed; a typed lowercase checksum is kept as
    // typed.
    const std::vector<std::pair<QString, std::string>> cases = {
        {"PMTK220,1000", "$PMTK220,1000*1F\r\n"},
        {"$PMTK220,1000", "$PMTK220,1000*1F\r\n"},
        {"  PMTK220,1000  ", "$PMTK220,1000*1F\r\n"},
        {"$PMTK220,1000*1F", "$PMTK220,1000*1F\r\n"},
        {"PMTK220,1000*1f", "$PMTK220,1000*1f\r\n"},
    };
    EXPECT_EQ(Window.windowTitle(), "Send NMEA");
    for (const auto& [typed, sent] : cases) {
        SCOPED_TRACE(typed.toStdString());
        Sent.clear();
        Type(typed);
        EXPECT_TRUE(Sent.empty()) << "nothing goes before Enter";
        // The status shows the sentence without its CR LF, hence the last two characters are cut.
        EXPECT_EQ(Window.Status(), "Enter sends " + QString::fromStdString(sent.substr(0, sent.size() - 2)));
        Press(Qt::Key_Return);
        EXPECT_EQ(Sent, std::vector<std::string>{sent});
        EXPECT_EQ(Field().text(), "");
        EXPECT_EQ(Window.Status(), "Sent " + QString::fromStdString(sent.substr(0, sent.size() - 2)));
    }
    EXPECT_TRUE(Questions.empty());
}

TEST_F(SendWindow, SendsATypoMendedWithBackspaceWithoutTheBackspace)
{
    // Backspace removes the X, so only the mended text is sent.
    Type("PMTK220,10X");
    Press(Qt::Key_Backspace);
    TypeAndSend("00");
    EXPECT_EQ(Sent, std::vector<std::string>{"$PMTK220,1000*1F\r\n"});
}

TEST_F(SendWindow, SendsNothingForAnEmptyLine)
{
    // Spaces trim to nothing, so nothing is sent and nothing is stored.
    TypeAndSend("   ");
    EXPECT_TRUE(Sent.empty());
    EXPECT_TRUE(History.Lines().isEmpty());
}

TEST_F(SendWindow, AsksBeforeSendingAWrongTypedChecksumAsTyped)
{
    Type("$PMTK220,1000*00");
    EXPECT_EQ(Window.Status(), "Checksum *00 typed, computed *1F");

    // Cancel leaves the line in the field; a second Enter asks again, and Send then sends the
    // wrong checksum unchanged and stores the line. One question per Enter makes two.
    UserAnswersNextBox("Cancel", &Questions);
    Press(Qt::Key_Return);
    EXPECT_TRUE(Sent.empty());
    EXPECT_EQ(Field().text(), "$PMTK220,1000*00") << "kept for mending";

    UserAnswersNextBox("Send", &Questions);
    Press(Qt::Key_Return);
    EXPECT_EQ(Sent, std::vector<std::string>{"$PMTK220,1000*00\r\n"});
    ASSERT_EQ(Questions.size(), 2);
    EXPECT_EQ(Questions[0], "The line ends with the checksum *00, but its text needs *1F.\n\nSend it as typed?");
    EXPECT_EQ(History.Lines(), QStringList{"$PMTK220,1000*00"});
}

TEST_F(SendWindow, UpAndDownRecallEarlierLinesAndTheLineBeingTyped)
{
    for (const char* line : {"PMTK101", "PMTK220,1000", "PMTK314,0,1,0,1"})
        TypeAndSend(QString::fromLatin1(line));
    Type("PMTK2");
    // Up walks from newest to oldest and stays at the oldest. Down walks back and returns to the
    // unfinished "PMTK2", staying there.
    const std::vector<std::pair<Qt::Key, QString>> steps = {
        {Qt::Key_Up, "PMTK314,0,1,0,1"}, {Qt::Key_Up, "PMTK220,1000"}, {Qt::Key_Up, "PMTK101"},
        {Qt::Key_Up, "PMTK101"},         {Qt::Key_Down, "PMTK220,1000"}, {Qt::Key_Down, "PMTK314,0,1,0,1"},
        {Qt::Key_Down, "PMTK2"},         {Qt::Key_Down, "PMTK2"},
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        Press(steps[i].first);
        EXPECT_EQ(Field().text(), steps[i].second);
    }
    // Two Ups from the typed line reach PMTK220,1000. Sending it moves it to the newest end of the
    // history, and the next Up starts again from it.
    Press(Qt::Key_Up);
    Press(Qt::Key_Up);
    Press(Qt::Key_Return);
    EXPECT_EQ(Sent.back(), "$PMTK220,1000*1F\r\n");
    EXPECT_EQ(History.Lines(), (QStringList{"PMTK101", "PMTK314,0,1,0,1", "PMTK220,1000"}));
    Press(Qt::Key_Up);
    EXPECT_EQ(Field().text(), "PMTK220,1000") << "recalling starts again from the newest";
}

TEST_F(SendWindow, SaysWhyALineDidNotGoAndKeepsIt)
{
    // With the port closed OnSend returns false; with Failure set it throws and the status shows
    // the exception's text. Either way the line stays in the field and nothing enters the history.
    PortOpen = false;
    TypeAndSend("PMTK220,1000");
    EXPECT_EQ(Window.Status(), "Not sent: the port is not open.");
    EXPECT_EQ(Field().text(), "PMTK220,1000");

    Failure = "Output buffer full";
    Press(Qt::Key_Return);
    EXPECT_EQ(Window.Status(), "Not sent: Output buffer full");
    EXPECT_EQ(Field().text(), "PMTK220,1000");
    EXPECT_TRUE(History.Lines().isEmpty());
}

TEST_F(SendWindow, EscapeClosesIt)
{
    Type("PMTK");
    // Escape hides the window and drops the typed text without sending it.
    Press(Qt::Key_Escape);
    EXPECT_FALSE(Window.isVisible());
    EXPECT_TRUE(Sent.empty());
}

} // namespace
