/*
 * Finds a pattern among the terminal's stored lines and keeps its matches sorted newest first,
 * each identified by an absolute line number, LinesAdded minus the row, so a match keeps its
 * number as new lines push the rows down. The pattern is stored as code-page bytes, folded through
 * LowerBytes unless MatchCase. Search scans every row; Refresh scans only the newest rows and
 * returns the rows whose matches changed. KeepCurrent keeps the selected match across both, and
 * MarkAt tells a drawn cell whether it lies in a match, caching the current row's range of
 * matches.
 */
#include "TerminalFind.h"

#include "platform/core/CodePage.h"

#include <QChar>

#include <algorithm>
#include <array>

namespace {

// Each byte's lower-case form as shown: through the code page and back; a byte whose
// lower case the code page lacks stays as it is.
const std::array<char, 256>& LowerBytes()
{
    // Built once, on the first call; a function-local static is initialised only once even with
    // several threads.
    static const std::array<char, 256> table = [] {
        std::array<char, 256> lower{};
        for (int b = 0; b < 256; ++b) {
            const char16_t shown = codepage::ToUnicode(static_cast<std::uint8_t>(b));
            const int folded = codepage::FromUnicode(QChar(shown).toLower().unicode());
            // FromUnicode gives a negative value for a character the code page lacks; the byte
            // then folds to itself.
            lower[static_cast<std::size_t>(b)] = static_cast<char>(folded < 0 ? b : folded);
        }
        return lower;
    }();
    return table;
}

// Newest first: later lines first, and right to left within a line.
bool Newer(const FindMatch& A, const FindMatch& B)
{
    // FMatches must stay sorted by this order: binary_search, lower_bound and the partition points
    // below all rely on it.
    return A.Line != B.Line ? A.Line > B.Line : A.Column > B.Column;
}

} // namespace

TerminalFind::TerminalFind(std::u16string_view Text, bool MatchCase) : FMatchCase(MatchCase)
{
    for (char16_t ch : Text) {
        const int byte = codepage::FromUnicode(ch);
        if (byte < 0) {
            // A character the code page cannot show empties the pattern, and SearchLines then
            // finds nothing.
            FPattern.clear();
            return;
        }
        FPattern.push_back(Fold(static_cast<char>(byte)));
    }
}

char TerminalFind::Fold(char Byte) const noexcept
{
    return FMatchCase ? Byte : LowerBytes()[static_cast<std::uint8_t>(Byte)];
}

void TerminalFind::Search(const TVaTerminalBuffer& Buffer, int Columns, int Lines)
{
    const std::optional<FindMatch> previous =
        FCurrent >= 0 ? std::optional(FMatches[static_cast<std::size_t>(FCurrent)]) : std::nullopt;
    FMatches.clear();
    SearchLines(Buffer, Columns, 0, Lines, FMatches);
    // FSearchedAt tells Refresh how many lines came in since this search.
    FSearchedAt = Buffer.LinesAdded();
    KeepCurrent(previous);
}

std::vector<int> TerminalFind::Refresh(const TVaTerminalBuffer& Buffer, int Columns, int Lines, int ScreenRows)
{
    const std::optional<FindMatch> previous =
        FCurrent >= 0 ? std::optional(FMatches[static_cast<std::size_t>(FCurrent)]) : std::nullopt;
    const std::int64_t now = Buffer.LinesAdded();
    const int again = static_cast<int>(std::min<std::int64_t>(Lines, ScreenRows + (now - FSearchedAt)));
    // The lines searched again are the newest, at the front; those gone at the back.
    const auto kept = std::partition_point(FMatches.begin(), FMatches.end(),
                                           [&](const FindMatch& m) { return now - m.Line < again; });
    const auto gone = std::partition_point(kept, FMatches.end(), [&](const FindMatch& m) { return now - m.Line < Lines; });
    std::vector<FindMatch> fresh;
    SearchLines(Buffer, Columns, 0, again, fresh);

    std::vector<int> changed;
    // Only consecutive duplicate rows are skipped here; the sort and unique below remove the rest.
    auto note = [&](const FindMatch& m) {
        const int y = static_cast<int>(now - m.Line);
        if (changed.empty() || changed.back() != y)
            changed.push_back(y);
    };
    std::vector<FindMatch> before(FMatches.begin(), kept);
    // A match found in only one of the old and the new searches of those rows marks its row as
    // changed; both are sorted by Newer, as binary_search needs, since fresh comes from
    // SearchLines in order.
    for (const FindMatch& m : before)
        if (!std::binary_search(fresh.begin(), fresh.end(), m, Newer))
            note(m);
    for (const FindMatch& m : fresh)
        if (!std::binary_search(before.begin(), before.end(), m, Newer))
            note(m);
    std::sort(changed.begin(), changed.end());
    changed.erase(std::unique(changed.begin(), changed.end()), changed.end());

    // The tail is erased first: erasing the front first would move the elements and invalidate
    // gone.
    FMatches.erase(gone, FMatches.end());
    FMatches.erase(FMatches.begin(), FMatches.begin() + static_cast<std::ptrdiff_t>(before.size()));
    FMatches.insert(FMatches.begin(), fresh.begin(), fresh.end());
    FSearchedAt = now;
    KeepCurrent(previous);
    return changed;
}

