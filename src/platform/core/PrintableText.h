#pragma once

#include <string>
#include <string_view>

// Text from outside (a link's target, what a USB device says of itself) as it may be
// shown or printed: control characters and bytes that are no UTF-8 become "\x1B",
// Unicode's invisible format characters (the bidirectional controls among them), line
// separators and the characters it lets show nothing (fillers, variation selectors)
// become "\u202E". They would otherwise reorder what the reader sees, split one line
// in two, or make two different texts look alike. Everything else, "é" and "Ü-blox" too, stays as it is;
// text that is printable already comes back unchanged.
std::string PrintableText(std::string_view Text);
