/*
 * Puts one line through FriBidi: ordering comes first, because the Arabic joining after it needs
 * the levels that ordering gives.
 */
#include "platform/visualorder.h"

#include <fribidi.h>

// Whole ranges count, not letters alone: the Arabic digit U+0660 lies in the first and gives true.
bool isRightToLeftLetter(char32_t c) {
    return (c >= 0x590 && c <= 0x8FF) || (c >= 0xFB1D && c <= 0xFDFF) ||
           (c >= 0xFE70 && c <= 0xFEFF);
}

VisualOrder visualOrderOf(const std::vector<char32_t>& bases) {
    const auto n = static_cast<FriBidiStrIndex>(bases.size());
    std::vector<FriBidiChar> chars(bases.begin(), bases.end());
    std::vector<FriBidiStrIndex> visualToLogical(bases.size());
    std::vector<FriBidiLevel> levels(bases.size());
    // The base direction is left to right: for A, alef, bet, visualToLogical becomes 0, 2, 1.
    FriBidiParType direction = FRIBIDI_PAR_LTR;
    if (!fribidi_log2vis(chars.data(), n, &direction, nullptr, nullptr, visualToLogical.data(),
                         levels.data()))
        return {};
    std::vector<FriBidiCharType> types(bases.size());
    fribidi_get_bidi_types(chars.data(), n, types.data());
    std::vector<FriBidiArabicProp> joining(bases.size());
    fribidi_get_joining_types(chars.data(), n, joining.data());
    fribidi_join_arabic(types.data(), n, levels.data(), joining.data());
    std::vector<FriBidiChar> forms = chars;
    // Only the presentation-form flag is passed, not the ligature one, so lam and alef stay two
    // cells.
    fribidi_shape(FRIBIDI_FLAG_SHAPE_ARAB_PRES, levels.data(), n, joining.data(), forms.data());
    VisualOrder order;
    order.visualToLogical.assign(visualToLogical.begin(), visualToLogical.end());
    order.joinedForms.assign(forms.begin(), forms.end());
    order.rightToLeft.reserve(bases.size());
    for (FriBidiLevel level : levels) order.rightToLeft.push_back(FRIBIDI_LEVEL_IS_RTL(level));
    return order;
}
