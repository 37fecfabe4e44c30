/*
 * Turns sound parametric sentences into the Fix: Take filters each sentence, splits its text into
 * Fields and dispatches on the three-letter formatter to one Take function per type. Each of those
 * overwrites every Fix value its sentence carries, so an empty or malformed field clears the
 * value. GSV counts go through a table of the latest count per talker and signal, summed anew
 * after each GSV; Reset clears the fix and that table.
 */
#include "FixDecoder.h"

#include <algorithm>

namespace nmea {
namespace {

// Problems that make a sentence's values doubtful.
constexpr Faults unsound = Fault::ChecksumMissing | Fault::ChecksumWrong | Fault::NonPrintable | Fault::Interrupted;

// A three-letter formatter as one number, for a switch.
constexpr std::uint32_t Code(std::string_view Formatter)
{
    // Packs three bytes into 24 bits so that each formatter gives its own case label; it reads
    // Formatter[0..2], which Take makes valid by checking the size first.
    return static_cast<std::uint32_t>(static_cast<unsigned char>(Formatter[0])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(Formatter[1])) << 8 |
           static_cast<unsigned char>(Formatter[2]);
}

// TooLong and NoCrLf are outside the mask, so a sentence with only those faults is still read.
bool Sound(const Sentence& Item)
{
    return (Item.Problems.Bits() & unsound.Bits()) == 0;
}

std::optional<std::chrono::year_month_day> Date(std::optional<int> Year, std::optional<int> Month,
                                                std::optional<int> Day)
{
    // A year past four digits would wrap in std::chrono::year and show as another.
    if (!Year || !Month || !Day || *Year < 0 || *Year > 9999 || *Month < 1 || *Month > 12 || *Day < 1 || *Day > 31)
        return std::nullopt;
    // Month and day are range-checked before the unsigned casts; ok() then rejects a day past the
    // month's end, as 31 April.
    const std::chrono::year_month_day date{std::chrono::year(*Year), std::chrono::month(static_cast<unsigned>(*Month)),
                                           std::chrono::day(static_cast<unsigned>(*Day))};
    return date.ok() ? std::optional(date) : std::nullopt;
}

// ddmmyy; a two-digit year from 80 on is taken as 19yy, as receivers of the 1980s sent it.
std::optional<std::chrono::year_month_day> ShortDate(std::string_view Field)
{
    // IntegerField alone would take a sign: "0101-1".
    if (Field.size() != 6 || Field.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    const auto day = IntegerField(Field.substr(0, 2));
    const auto month = IntegerField(Field.substr(2, 2));
    const auto year = IntegerField(Field.substr(4, 2));
    // Only the year is needed here, for the century; a missing day or month is caught by Date.
    // "150324" gives 15 March 2024, "010185" 1 January 1985.
    if (!year)
        return std::nullopt;
    return Date(*year + (*year >= 80 ? 1900 : 2000), month, day);
}

} // namespace

bool FixDecoder::SameTalker(const InView& One, const InView& Other)
{
    return One.Talker[0] == Other.Talker[0] && One.Talker[1] == Other.Talker[1];
}

void FixDecoder::Take(const Sentence& Item)
{
    // A parametric address has at least three bytes, so Talker holds the two bytes TakeGsv reads.
    if (Item.Kind != SentenceKind::Parametric || Item.Formatter.size() != 3 || !Sound(Item))
        return;
    const Fields fields(Item.Text);
    switch (Code(Item.Formatter)) {
    case Code("GGA"):
        return TakeGga(fields);
    case Code("RMC"):
        return TakeRmc(fields);
    case Code("GSA"):
        return TakeGsa(fields);
    case Code("GSV"):
        return TakeGsv(Item.Talker, fields);
    case Code("VTG"):
        return TakeVtg(fields);
    case Code("ZDA"):
        return TakeZda(fields);
    default:
        return;
    }
}

void FixDecoder::Reset()
{
    FState = {};
    FInViewSize = 0;
}

void FixDecoder::TakeGga(const Fields& F)
{
    FState.TimeOfDay = TimeOfDayField(F[1]);
    FState.Latitude = LatitudeField(F[2], F[3]);
    FState.Longitude = LongitudeField(F[4], F[5]);
    FState.Quality = IntegerField(F[6]);
    FState.SatellitesUsed = IntegerField(F[7]);
    FState.Hdop = DecimalField(F[8]);
    // The altitude is kept only when its unit field is "M"; any other unit clears it.
    FState.AltitudeMetres = F[10] == "M" ? DecimalField(F[9]) : std::nullopt;
}

void FixDecoder::TakeRmc(const Fields& F)
{
    FState.TimeOfDay = TimeOfDayField(F[1]);
    FState.Status = LetterField(F[2]);
    FState.Latitude = LatitudeField(F[3], F[4]);
    FState.Longitude = LongitudeField(F[5], F[6]);
    FState.SpeedKnots = DecimalField(F[7]);
    FState.CourseDegrees = DecimalField(F[8]);
    FState.Date = ShortDate(F[9]);
    FState.Mode = LetterField(F[12]);
}

void FixDecoder::TakeGsa(const Fields& F)
{
    // F[3] to F[14] list satellites and are skipped; Hdop is shared with GGA, so the later
    // sentence wins.
    FState.FixType = IntegerField(F[2]);
    FState.Pdop = DecimalField(F[15]);
    FState.Hdop = DecimalField(F[16]);
    FState.Vdop = DecimalField(F[17]);
}

void FixDecoder::TakeGsv(std::string_view Talker, const Fields& F)
{
    // Address, three counts, four fields per satellite, and since NMEA 4.10 a signal.
    const bool hasSignal = F.Size() > 4 && (F.Size() - 4) % 4 == 1;
    const char signal = hasSignal ? LetterField(F[F.Size() - 1]).value_or('?') : ' ';
    // A count beyond any sky is no count, and keeps the sum below from overflowing.
    const int count = IntegerField(F[3]).value_or(-1);
    const InView seen{{Talker[0], Talker[1]}, signal, count <= MaxSatellitesInView ? count : -1};
    const auto first = FInView.begin();
    const auto known = first + static_cast<std::ptrdiff_t>(FInViewSize);
    const auto entry = std::find_if(first, known, [&](const InView& e) { return SameTalker(e, seen) && e.Signal == signal; });
    // A known talker and signal has its entry replaced; once MaxInView pairs are known, a new pair
    // finds no place and is not counted.
    if (entry != known)
        *entry = seen;
    else if (FInViewSize < MaxInView)
        FInView[FInViewSize++] = seen;
    const auto last = first + static_cast<std::ptrdiff_t>(FInViewSize);

    // The signals of one talker see the same satellites: the most any of them sees.
    std::optional<int> total;
    // Each talker is counted at its first entry only, with its largest count: GP 12 on signal '1',
    // GP 10 on '8' and GL 7 give 12 + 7 = 19. A talker whose counts are all unknown adds nothing;
    // with no count at all the total stays nullopt.
    for (auto e = first; e != last; ++e) {
        if (std::any_of(first, e, [&](const InView& earlier) { return SameTalker(earlier, *e); }))
            continue;
        int most = -1;
        for (auto other = e; other != last; ++other)
            most = SameTalker(*other, *e) ? std::max(most, other->Count) : most;
        if (most >= 0)
            total = total.value_or(0) + most;
    }
    FState.SatellitesInView = total;
}

void FixDecoder::TakeVtg(const Fields& F)
{
    // Course and speed are kept only when their unit fields are "T" and "N"; they overwrite what
    // RMC gave.
    FState.CourseDegrees = F[2] == "T" ? DecimalField(F[1]) : std::nullopt;
    FState.SpeedKnots = F[6] == "N" ? DecimalField(F[5]) : std::nullopt;
    FState.Mode = LetterField(F[9]);
}

void FixDecoder::TakeZda(const Fields& F)
{
    FState.TimeOfDay = TimeOfDayField(F[1]);
    // ZDA sends day, month and four-digit year in fields 2 to 4, hence the reversed order.
    FState.Date = Date(IntegerField(F[4]), IntegerField(F[3]), IntegerField(F[2]));
}

} // namespace nmea
