/*
 * Answers a command line that asks for the usage or the version, and returns nothing for any
 * other, which leaves the argument to be taken as a file path.
 */
#include "windows/main/commandline.h"

namespace {

const QByteArray kUsage =
    "Usage: zelv [FILE]\n"
    "\n"
    "Prints plain text files (Shift-JIS or UTF-8) page by page, with preview and editor.\n"
    "Without FILE the main window opens; with FILE, Zelv asks whether to print or to edit it.\n"
    "Everything after the program's name is taken whole as the file's path.\n"
    "\n"
    "  --help       show this text and exit (only as the whole command line)\n"
    "  --version    show the version and exit (only as the whole command line)\n"
    "\n"
    "使い方: zelv [ファイル]\n"
    "ファイルを指定すると、印刷するか編集するかを選ぶ画面が開きます。\n"
    "\n"
    "See zelv(1) for the files Zelv.dat, Zelv.ini and zelv.txt and for printing.\n";

// ZELV_VERSION has to be a string literal, since it is joined to its neighbours at compile time.
const QByteArray kVersion = "zelv " ZELV_VERSION "\n";

}  // namespace

std::optional<QByteArray> informationRequest(
    const QByteArrayList& arguments, const std::function<bool(const QByteArray&)>& fileExists) {
    if (arguments.size() != 1) return std::nullopt;
    const QByteArray& only = arguments.front();
    // Stays null for any other argument, and then the test below never calls fileExists.
    const QByteArray* text = only == "--help" ? &kUsage : only == "--version" ? &kVersion : nullptr;
    // A file really called "--help" is opened like any other file.
    if (!text || fileExists(only)) return std::nullopt;
    return *text;
}
