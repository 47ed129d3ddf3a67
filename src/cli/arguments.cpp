/*
 * Turns two kinds of option lists into print settings: the words of a command line and the name
 * and value pairs of a CUPS job. The command line takes two steps, first parsed into a command
 * that records what was given, then laid over settings the caller supplies. Job options go
 * straight into fresh settings. Both paths share the checks for margin, line adjustment and font,
 * so a value is judged alike in either. Errors come back as text beside an empty result, and
 * nothing is printed or opened here.
 */
#include "cli/arguments.h"

namespace {

// The parser does not read this text: an option added to or dropped from parsePrintCommand has to
// be changed here by hand as well.
const QString kUsage = QStringLiteral(
    "Usage: zelv-print [OPTION]... FILE|-\n"
    "Print a text file (Shift-JIS or UTF-8) with the pages Zelv's 印刷 makes.\n"
    "\n"
    "  --paper A3|A4|B4|B5    paper (B4 and B5 are the JIS sizes)\n"
    "  --landscape            landscape (横)\n"
    "  --portrait             portrait (縦)\n"
    "  --margin MM            left margin in millimetres (左余白)\n"
    "  --lines N              lines per page against the paper's count, -10 ... +10 (行数調整)\n"
    "  --page-numbers         print \"- N -\" below every page (ページ番号)\n"
    "  --small                7-point type (縮小印刷)\n"
    "  --font gothic|mincho|printer\n"
    "                         ＭＳ ゴシック, ＭＳ 明朝 or 機種依存\n"
    "  -o FILE.pdf            write one PDF file (\"-\": the standard output)\n"
    "  -d DESTINATION         send one job to this CUPS destination\n"
    "  --help                 show this help and exit\n"
    "  --version              show the version and exit\n"
    "\n"
    "Options left out take the values of the settings file Zelv.dat that the window uses.\n"
    "Without -o and -d the pages go where the window prints: the printer chosen in\n"
    "ｵﾌﾟｼｮﾝ → プリンタ, else the CUPS default, else a PDF file in ~/Documents/Zelv.\n"
    "Exit status: 0 printed, 1 the printing failed, 2 a wrong command line or file.\n");

struct NamedFont {
    const char* name;
    FontOption font;
};
// These words serve both --font and the job option zelv-font. A new entry is accepted by both at
// once, but the usage text and the parser's error message list the names separately.
constexpr NamedFont kFonts[] = {
    {"gothic", FontOption::Gothic},
    {"mincho", FontOption::Mincho},
    {"printer", FontOption::Printer},
};

std::optional<FontOption> fontOf(const QString& value) {
    for (const NamedFont& f : kFonts)
        if (value.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0) return f.font;
    return std::nullopt;
}

// A margin as the margin box takes it: a whole number of millimetres, 0 up.
bool isMargin(const QString& value) {
    // Six digits at most keep the number at 999999 or below, well inside an int. The text itself
    // is passed on, so "007" stays "007".
    if (value.isEmpty() || value.size() > 6) return false;
    // QChar::isDigit also accepts digits of other scripts, such as the full-width "５"; the second
    // test leaves only ASCII 0 to 9. A sign, a blank or a decimal point fails the first.
    for (QChar c : value)
        if (!c.isDigit() || c.unicode() > 0x7F) return false;
    return true;
}

// The papers a job may ask for, by the names CUPS and IPP use for them.
struct MediaName {
    const char* name;
    const char* paper;
};
// Whole names are compared, without regard to case. Plain "b4" and "b5" mean the JIS sizes here,
// and the ISO B names are not in the table, so such a job is refused instead of being laid out for
// a different sheet.
constexpr MediaName kMedia[] = {
    {"a3", "A3"},     {"iso_a3_297x420mm", "A3"},
    {"a4", "A4"},     {"iso_a4_210x297mm", "A4"},
    {"b4", "B4"},     {"jisb4", "B4"},
    {"jis b4", "B4"}, {"jis_b4_257x364mm", "B4"},
    {"b5", "B5"},     {"jisb5", "B5"},
    {"jis b5", "B5"}, {"jis_b5_182x257mm", "B5"},
};

// A media value may be a comma-separated list that also names a tray or a paper kind. The first
// part found in the table decides: "tray-1, iso_a4_210x297mm" gives "A4". Parts that are not known
// are passed over, and the result is empty only when no part matches.
QString paperOfMedia(const QString& value) {
    for (const QString& part : value.split(QLatin1Char(','))) {
        for (const MediaName& m : kMedia)
            if (part.trimmed().compare(QLatin1String(m.name), Qt::CaseInsensitive) == 0)
                return QString::fromLatin1(m.paper);
    }
    return {};
}

// A boolean option of a job: present without a value, or with a value meaning yes.
std::optional<bool> switchOf(const QString& value) {
    // Three answers are possible: yes, no, and nothing for a word that is neither, which the
    // caller reports as an error instead of taking it for no. Case is ignored but blanks are not
    // trimmed.
    const QString v = value.toLower();
    if (v.isEmpty() || v == QLatin1String("true") || v == QLatin1String("yes") ||
        v == QLatin1String("on") || v == QLatin1String("1"))
        return true;
    if (v == QLatin1String("false") || v == QLatin1String("no") || v == QLatin1String("off") ||
        v == QLatin1String("0"))
        return false;
    return std::nullopt;
}

}  // namespace

