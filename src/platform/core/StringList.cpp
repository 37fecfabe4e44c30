/*
 * Implements the case-blind text comparison and the string list's checked indexing, appending,
 * search and copying from another list.
 */
#include "StringList.h"

#include "Format.h"

#include <algorithm>
#include <cctype>

// The four-iterator std::equal gives false at once for different lengths, then compares byte by
// byte after tolower in the current C locale.
bool SameText(std::string_view A, std::string_view B) noexcept
{
    return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
}

const std::string& TStringList::Strings(int Index) const
{
    // A negative index fails this test too; index 5 gives "List index out of bounds (5)".
    if (Index < 0 || Index >= Count())
        throw EStringListError(Format("List index out of bounds (%d)", {Index}));
    return FItems[static_cast<std::size_t>(Index)];
}

int TStringList::Add(const std::string& S)
{
    FItems.push_back(S);
    // The new entry's index is the size after appending minus one, so the first Add returns 0.
    return Count() - 1;
}

int TStringList::IndexOf(std::string_view S) const noexcept
{
    for (int i = 0; i < Count(); ++i)
        if (SameText(FItems[static_cast<std::size_t>(i)], S))
            return i;
    // The scan returns the first match, so among duplicates the lowest index wins.
    return -1;
}

void TStringList::Assign(const TPersistent* Source)
{
    // A null source or one of another type fails the cast and goes to the base assignment.
    if (const auto* list = dynamic_cast<const TStringList*>(Source)) {
        FItems = list->FItems;
        return;
    }
    TPersistent::Assign(Source);
}
