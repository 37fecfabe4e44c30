#pragma once

#include "nmea/Command.h"
#include "nmea/Monitor.h"

#include <string>
#include <string_view>

namespace views_testing {

// A sound sentence for Body: "$GPGGA,1*hh" CR LF.
inline std::string Sound(std::string_view Body)
{
    return nmea::FrameCommand(Body);
}

// The sentence for Body with one checksum digit changed.
inline std::string WrongChecksum(std::string_view Body)
{
    std::string sentence = Sound(Body);
    char& digit = sentence[sentence.size() - 3];
    digit = digit == '0' ? '1' : '0';
    return sentence;
}

inline void Feed(nmea::Monitor& Monitor, std::string_view Bytes, nmea::SteadyTime At)
{
    Monitor.Feed(reinterpret_cast<const std::uint8_t*>(Bytes.data()), Bytes.size(), At);
}

} // namespace views_testing
