#pragma once

#include "VaTerminalBuffer.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Where a text was found: the line, counted as the buffer counts the lines it has
// added (a line keeps this number while new lines push it up the history), and the
// column the text starts at. A match never spans rows.
struct FindMatch {
    std::int64_t Line = 0;
    int Column = 0;

    friend bool operator==(const FindMatch&, const FindMatch&) = default;
};

// The matches of one text in a terminal's lines, newest first (lower rows first, and
// right to left within a row), and which of them is current. The text is matched
// against the bytes as they are shown, through the code page; without MatchCase both
// sides are folded to lower case first. Matches in a row do not overlap.
class TerminalFind {
public:
    // Text as typed; a character the code page lacks matches nothing.
    TerminalFind(std::u16string_view Text, bool MatchCase);

    // Searches logical lines 0 .. Lines - 1 of Buffer anew, showing Columns cells each.
    // The current match stays if it is still there; otherwise the newest one is.
    void Search(const TVaTerminalBuffer& Buffer, int Columns, int Lines);
    // After new text: searches again the lines that were among the ScreenRows newest at
    // the last search and those added since, and drops those that left the history.
    // Returns the logical lines whose matches changed.
    std::vector<int> Refresh(const TVaTerminalBuffer& Buffer, int Columns, int Lines, int ScreenRows);

    int Count() const noexcept { return static_cast<int>(FMatches.size()); }
    // The current match's index, newest being 0; -1 without matches.
    int Current() const noexcept { return FCurrent; }
    const std::vector<FindMatch>& Matches() const noexcept { return FMatches; }
    // The logical line of the current match in Buffer; none without matches.
    std::optional<int> CurrentLine(const TVaTerminalBuffer& Buffer) const;
    // Makes the next older (Older) or newer match current; true when it went round
    // from the oldest to the newest or back.
    bool Step(bool Older);

    // Whether cell X of logical line Y is part of a match the line still shows, and
    // whether of the current one.
    enum class Mark { None, Match, Current };
    Mark MarkAt(const TVaTerminalBuffer& Buffer, int Y, int X) const;

private:
    void SearchLines(const TVaTerminalBuffer& Buffer, int Columns, int From, int To,
                     std::vector<FindMatch>& Into) const;
    bool MatchesAt(const TVaTerminalLine& Line, int Column) const;
    char Fold(char Byte) const noexcept;
    void KeepCurrent(std::optional<FindMatch> Previous);

    // The bytes looked for, folded unless case matters; empty when nothing can match.
    std::string FPattern;
    bool FMatchCase;
    std::vector<FindMatch> FMatches;
    int FCurrent = -1;
    std::int64_t FSearchedAt = 0;
    // The matches of the row MarkAt saw last; -1 after the matches changed.
    mutable std::int64_t FRowLine = -1;
    mutable std::size_t FRowBegin = 0;
    mutable std::size_t FRowEnd = 0;
};
