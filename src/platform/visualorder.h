#pragma once

#include <vector>

// Right-to-left letters (Hebrew, Arabic and their presentation forms): a line that holds one is
// put in visual order.
bool isRightToLeftLetter(char32_t c);

// A line of cells, one base character a cell, in the visual order FriBidi gives a left-to-right
// paragraph: which cell stands where from the left, and, by cell, whether it stands in a
// right-to-left run and the presentation form an Arabic letter takes joined to its neighbours
// (its own base when none; no ligatures, so every letter keeps its cell).
struct VisualOrder {
    std::vector<int> visualToLogical;
    std::vector<bool> rightToLeft;
    std::vector<char32_t> joinedForms;
};
// Empty when FriBidi cannot order the line.
VisualOrder visualOrderOf(const std::vector<char32_t>& bases);
