#pragma once
#include <cstddef>
#include <string>

namespace rs {

// The words the game has for a ring: its number, and its form and gem, all
// from the round count (the form is level % 3, the gem's material level % 2).

// "1,000": the digits in groups of three, into out (always closed with a zero); the length written.
size_t writeGrouped(int number, char* out, size_t size);
// "Ring 1,000" into out (always closed with a zero); the length written.
size_t writeRingName(int number, char* out, size_t size);
std::string ringName(int number);
// "Gold bezel ring, cushion emerald": what the ring of a count is made of.
size_t writeRingMaking(int level, char* out, size_t size);
std::string ringMaking(int level);

}  // namespace rs