void TerminalFind::SearchLines(const TVaTerminalBuffer& Buffer, int Columns, int From, int To,
                               std::vector<FindMatch>& Into) const
{
    if (FPattern.empty())
        return;
    const std::int64_t now = Buffer.LinesAdded();
    std::string shown;
    std::vector<int> starts;
    for (int y = From; y < To; ++y) {
        const TVaTerminalLine* line = Buffer.StoredLine(y);
        if (!line)
            continue;
        // A line wider than Columns is searched only up to Columns; a negative Columns searches
        // nothing.
        const std::size_t width = std::min(line->size(), static_cast<std::size_t>(std::max(Columns, 0)));
        shown.resize(width);
        for (std::size_t x = 0; x < width; ++x)
            shown[x] = Fold((*line)[x].Ch);
        starts.clear();
        // The search goes on after the whole match, so matches never overlap: "aa" in "aaaa" is
        // found at 0 and 2.
        for (std::size_t at = shown.find(FPattern); at != std::string::npos; at = shown.find(FPattern, at + FPattern.size()))
            starts.push_back(static_cast<int>(at));
        // Pushed right to left so that each line's matches follow the Newer order.
        for (auto it = starts.rbegin(); it != starts.rend(); ++it)
            Into.push_back({now - y, *it});
    }
}

void TerminalFind::KeepCurrent(std::optional<FindMatch> Previous)
{
    // Indices into FMatches may have changed, so MarkAt's cached row is dropped.
    FRowLine = -1;
    if (FMatches.empty()) {
        FCurrent = -1;
        return;
    }
    if (!Previous) {
        FCurrent = 0;
        return;
    }
    // The same match, or the next older one where it was.
    const auto at = std::lower_bound(FMatches.begin(), FMatches.end(), *Previous, Newer);
    // lower_bound gives the first match not newer than the previous one: itself, or the next
    // older. Past the end, when the previous was oldest and is gone, it is clamped to the last.
    FCurrent = static_cast<int>(std::min<std::ptrdiff_t>(at - FMatches.begin(), Count() - 1));
}

std::optional<int> TerminalFind::CurrentLine(const TVaTerminalBuffer& Buffer) const
{
    if (FCurrent < 0)
        return std::nullopt;
    return static_cast<int>(Buffer.LinesAdded() - FMatches[static_cast<std::size_t>(FCurrent)].Line);
}

bool TerminalFind::Step(bool Older)
{
    if (FMatches.empty())
        return false;
    const int next = FCurrent + (Older ? 1 : -1);
    // Stepping wraps round: with Count() of 5, an older step from 4 goes to 0 and a newer step
    // from 0 to 4.
    FCurrent = (next + Count()) % Count();
    // True when the step wrapped round the end of the list.
    return next != FCurrent;
}

bool TerminalFind::MatchesAt(const TVaTerminalLine& Line, int Column) const
{
    // A match that would run past the line's stored cells is refused before any cell is read.
    if (Column < 0 || static_cast<std::size_t>(Column) + FPattern.size() > Line.size())
        return false;
    for (std::size_t i = 0; i < FPattern.size(); ++i)
        if (Fold(Line[static_cast<std::size_t>(Column) + i].Ch) != FPattern[i])
            return false;
    return true;
}

TerminalFind::Mark TerminalFind::MarkAt(const TVaTerminalBuffer& Buffer, int Y, int X) const
{
    // The screen row is turned into the absolute line number the matches carry.
    const std::int64_t line = Buffer.LinesAdded() - Y;
    if (line != FRowLine) {
        // Lines only are compared, giving every match on that line; the range is kept while the
        // same row is drawn cell by cell.
        const auto row = std::equal_range(FMatches.begin(), FMatches.end(), FindMatch{line, 0},
                                          [](const FindMatch& A, const FindMatch& B) { return A.Line > B.Line; });
        FRowLine = line;
        FRowBegin = static_cast<std::size_t>(row.first - FMatches.begin());
        FRowEnd = static_cast<std::size_t>(row.second - FMatches.begin());
    }
    const int length = static_cast<int>(FPattern.size());
    for (std::size_t i = FRowBegin; i < FRowEnd; ++i) {
        const int column = FMatches[i].Column;
        if (X < column || X >= column + length)
            continue;
        // Text changed since the search is not marked.
        const TVaTerminalLine* cells = Buffer.StoredLine(Y);
        if (!cells || !MatchesAt(*cells, column))
            return Mark::None;
        // The match's index in FMatches, compared with FCurrent, picks the current match's mark.
        return static_cast<int>(i) == FCurrent ? Mark::Current : Mark::Match;
    }
    return Mark::None;
}
