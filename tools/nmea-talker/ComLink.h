#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

namespace talker {

// A COM name the talker may not take; what() says what the name stands for and how to
// choose another.
class ComNameTaken : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A COM name in the device namespace that stands for the talker's device for as long
// as this lives. The name is taken only where nothing of the user's is lost: where it
// stands for nothing, or for a stale link (its device gone, as a killed talker leaves
// it). With Replace a link still in use is taken too, and put back on leaving; a file
// or a directory never is.
class ComLink {
public:
    // Throws ComNameTaken, std::filesystem::filesystem_error when the links directory
    // cannot be read or written, or std::runtime_error when others may change it. A
    // links directory it makes is the user's alone (mode 0700).
    ComLink(const std::string& Name, std::filesystem::path Target, bool Replace, std::ostream& Notes);
    ~ComLink();
    ComLink(const ComLink&) = delete;
    ComLink& operator=(const ComLink&) = delete;

    // The link's own name: a stale link that is replaced keeps its letter case.
    const std::string& Name() const { return FName; }
    std::filesystem::path LinkPath() const;

    // Removes the link, or puts back the one it took over when that one's device is
    // still there; neither when someone has pointed the link elsewhere since. Says
    // what it did ("COM7 removed").
    std::string Release();

private:
    std::string FName;
    std::filesystem::path FTarget;
    std::optional<std::filesystem::path> FTakenOver;   // the replaced link, as it read
    bool FReleased = false;
};

// What Name stands for now and whether the talker (with Replace) would take it, for a
// person to read. Throws ComNameTaken when it would not.
std::string CheckComName(const std::string& Name, bool Replace);

} // namespace talker