// Brings the number into one spelling: "3" and "+3" both give "+3", "-0" gives "0", and "-3" keeps
// the minus that QString::number writes. "11" or "two" gives nothing.
std::optional<QString> adjustTextOf(const QString& value) {
    bool ok = false;
    const int n = value.trimmed().toInt(&ok);
    if (!ok || n < -10 || n > 10) return std::nullopt;
    return n > 0 ? QStringLiteral("+%1").arg(n) : QString::number(n);
}

QString printUsage() { return kUsage; }

// Reads from left to right, and a repeated option overwrites its earlier value. The first error
// returns without a command, so a half-filled one never reaches the caller. Checks that need the
// whole line, such as the number of files, wait until after the loop.
ParsedCommand parsePrintCommand(const QStringList& arguments) {
    PrintCommand c;
    QStringList files;
    bool optionsEnd = false;
    for (int i = 0; i < arguments.size(); ++i) {
        const QString& arg = arguments[i];
        // A lone "-" is a file name here, not an option. After "--" everything is, so "--
        // -notes.txt" names the file "-notes.txt".
        if (optionsEnd || arg == QLatin1String("-") || !arg.startsWith(QLatin1Char('-'))) {
            files << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnd = true;
            continue;
        }
        // "--name=value" or "--name value"; -o and -d also as "-oFILE".
        QString name = arg;
        std::optional<QString> inlineValue;
        // The split is at the first "=" only: "--output=a=b.pdf" gives the value "a=b.pdf". The
        // second branch must leave out words starting with "--", or "--paper" would be cut into
        // "--" and "paper". "-oout.pdf" becomes "-o" and "out.pdf".
        if (arg.startsWith(QLatin1String("--")) && arg.contains(QLatin1Char('='))) {
            name = arg.section(QLatin1Char('='), 0, 0);
            inlineValue = arg.section(QLatin1Char('='), 1);
        } else if (!arg.startsWith(QLatin1String("--")) && arg.size() > 2) {
            name = arg.left(2);
            inlineValue = arg.mid(2);
        }
        // Takes the attached value if there is one, else consumes the next argument by moving the
        // loop's index on. The next word is taken even when it begins with "-", which is what lets
        // "--lines -3" work. Call it once per option, since a second call would swallow another
        // argument.
        auto value = [&]() -> std::optional<QString> {
            if (inlineValue) return inlineValue;
            if (i + 1 >= arguments.size()) return std::nullopt;
            return arguments[++i];
        };
        auto flag = [&](bool& target) -> bool {
            if (inlineValue) return false;
            target = true;
            return true;
        };
        const QString missing = QStringLiteral("option %1 needs a value").arg(name);
        // With a value attached, as in "--help=x", neither this test nor the next holds and the
        // word ends up as an unknown option.
        if (name == QLatin1String("--help") && !inlineValue) {
            c.info = PrintCommand::Info::Help;
        } else if (name == QLatin1String("--version") && !inlineValue) {
            c.info = PrintCommand::Info::Version;
        } else if (name == QLatin1String("--paper")) {
            const std::optional<QString> v = value();
            if (!v) return {std::nullopt, missing};
            // Only whether the result is empty matters, so the orientation passed is arbitrary.
            // The real one may still follow in a later argument and is joined to the paper in
            // applyCommand.
            if (paperTypeOf(*v, false).isEmpty())
                return {std::nullopt,
                        QStringLiteral("unknown paper '%1' (A3, A4, B4 or B5)").arg(*v)};
            c.paper = v->toUpper();
        } else if (name == QLatin1String("--landscape") || name == QLatin1String("--portrait")) {
            if (inlineValue)
                return {std::nullopt, QStringLiteral("option %1 takes no value").arg(name)};
            c.landscape = name == QLatin1String("--landscape");
        } else if (name == QLatin1String("--margin")) {
            const std::optional<QString> v = value();
            if (!v) return {std::nullopt, missing};
            if (!isMargin(*v))
                return {std::nullopt,
                        QStringLiteral("margin '%1' is not a whole number of millimetres").arg(*v)};
            c.margin = *v;
        } else if (name == QLatin1String("--lines")) {
            const std::optional<QString> v = value();
            if (!v) return {std::nullopt, missing};
            c.adjust = adjustTextOf(*v);
            if (!c.adjust)
                return {std::nullopt,
                        QStringLiteral("lines '%1' is not a whole number from -10 to +10").arg(*v)};
        } else if (name == QLatin1String("--page-numbers")) {
            if (!flag(c.pageNumbers))
                return {std::nullopt, QStringLiteral("option %1 takes no value").arg(name)};
        } else if (name == QLatin1String("--small")) {
            if (!flag(c.reduced))
                return {std::nullopt, QStringLiteral("option %1 takes no value").arg(name)};
        } else if (name == QLatin1String("--font")) {
            const std::optional<QString> v = value();
            if (!v) return {std::nullopt, missing};
            c.font = fontOf(*v);
            if (!c.font)
                return {std::nullopt,
                        QStringLiteral("unknown font '%1' (gothic, mincho or printer)").arg(*v)};
        } else if (name == QLatin1String("-o") || name == QLatin1String("--output")) {
            const std::optional<QString> v = value();
            if (!v || v->isEmpty()) return {std::nullopt, missing};
            c.output = *v;
        } else if (name == QLatin1String("-d") || name == QLatin1String("--destination")) {
            const std::optional<QString> v = value();
            if (!v || v->isEmpty()) return {std::nullopt, missing};
            c.destination = *v;
        } else {
            return {std::nullopt, QStringLiteral("unknown option '%1'").arg(arg)};
        }
    }
    // Comes before the file checks, so "--help" needs no file. An unknown option anywhere on the
    // line has already returned its error by now, and of --help and --version the later one wins.
    if (c.info != PrintCommand::Info::None) return {c, QString()};
    if (!c.output.isEmpty() && !c.destination.isEmpty())
        return {std::nullopt, QStringLiteral("-o and -d cannot be used together")};
    if (files.isEmpty()) return {std::nullopt, QStringLiteral("no file to print")};
    if (files.size() > 1) return {std::nullopt, QStringLiteral("one file at a time")};
    c.file = files.front();
    return {c, QString()};
}

