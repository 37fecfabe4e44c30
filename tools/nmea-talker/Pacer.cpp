#include "Pacer.h"

#include <algorithm>
#include <stdexcept>

namespace talker {
namespace {

constexpr std::uint64_t bitsPerCharacter = 10;
constexpr std::uint64_t chunksPerSecond = 20;

} // namespace

Pacer::Pacer(unsigned Baud)
    : FBaud(Baud), FChunkBytes(std::max<std::size_t>(1, Baud / bitsPerCharacter / chunksPerSecond))
{
    if (Baud == 0)
        throw std::invalid_argument("the bit rate must be above zero");
}

void Pacer::IdleUntil(Duration When)
{
    if (When > FLineTime) {
        FLineTime = When;
        FRemainder = 0;
    }
}

void Pacer::Send(std::size_t Bytes)
{
    // Exact arithmetic: 4800 baud is not a whole number of nanoseconds a byte, and
    // rounding each chunk would make the rate drift.
    const std::uint64_t scaled = Bytes * bitsPerCharacter * 1'000'000'000ull + FRemainder;
    FLineTime += Duration(static_cast<Duration::rep>(scaled / FBaud));
    FRemainder = scaled % FBaud;
}

} // namespace talker
