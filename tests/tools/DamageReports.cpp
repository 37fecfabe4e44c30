/*
 * Turns the damage lines a corrupting talker writes to standard error into reports, then rebuilds
 * from the clean sentences the stream that talker meant to send with those reports applied.
 */
#include "DamageReports.h"

#include <map>
#include <sstream>

namespace testing_support {

std::vector<DamageReport> DamageReports(const std::string& Errors)
{
    std::vector<DamageReport> reports;
    const std::string marker = "nmea-talker: damaged sentence ";
    std::istringstream lines(Errors);
    // Checking eof skips a last line that has no newline after it, since it may be unfinished.
    for (std::string line; std::getline(lines, line) && !lines.eof();) {
        if (!line.starts_with(marker))
            continue;
        const std::size_t comma = line.find(", ", marker.size());
        const std::size_t colon = line.find(": ", comma);
        // For "…damaged sentence 12, cut: $GPGGA,1203" this gives 12, "cut" and "$GPGGA,1203"; the
        // text may itself hold further ": ".
        reports.push_back({std::stoull(line.substr(marker.size(), comma - marker.size())),
                           line.substr(comma + 2, colon - comma - 2), line.substr(colon + 2)});
    }
    return reports;
}

std::string DamagedStream(const std::vector<std::string>& Sentences, const std::vector<DamageReport>& Reports)
{
    std::map<std::uint64_t, const DamageReport*> damaged;
    for (const DamageReport& report : Reports)
        damaged[report.Number] = &report;
    std::string stream;
    for (std::size_t i = 0; i < Sentences.size(); ++i) {
        // Sentence i is report number i + 1. A later report for the same number replaces an
        // earlier one in the map. A cut sentence goes out without CR LF.
        const auto report = damaged.find(i + 1);
        if (report == damaged.end())
            stream += Sentences[i];
        else
            stream += report->second->Text + (report->second->Kind == "cut" ? "" : "\r\n");
    }
    return stream;
}

} // namespace testing_support
