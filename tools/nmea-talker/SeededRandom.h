#pragma once

#include <cstdint>

namespace talker {

// SplitMix64. Its output is fixed by its definition, unlike the standard library's
// distributions, so a seed makes the same track with any compiler and library.
class SeededRandom {
public:
    explicit SeededRandom(std::uint64_t Seed) : FState(Seed) {}

    std::uint64_t Next()
    {
        std::uint64_t z = (FState += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }

    // Uniform in [Low, High).
    double Uniform(double Low, double High)
    {
        return Low + (High - Low) * static_cast<double>(Next() >> 11) * 0x1.0p-53;
    }

    // Uniform in [Low, High], both included.
    int Between(int Low, int High)
    {
        const auto span = static_cast<std::uint64_t>(High - Low) + 1;
        return Low + static_cast<int>(Next() % span);
    }

private:
    std::uint64_t FState;
};

} // namespace talker
