#pragma once

#include <cstdint>

#include <QString>

// What the find window searches for and where the last step left off; shared by the preview, the
// editor and the help viewer, which search with it.
struct FindState {
    QString text;
    bool matchCase = false;      // letter case must match
    std::int32_t lastPos = 0;    // where the last match was, in the searched text
    bool isFirst = false;        // the next step is the first of a new search

    // A new search from the top: the next step is the first one.
    void restart() {
        isFirst = true;
        lastPos = 0;
    }
};
