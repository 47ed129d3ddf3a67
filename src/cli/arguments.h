#pragma once

#include <optional>
#include <utility>
#include <vector>

#include <QString>
#include <QStringList>

#include "cli/textprint.h"

// zelv-print's command line. Options left out are nothing here and take the values of the
// settings file.
struct PrintCommand {
    enum class Info { None, Help, Version };
    Info info = Info::None;
    QString paper;                  // "A4"; empty: the settings file's
    std::optional<bool> landscape;  // --landscape / --portrait
    std::optional<QString> margin;  // millimetres, as the margin box holds them
    std::optional<QString> adjust;  // the 行数調整 text: "-3", "0", "+2"
    bool pageNumbers = false;
    bool reduced = false;
    std::optional<FontOption> font;
    QString output;       // -o FILE ("-": the standard output)
    QString destination;  // -d DESTINATION
    QString file;         // FILE, "-" for the standard input
};

// The command, or why it cannot be used (an unknown option, a value out of range, no file or
// more than one).
struct ParsedCommand {
    std::optional<PrintCommand> command;
    QString error;
};
ParsedCommand parsePrintCommand(const QStringList& arguments);

// The settings of the settings file with the command's options put over them.
TextPrintSettings applyCommand(const PrintCommand& command, TextPrintSettings settings);

// The usage text of zelv-print.
QString printUsage();

// The options of a CUPS job (name, value) as the filter takes them; the filter's defaults are
// A4 portrait, margin 0, no adjustment, ＭＳ ゴシック. Options that are not the filter's own
// (copies, sides, number-up, job-uuid, ...) are left to CUPS; an unknown option of the
// filter's own ("zelv-…") or a value it cannot use is an error.
struct FilterSettings {
    std::optional<TextPrintSettings> settings;
    QString error;
};
FilterSettings filterSettings(const std::vector<std::pair<QString, QString>>& options);

// A whole number option value: -10 … +10 as the 行数調整 text; nothing for another value.
std::optional<QString> adjustTextOf(const QString& value);
