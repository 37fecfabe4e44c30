/*
 * Holds a set of enumeration members as a 32-bit mask, bit n for ordinal n, so membership tests,
 * inclusion and exclusion are single bitwise operations; Include and Exclude return the set so
 * that calls can chain.
 */
#pragma once

#include <cstdint>
#include <initializer_list>

// A set of members of an enumeration, bit n for ordinal n.
template <typename Enum>
class TSet {
public:
    constexpr TSet() = default;
    constexpr TSet(std::initializer_list<Enum> Members)
    {
        for (Enum member : Members)
            FBits |= Bit(member);
    }

    // Takes the mask as it is, so bits beyond the enumeration's ordinals are kept and count in
    // Empty and equality.
    static constexpr TSet FromBits(std::uint32_t Bits)
    {
        TSet set;
        set.FBits = Bits;
        return set;
    }

    constexpr bool Contains(Enum Member) const { return (FBits & Bit(Member)) != 0; }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr std::uint32_t Bits() const { return FBits; }

    constexpr TSet& Include(Enum Member)
    {
        FBits |= Bit(Member);
        return *this;
    }
    constexpr TSet& Exclude(Enum Member)
    {
        FBits &= ~Bit(Member);
        return *this;
    }

    // Two sets are equal exactly when their masks are equal.
    friend constexpr bool operator==(TSet, TSet) = default;

private:
    // Ordinals must stay below 32, since shifting 1u by 32 or more is undefined; ordinal 3 gives
    // 0x8.
    static constexpr std::uint32_t Bit(Enum Member) { return 1u << static_cast<unsigned>(Member); }

    std::uint32_t FBits = 0;
};
