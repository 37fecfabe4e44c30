// The talker's outputs (what it shows, its status lines) on descriptors it shares with
// the shell: never waiting for their reader, never changing the shared flags.
#include "platform/serial/OwnedFd.h"

#include "NamedCase.h"
#include "OutputQueue.h"
#include "PseudoTerminal.h"
#include "StatusLines.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <string>
#include <system_error>

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

using serial::OwnedFd;

namespace {

// The two ends of an output: the talker's, blocking as a shell hands it over, and the
// reader's, non-blocking.
struct OutputEnds {
    std::shared_ptr<void> Keeper;
    int Writer;
    int Reader;
};

struct OutputKind : testing_support::NamedCase {
    std::function<OutputEnds()> Make;
};

OutputEnds Pair(int Writer, int Reader)
{
    fcntl(Reader, F_SETFL, fcntl(Reader, F_GETFL) | O_NONBLOCK);
    auto ends = std::make_shared<std::pair<OwnedFd, OwnedFd>>(OwnedFd(Writer), OwnedFd(Reader));
    return {ends, Writer, Reader};
}

const OutputKind outputKinds[] = {
    {{"Pipe"},
     [] {
         int ends[2];
         if (pipe2(ends, O_CLOEXEC) != 0)
             throw std::system_error(errno, std::generic_category(), "pipe2");
         return Pair(ends[1], ends[0]);
     }},
    {{"Socket"},
     [] {
         int ends[2];
         if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0)
             throw std::system_error(errno, std::generic_category(), "socketpair");
         return Pair(ends[0], ends[1]);
     }},
    {{"Terminal"},
     [] {
         auto terminal = std::make_shared<testing_support::PseudoTerminal>();
         return OutputEnds{terminal, terminal->SlaveFd(), terminal->MasterFd()};
     }},
};

// "000000 ...\n" lines that each say where they are, Count bytes in all.
std::string Numbered(std::size_t Count)
{
    std::string text;
    for (int line = 0; text.size() < Count; ++line) {
        std::string next = std::to_string(1000000 + line).substr(1) + " talker output line\n";
        text += next;
    }
    text.resize(Count);
    return text;
}

class TalkerOutput : public testing::TestWithParam<OutputKind> {};

// More than any of them holds: what the reader does not take at once waits, and comes
// in order as it reads.
TEST_P(TalkerOutput, WaitsForNoReaderAndKeepsTheSharedFlags)
{
    const OutputEnds ends = GetParam().Make();
    const int flags = fcntl(ends.Writer, F_GETFL);
    talker::OutputQueue output(ends.Writer);
    const std::string sent = Numbered(std::size_t{1} << 20);
    output.Add(sent);
    EXPECT_TRUE(output.Waiting());

    std::string received;
    char buffer[65536];
    for (int round = 0; round < 100000 && received.size() < sent.size(); ++round) {
        for (ssize_t n; (n = read(ends.Reader, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
        output.WriteSome();
    }
    EXPECT_FALSE(output.Waiting());
    EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes, or not in order";
    EXPECT_EQ(fcntl(ends.Writer, F_GETFL), flags);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TalkerOutput, testing::ValuesIn(outputKinds), testing_support::CaseName());

// A reader far behind: lines past the bound are left out, and counted in a line of
// their own once the reader has made room.
TEST(TalkerStatusLines, LeftOutPastTheBoundAreCountedOnceThereIsRoom)
{
    const OutputEnds ends = outputKinds[0].Make();
    fcntl(ends.Writer, F_SETPIPE_SZ, 4096);
    talker::StatusLines status(ends.Writer);
    const std::string line(99, 's');
    const std::size_t added = 2 * talker::StatusLines::MostWaiting / (line.size() + 1);
    for (std::size_t i = 0; i < added; ++i)
        status.Add(line);
    EXPECT_LE(status.Output().WaitingBytes(), talker::StatusLines::MostWaiting);

    std::string received;
    const auto readAll = [&] {
        char buffer[65536];
        for (ssize_t n; (n = read(ends.Reader, buffer, sizeof buffer)) > 0;)
            received.append(buffer, static_cast<std::size_t>(n));
    };
    for (int round = 0; round < 100000 && status.Output().Waiting(); ++round) {
        readAll();
        status.Output().WriteSome();
    }
    readAll();
    status.Add("last");
    status.Finish();
    readAll();

    const std::size_t notice = received.find("nmea-talker");
    ASSERT_NE(notice, std::string::npos) << received.size() << " bytes came";
    const std::size_t kept = notice / (line.size() + 1);
    std::string expected;
    for (std::size_t i = 0; i < kept; ++i)
        expected += line + '\n';
    expected += "nmea-talker: " + std::to_string(added - kept) + " status lines left out: standard error was not read\n";
    EXPECT_EQ(received, expected + "last\n");
}

} // namespace
