/*
 * Tests TStringList: it keeps entries in the order added, duplicates included, and IndexOf finds
 * the first entry equal to a text without regard to case. Indexing outside the list raises
 * EStringListError with the index in its message. Assign copies another list and refuses any other
 * class.
 */
#include "platform/core/StringList.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using testing_support::Entries;

namespace {

TEST(StringList, KeepsEntriesInTheOrderAddedWithDuplicates)
{
    TStringList list;
    // Add returns the new entry's index; a duplicate is added again, not merged.
    EXPECT_EQ(list.Add("COM10"), 0);
    EXPECT_EQ(list.Add("COM2"), 1);
    EXPECT_EQ(list.Add("COM10"), 2);
    EXPECT_EQ(Entries(list), (std::vector<std::string>{"COM10", "COM2", "COM10"}));
    list.Clear();
    EXPECT_EQ(list.Count(), 0);
}

struct Lookup {
    const char* Wanted;
    int Index;
};

std::ostream& operator<<(std::ostream& out, const Lookup& l)
{
    return out << "IndexOf(\"" << l.Wanted << "\")";
}

class StringListIndexOf : public testing::TestWithParam<Lookup> {};

TEST_P(StringListIndexOf, FindsTheFirstEntryWithoutRegardToCase)
{
    TStringList list;
    for (const char* name : {"COM3", "com7", "COM7", "Gps", ""})
        list.Add(name);
    // "com7" comes before "COM7", so "COM7" finds index 1: case is ignored and the first match
    // wins. Prefixes, longer texts and a trailing space find nothing (-1), while "" finds the
    // empty entry.
    EXPECT_EQ(list.IndexOf(GetParam().Wanted), GetParam().Index) << GetParam().Wanted;
}

INSTANTIATE_TEST_SUITE_P(Cases, StringListIndexOf,
                         testing::Values(Lookup{"COM3", 0}, Lookup{"com3", 0}, Lookup{"COM7", 1}, Lookup{"GPS", 3},
                                         Lookup{"", 4}, Lookup{"COM", -1}, Lookup{"COM30", -1},
                                         Lookup{"COM3 ", -1}));

TEST(StringList, IndexOutsideTheListRaises)
{
    TStringList list;
    list.Add("COM1");
    EXPECT_EQ(list[0], "COM1");
    for (int index : {-1, 1}) {
        try {
            (void)list[index];
            ADD_FAILURE() << index;
        } catch (const EStringListError& e) {
            // The message repeats the index, a negative one included.
            EXPECT_EQ(e.Message(), "List index out of bounds (" + std::to_string(index) + ")");
        }
    }
}

TEST(StringList, AssignCopiesAnotherListAndRefusesOtherClasses)
{
    TStringList source, target;
    source.Add("COM1");
    source.Add("COM1");
    target.Add("old");
    // Assign replaces target's old entry instead of appending to it.
    target.Assign(&source);
    EXPECT_EQ(Entries(target), Entries(source));
    source.Add("COM2");
    EXPECT_EQ(target.Count(), 2) << "a copy, not a view";

    TComponent other(nullptr);
    // A plain TComponent and a null source both raise.
    EXPECT_THROW(target.Assign(&other), EConvertError);
    EXPECT_THROW(target.Assign(nullptr), EConvertError);
}

} // namespace
