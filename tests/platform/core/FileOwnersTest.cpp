// Walking the user database: what cannot be read is not taken for "no such user".
#include "platform/core/FileOwners.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace {

// A user database the test writes: the users' primary groups, then how the walk ends
// (0: no more users, else that error number, over and over).
struct FakeUsers {
    std::vector<gid_t> Groups;
    int End = 0;
    std::size_t Next = 0;
    int Calls = 0;
    std::size_t LargestBuffer = 0;
};

FakeUsers* fake = nullptr;

int NextFakeUser(passwd* Entry, char* Buffer, std::size_t Size, passwd** Result)
{
    ++fake->Calls;
    fake->LargestBuffer = std::max(fake->LargestBuffer, Size);
    *Result = nullptr;
    if (fake->Next == fake->Groups.size())
        return fake->End == 0 ? ENOENT : fake->End;
    std::strncpy(Buffer, "someone", Size);
    Entry->pw_name = Buffer;
    Entry->pw_uid = static_cast<uid_t>(1000 + fake->Next);
    Entry->pw_gid = fake->Groups[fake->Next++];
    *Result = Entry;
    return 0;
}

TEST(AnyUser, TellsWhetherAUserMatchesOnlyWhenTheWholeWalkCouldBeRead)
{
    struct Case {
        const char* Name;
        FakeUsers Users;
        std::optional<bool> Expected;
    };
    const std::vector<Case> cases{
        {"Found", {{100, 20}, 0}, true},
        {"FoundBeforeTheWalkFails", {{20}, EIO}, true},
        {"NoneThere", {{100, 101}, 0}, false},
        {"TheWalkFails", {{100}, EIO}, std::nullopt},
        {"AnEntryTooLargeForAnyBuffer", {{100}, ERANGE}, std::nullopt},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.Name);
        FakeUsers users = test.Users;
        fake = &users;
        EXPECT_EQ(AnyUser([](const passwd& User) { return User.pw_gid == 20; }, NextFakeUser), test.Expected);
        fake = nullptr;
    }
}

TEST(AnyUser, RetriesWithALargerBufferFirst)
{
    FakeUsers users{{100}, ERANGE};
    fake = &users;
    EXPECT_EQ(AnyUser([](const passwd&) { return false; }, NextFakeUser), std::nullopt);
    fake = nullptr;
    EXPECT_GE(users.LargestBuffer, 1u << 20);
}

} // namespace
