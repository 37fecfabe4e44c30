#pragma once

#include "Sentence.h"

#include <string>

namespace nmea {

// What is wrong with Item, in a few words for the user: its faults in the order of
// Fault, joined by ", " ("checksum *6B, computed *44", "no checksum", "character 0x07
// outside the printable range" ...); empty for a sound sentence. Reads Item.Text.
std::string FaultNote(const Sentence& Item);

} // namespace nmea
