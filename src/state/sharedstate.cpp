/*
 * Derives page geometry from the settings and stores it in the shared state, testing each optional
 * result before the first write.
 */
#include "state/sharedstate.h"

bool computeWidth(const PageSettings& settings, SharedState& state) {
    const std::optional<std::int32_t> width = lineWidthOf(settings);
    if (!width) return false;
    state.leftMarginChars = leftMarginCharsOf(settings);
    state.lineWidthBytes = *width;
    return true;
}

bool computeLinesPerPage(const PageSettings& settings, SharedState& state) {
    const std::optional<std::int64_t> lines = linesPerPageOf(settings);
    if (!lines) return false;
    // Both functions refresh the margin, so neither relies on the other having run.
    state.leftMarginChars = leftMarginCharsOf(settings);
    state.linesPerPage = *lines;
    return true;
}
