#pragma once

#include <string>

namespace rs {

// Shows the text in the page's message box in place of the game (the page's
// loader provides the box; without it the text goes nowhere).
void showPageMessage(const std::string& text);
// Takes the message away again: the game shows.
void hidePageMessage();

}  // namespace rs
