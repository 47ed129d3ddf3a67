#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include <QString>

#include "document/geometry.h"
#include "print/printsetup.h"
#include "settings/settingsfile.h"

class Printer;

// The choices a print without a window is made with, as the main window would hold them: the
// paper type text ("Ａ４縦"), margin and adjustment texts, the two check boxes, the font option.
struct TextPrintSettings {
    PageSettings page{QStringLiteral("Ａ４縦"), QStringLiteral("0"), QStringLiteral("0"), false,
                      false};
    FontOption font = FontOption::Gothic;
};

// The settings of Zelv.dat as the main window takes them into its controls: paper type, left
// margin, adjustment, and the font (any text but the two named faces is 機種依存). The check
// boxes are not kept there and start cleared.
TextPrintSettings settingsFromFile(const SettingsLines& lines);

// The paper type text of a paper ("A3", "A4", "B4", "B5", any case) and orientation; empty for
// another paper.
QString paperTypeOf(const QString& paper, bool landscape);
// Whether a paper type text is a landscape one ("…横").
bool isLandscape(const QString& paperType);
// The paper ("A4") of a paper type text; empty for a wrong paper type.
QString paperOf(const QString& paperType);

// The text to print: an open regular file, read from its start.
struct TextInput {
    int fd = -1;
    std::int64_t length = 0;
    QString title;  // the job's and the PDF's title: the file's name
};

// Opens a file to print: "-" is the standard input, which is copied to an unlinked temporary
// file when it is not a regular file itself. Anything but a regular file (a directory, a FIFO,
// a device) is refused without waiting on it. Nothing, with the reason in `error`, when the
// file cannot be used.
std::optional<TextInput> openInput(const QString& path, QString* error);
void closeInput(TextInput& input);

// Whether the text looks like a binary file rather than text: a NUL byte in its first 64 kB
// (UTF-16 with its byte-order mark excepted, which the reading refuses by name).
bool looksBinary(const TextInput& input);

enum class TextPrintStatus {
    Printed,
    Empty,         // the file holds no line: nothing was printed
    BadSettings,   // a margin, adjustment or paper type the window would refuse
    Unreadable,    // the file could not be read, or is in an encoding the program refuses
    PaperRefused,  // the destination does not offer the paper
    Failed,        // the destination or the output failed
};

struct TextPrintResult {
    TextPrintStatus status = TextPrintStatus::Printed;
    QString message;  // why, for the user; empty when printed
    std::int64_t pages = 0;
};

// Prints the text as the main window's 印刷 prints it with these settings, as one run at the
// printer: the same load and cut, the same page loop, paper and font set-up, margin, ".EJECT"
// breaks and page numbers. What the printer has to tell (where a PDF goes, a destination that
// has gone) is passed to `notice`. A printer failure cancels the run: nothing of it is left.
TextPrintResult printText(Printer& printer, const TextInput& input,
                          const TextPrintSettings& settings,
                          const std::function<void(const QString&)>& notice);
