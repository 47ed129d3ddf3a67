#pragma once

#include <optional>
#include <vector>

#include <QString>

// The help file beside the program and the topics written in it between "【" and "】".

// Reads the help file: every line followed by CR LF, lines ending at CR LF, CR or LF. Nothing
// when the file cannot be opened or is not a regular file (a pipe or a device is never waited
// on). A read that fails part way gives the lines read so far.
std::optional<QString> readHelpText(const QString& path);

struct HelpTopic {
    int position;  // offset of the "【" in the text (CR LF counts as two characters)
    int length;    // through the closing "】"
};

// The topic scan: the search starts at offset 1, so a heading at the very first character is
// not a topic; each later search starts one character past the last heading found. An opening
// bracket with no closing bracket after it is not a topic.
std::vector<HelpTopic> scanHelpTopics(const QString& text);
