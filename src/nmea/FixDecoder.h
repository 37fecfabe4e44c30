#pragma once

#include "Fields.h"
#include "Fix.h"
#include "Sentence.h"

#include <array>
#include <cstddef>

namespace nmea {

// Keeps the fix up to date from GGA, RMC, GSA, GSV, VTG and ZDA sentences. Only
// sentences whose checksum is right and whose text is whole and printable are read:
// neither a wrong line end nor a long line makes their values doubtful.
class FixDecoder {
public:
    // Reads Item when it is one of the six and sound; other sentences change nothing.
    void Take(const Sentence& Item);
    const Fix& State() const { return FState; }
    void Reset();

private:
    void TakeGga(const Fields& F);
    void TakeRmc(const Fields& F);
    void TakeGsa(const Fields& F);
    void TakeGsv(std::string_view Talker, const Fields& F);
    void TakeVtg(const Fields& F);
    void TakeZda(const Fields& F);

    // Satellites in view as the latest GSV of each talker and signal says.
    struct InView {
        char Talker[2];
        char Signal;
        int Count;
    };
    static constexpr std::size_t MaxInView = 32;
    static constexpr int MaxSatellitesInView = 999;
    static bool SameTalker(const InView& One, const InView& Other);

    Fix FState;
    std::array<InView, MaxInView> FInView{};
    std::size_t FInViewSize = 0;
};

} // namespace nmea
