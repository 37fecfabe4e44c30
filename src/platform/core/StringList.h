#pragma once

#include "Classes.h"
#include "Exceptions.h"

#include <string>
#include <string_view>
#include <vector>

class EStringListError : public Exception {
public:
    using Exception::Exception;
};

// Whether two texts are equal without regard to letter case (ASCII letters; port
// names are ASCII).
bool SameText(std::string_view A, std::string_view B) noexcept;

// A list of texts with the platform's defaults: unsorted, duplicates allowed, and
// IndexOf comparing without regard to letter case.
class TStringList : public TPersistent {
public:
    int Count() const noexcept { return static_cast<int>(FItems.size()); }
    // Raises EStringListError "List index out of bounds (n)" outside 0 .. Count-1.
    const std::string& Strings(int Index) const;
    const std::string& operator[](int Index) const { return Strings(Index); }

    // Appends S and returns its index.
    int Add(const std::string& S);
    void Clear() noexcept { FItems.clear(); }
    // The index of the first entry equal to S without regard to letter case, or -1.
    int IndexOf(std::string_view S) const noexcept;

    // Copies another string list; any other source raises the assignment error.
    void Assign(const TPersistent* Source) override;

private:
    std::vector<std::string> FItems;
};
