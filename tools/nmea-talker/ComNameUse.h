#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace talker {

// One thing a COM name stands for now in the links directory.
struct ComNameEntry {
    enum class Kind {
        StaleLink,    // a link whose device is gone, as a killed talker leaves it (its
                      // pseudo-terminal's number may belong to another one by now)
        LiveLink,     // a link to something that is there: a device, another talker's
        NotALink,     // a regular file, a directory or the like, which is the user's
    };
    Kind What;
    std::filesystem::path Path;     // the entry
    std::filesystem::path Target;   // for a link, where it leads (from the directory)
};

// What a COM name stands for, found the way the terminal program finds it: every entry
// of that name in the links directory whatever its letter case, in the order a link is
// chosen, and the system's own serial device of that number.
struct ComNameUse {
    std::vector<ComNameEntry> Entries;
    std::filesystem::path SystemDevice;   // empty when there is none

    // The entry that stands most in the talker's way, or nullptr when all are stale.
    const ComNameEntry* Obstacle() const;
    // The link the terminal program opens for the name, or nullptr when there is none.
    const ComNameEntry* ChosenLink() const;
};

// Throws std::filesystem::filesystem_error when the links directory cannot be read,
// std::runtime_error saying why and what to do when others may change it
// (serial::DistrustLinksDirectory).
ComNameUse LookUpComName(const std::string& Name);

// "a regular file, /home/u/.config/talmorin-terminal/devices/COM9", "/dev/ttyS0 (the
// link .../COM4)", as a person needs it to find the thing; printable, whatever a
// link's target holds.
std::string Describe(const ComNameEntry& Entry);

} // namespace talker
