#include "Replay.h"

#include "TemporaryDirectory.h"

#include <gtest/gtest.h>

#include <fstream>

namespace fs = std::filesystem;

namespace {

struct LogCase {
    const char* Name;
    std::string Text;
    std::vector<std::string> Sentences;
};

std::ostream& operator<<(std::ostream& out, const LogCase& c)
{
    return out << c.Name;
}

class TalkerReplayTexts : public testing::TestWithParam<LogCase> {};

TEST_P(TalkerReplayTexts, GiveTheDeviceOutputWithCrLf)
{
    EXPECT_EQ(talker::ReplaySentences(GetParam().Text), GetParam().Sentences);
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TalkerReplayTexts,
    testing::Values(LogCase{"CrLf", "$A*00\r\n$B*00\r\n", {"$A*00\r\n", "$B*00\r\n"}},
                    LogCase{"LfAlone", "$A*00\n$B*00\n", {"$A*00\r\n", "$B*00\r\n"}},
                    LogCase{"NotesAndBlankLines", "# Name: x\r\n#\r\n\r\n$A*00\r\n  \n# later note\n!B*00\n",
                            {"$A*00\r\n", "!B*00\r\n"}},
                    LogCase{"NoEndOnTheLastLine", "$A*00\n$B*00", {"$A*00\r\n", "$B*00\r\n"}},
                    LogCase{"DoubledCr", "$A*00\r\r\n", {"$A*00\r\n"}},
                    LogCase{"NothingButNotes", "# a\n# b\n", {}}),
    [](const auto& info) { return info.param.Name; });

class TalkerReplayFiles : public testing::Test {
protected:
    fs::path Write(const std::string& Name, const std::string& Text)
    {
        const fs::path file = FDirectory.Path() / Name;
        std::ofstream(file, std::ios::binary) << Text;
        return file;
    }

    // Why the log cannot be loaded, or empty when it can.
    static std::string LoadError(const fs::path& File)
    {
        try {
            talker::ReplayLog log(File);
            return {};
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

private:
    testing_support::TemporaryDirectory FDirectory;
};

TEST_F(TalkerReplayFiles, ALogLoopsBackToItsFirstSentence)
{
    talker::ReplayLog log(Write("three.log", "# notes\n$A*00\n$B*00\n$C*00\n"));
    std::string sent;
    for (int i = 0; i < 7; ++i)
        sent += log.Next(nullptr);
    EXPECT_EQ(sent, "$A*00\r\n$B*00\r\n$C*00\r\n$A*00\r\n$B*00\r\n$C*00\r\n$A*00\r\n");
}

TEST_F(TalkerReplayFiles, ALogSentOnceIsExhaustedAfterItsLastSentence)
{
    talker::ReplayLog log(Write("two.log", "$A*00\n$B*00\n"), true);
    EXPECT_FALSE(log.Exhausted());
    EXPECT_EQ(log.Next(nullptr), "$A*00\r\n");
    EXPECT_FALSE(log.Exhausted());
    EXPECT_EQ(log.Next(nullptr), "$B*00\r\n");
    EXPECT_TRUE(log.Exhausted());
}

TEST_F(TalkerReplayFiles, ALogWithoutSentencesOrAMissingOneIsRefusedByName)
{
    const fs::path notes = Write("notes.log", "# nothing but notes\n");
    EXPECT_NE(LoadError(notes).find(notes.string() + " holds no sentences"), std::string::npos) << LoadError(notes);
    const fs::path missing = notes.parent_path() / "missing.log";
    EXPECT_NE(LoadError(missing).find("cannot read " + missing.string()), std::string::npos) << LoadError(missing);
}

// The real recordings kept with the tests.
class TalkerRecordings : public testing::TestWithParam<const char*> {};

TEST_P(TalkerRecordings, ReplayEveryDeviceLineAndNoNote)
{
    const fs::path file = fs::path(NMEA_TESTDATA_DIR) / GetParam();
    ASSERT_TRUE(fs::exists(file)) << file;
    std::ifstream in(file, std::ios::binary);
    std::vector<std::string> expected;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!line.empty() && line[0] != '#')
            expected.push_back(line + "\r\n");
    }
    talker::ReplayLog log(file);
    ASSERT_EQ(log.Size(), expected.size());
    for (const std::string& sentence : expected)
        ASSERT_EQ(log.Next(nullptr), sentence);
    EXPECT_EQ(log.Next(nullptr), expected.front());
}

INSTANTIATE_TEST_SUITE_P(Files, TalkerRecordings,
                         testing::Values("hemi.log", "haicom-305N.log", "ublox-zed-f9p-nmea.log",
                                         "ais-nmea-type6-fid55.log", "furuno_gl_ga.log", "sounder.log"),
                         [](const auto& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

} // namespace