TextPrintSettings applyCommand(const PrintCommand& command, TextPrintSettings settings) {
    // Tests whether an orientation was given, not which: --portrait holds false and must still
    // enter. Paper and orientation are stored as one type, so changing one means taking the saved
    // type apart and rebuilding it. With A3 landscape saved, --portrait gives A3 portrait. With
    // neither option the saved type passes through untouched.
    if (!command.paper.isEmpty() || command.landscape) {
        // One of the two given: the other is the settings file's, or A4 portrait when its paper
        // type is not one of the table.
        const QString saved = settings.page.paperType;
        const QString paper = !command.paper.isEmpty()    ? command.paper
                              : !paperOf(saved).isEmpty() ? paperOf(saved)
                                                          : QStringLiteral("A4");
        const bool landscape = command.landscape.value_or(isLandscape(saved));
        settings.page.paperType = paperTypeOf(paper, landscape);
    }
    if (command.margin) settings.page.marginText = *command.margin;
    if (command.adjust) settings.page.adjustText = *command.adjust;
    settings.page.pageNumbers = command.pageNumbers;
    settings.page.reduced = command.reduced;
    if (command.font) settings.font = *command.font;
    return settings;
}

// Paper and orientation are gathered in locals and joined after the loop, so "landscape" may come
// before or after "media". Option names are compared in lower case, while error messages show them
// as they were given.
FilterSettings filterSettings(const std::vector<std::pair<QString, QString>>& options) {
    TextPrintSettings s;
    QString paper = QStringLiteral("A4");
    bool landscape = false;
    for (const auto& [name, value] : options) {
        const QString key = name.toLower();
        const QString bad = QStringLiteral("option %1=%2 cannot be used").arg(name, value);
        if (key == QLatin1String("media") || key == QLatin1String("pagesize")) {
            paper = paperOfMedia(value);
            if (paper.isEmpty())
                return {std::nullopt,
                        QStringLiteral("media '%1' is not A3, A4, JIS B4 or JIS B5").arg(value)};
        } else if (key == QLatin1String("landscape")) {
            const std::optional<bool> on = switchOf(value);
            if (!on) return {std::nullopt, bad};
            landscape = *on;
        } else if (key == QLatin1String("orientation-requested")) {
            // In IPP 4 and 5 are the two landscape turns, 3 and 6 the two portrait ones. The page
            // knows only landscape or not, so the reverse turns count as their plain forms.
            if (value == QLatin1String("4") || value == QLatin1String("5"))
                landscape = true;
            else if (value == QLatin1String("3") || value == QLatin1String("6"))
                landscape = false;
            else
                return {std::nullopt, bad};
        } else if (key == QLatin1String("zelv-margin")) {
            if (!isMargin(value)) return {std::nullopt, bad};
            s.page.marginText = value;
        } else if (key == QLatin1String("zelv-lines")) {
            const std::optional<QString> adjust = adjustTextOf(value);
            if (!adjust) return {std::nullopt, bad};
            s.page.adjustText = *adjust;
        } else if (key == QLatin1String("zelv-page-numbers") ||
                   key == QLatin1String("zelv-small")) {
            const std::optional<bool> on = switchOf(value);
            if (!on) return {std::nullopt, bad};
            (key == QLatin1String("zelv-small") ? s.page.reduced : s.page.pageNumbers) = *on;
        } else if (key == QLatin1String("zelv-font")) {
            const std::optional<FontOption> font = fontOf(value);
            if (!font) return {std::nullopt, bad};
            // This test has to stay behind the known "zelv-" names, since it catches whatever is
            // left with that prefix. Names without it match no branch and are skipped without an
            // error.
            s.font = *font;
        } else if (key.startsWith(QLatin1String("zelv-"))) {
            return {std::nullopt, QStringLiteral("unknown option %1").arg(name)};
        }
    }
    s.page.paperType = paperTypeOf(paper, landscape);
    return {s, QString()};
}
