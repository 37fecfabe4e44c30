#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace testing_support {

// One line a talker told to lie (--corrupt) writes on standard error.
struct DamageReport {
    std::uint64_t Number;   // of the sentence, from 1
    std::string Kind;       // "wrong checksum", "missing checksum", "cut", "overlong"
    std::string Text;       // as sent, without CR LF
};

// The talker's "nmea-talker: damaged sentence 12, cut: $GPGGA,1203" lines, whole ones.
std::vector<DamageReport> DamageReports(const std::string& Errors);

// The stream the talker meant to send: Sentences, with the reported ones as reported.
std::string DamagedStream(const std::vector<std::string>& Sentences, const std::vector<DamageReport>& Reports);

} // namespace testing_support
