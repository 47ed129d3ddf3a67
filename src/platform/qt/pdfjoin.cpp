/*
 * Joins several PDF files of a narrow, simple form into one without rewriting their contents.
 * PdfJoin::read() parses a file into a Part, a list of object positions and reference positions in
 * the original bytes, and returns null for any form it does not handle. add() copies a part's
 * objects to the sink with new numbers, and finish() writes the shared page tree, catalog,
 * cross-reference table and trailer. Parts have to be added in page order, with finish() last.
 * Both share the running byte count, the offset table and a failure flag that stays set once a
 * write fails.
 */
#include "platform/qt/pdfjoin.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <map>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace {

// The joined document's own objects; the parts' objects are numbered after them.
constexpr int kPagesObject = 1;
constexpr int kCatalogObject = 2;
constexpr int kInfoObject = 3;
// Also the initial length of the offset table: slot 0 belongs to the free entry and slots 1 to 3
// to the objects above.
constexpr int kFirstPartObject = 4;
// A cross-reference entry holds an offset of ten digits.
constexpr std::uint64_t kLargestOffset = 9999999999ULL;
constexpr std::size_t kWriteBytes = 256 << 10;

// The null byte counts as white space in PDF.
bool isWhite(char c) {
    return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0';
}
bool isDelimiter(char c) {
    return c == '(' || c == ')' || c == '<' || c == '>' || c == '[' || c == ']' || c == '{' ||
           c == '}' || c == '/' || c == '%';
}
bool isRegular(char c) { return !isWhite(c) && !isDelimiter(c); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isHex(char c) { return isDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::optional<long long> unsignedInteger(std::string_view word) {
    // Eighteen digits fit in a long long, so the value cannot overflow.
    if (word.empty() || word.size() > 18) return std::nullopt;
    long long value = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
    // from_chars accepts a leading minus and stops at the first foreign character. The extra tests
    // make "-5" and "12a" fail, while "0000000017" gives 17.
    if (error != std::errc() || end != word.data() + word.size() || !isDigit(word[0]))
        return std::nullopt;
    return value;
}

// A signed integer or a real, as PDF writes them (no exponent).
bool isNumber(std::string_view word) {
    // At least one digit is required: "4." and "-.5" are numbers, while "+", "." and "1e5" are
    // not.
    std::size_t i = 0;
    if (i < word.size() && (word[i] == '+' || word[i] == '-')) ++i;
    bool digits = false, point = false;
    for (; i < word.size(); ++i) {
        if (isDigit(word[i])) {
            digits = true;
        } else if (word[i] == '.' && !point) {
            point = true;
        } else {
            return false;
        }
    }
    return digits;
}

// Names are views into the scanned bytes, so tokens must not outlive the buffer.
struct Token {
    enum Kind { DictOpen, DictClose, ArrayOpen, ArrayClose, Name, Integer, Reference, Other };
    Kind kind;
    int depth;              // of the token itself: an open and its close share the depth
    std::string_view name;  // of a name, without its slash
    long long value = 0;    // of an integer; the object number of a reference
};

// Where a reference's object number stands in the file.
struct Ref {
    // Spans the object number alone, the "17" of "17 0 R". add() replaces those digits and copies
    // the generation and keyword as they stand.
    std::size_t begin;
    std::size_t end;
    int number;
};

// An object's value (or the trailer's dictionary) read token by token up to the keyword that
// ends it; strings and comments are stepped over whole, so that nothing in them is taken for
// a reference.
struct Scan {
    std::vector<Token> tokens;
    // Stands in ascending file order, since scanning only moves forward; the splicing in add()
    // depends on it.
    std::vector<Ref> refs;
    std::string_view endedBy;  // the keyword
    std::size_t end = 0;       // just after it
};

// Keeps no position of its own. Callers pass one in, so a failed attempt can be dropped by
// discarding the copy of the position.
class Scanner {
public:
    explicit Scanner(std::string_view bytes) : b_(bytes) {}

    std::size_t skipWhite(std::size_t pos) const {
        while (pos < b_.size() && isWhite(b_[pos])) ++pos;
        return pos;
    }
    // Returns an empty view and leaves pos alone at a delimiter, white space or the end. Callers
    // need no separate end check, as an empty word matches no keyword and is no integer.
    std::string_view word(std::size_t& pos) const {
        const std::size_t start = pos;
        while (pos < b_.size() && isRegular(b_[pos])) ++pos;
        return b_.substr(start, pos - start);
    }

    // Reads from `pos` to one of the stop words at the outermost level. False for anything it
    // does not know: an unbalanced dictionary or array, an unterminated string, a keyword of
    // another kind, a procedure.
    bool scan(std::size_t pos, std::initializer_list<std::string_view> stops, Scan& s) const {
        // The brackets still open. Its size is the current depth, and its top tells which closing
        // bracket may come next.
        std::vector<char> open;
        for (;;) {
            pos = skipWhite(pos);
            if (pos >= b_.size()) return false;
            const int depth = static_cast<int>(open.size());
            const char c = b_[pos];
            if (c == '%') {
                while (pos < b_.size() && b_[pos] != '\n' && b_[pos] != '\r') ++pos;
            } else if (c == '(') {
                if (!skipString(pos)) return false;
                s.tokens.push_back({Token::Other, depth, {}});
            } else if (c == '<' && pos + 1 < b_.size() && b_[pos + 1] == '<') {
                s.tokens.push_back({Token::DictOpen, depth, {}});
                open.push_back('<');
                pos += 2;
            } else if (c == '<') {
                if (!skipHexString(pos)) return false;
                s.tokens.push_back({Token::Other, depth, {}});
            } else if (c == '>') {
                // Hex strings consume their own closing bracket, so one met here must be half of a
                // ">>" that closes a dictionary.
                if (pos + 1 >= b_.size() || b_[pos + 1] != '>' || open.empty() ||
                    open.back() != '<')
                    return false;
                open.pop_back();
                // depth was taken before the pop, so one less gives the close the depth of its
                // open. In "<< /K [ 1 ] >>" the depths are 0, 1, 1, 2, 1, 0.
                s.tokens.push_back({Token::DictClose, depth - 1, {}});
                pos += 2;
            } else if (c == '[') {
                s.tokens.push_back({Token::ArrayOpen, depth, {}});
                open.push_back('[');
                ++pos;
            } else if (c == ']') {
                if (open.empty() || open.back() != '[') return false;
                open.pop_back();
                s.tokens.push_back({Token::ArrayClose, depth - 1, {}});
                ++pos;
            } else if (c == '/') {
                ++pos;
                // The name is kept as spelled. An escape such as #70 is not decoded, so an escaped
                // key does not match its plain form.
                s.tokens.push_back({Token::Name, depth, word(pos)});
            } else if (isDelimiter(c)) {
                return false;  // a procedure, or a stray closing parenthesis
            } else {
                const std::size_t start = pos;
                const std::string_view w = word(pos);
                if (const std::optional<long long> n = unsignedInteger(w)) {
                    // An integer may begin a reference, so this looks ahead on a copy of the
                    // position. "5 0 R" becomes one token, while "5 0 4" stays three integers.
                    if (std::size_t after = pos; reference(after)) {
                        // Keeps the object number well within int for the cast below.
                        if (*n > 1 << 30) return false;
                        s.refs.push_back(Ref{start, start + w.size(), static_cast<int>(*n)});
                        s.tokens.push_back({Token::Reference, depth, {}, *n});
                        pos = after;
                    } else {
                        s.tokens.push_back({Token::Integer, depth, {}, *n});
                    }
                    continue;
                }
                for (std::string_view stop : stops)
                    if (w == stop) {
                        // A stop word inside an open dictionary or array means the value is
                        // incomplete.
                        if (!open.empty()) return false;
                        s.endedBy = stop;
                        s.end = pos;
                        return true;
                    }
                // Any other keyword is refused rather than skipped, since its meaning for the
                // surrounding value is unknown.
                if (w != "true" && w != "false" && w != "null" && !isNumber(w)) return false;
                s.tokens.push_back({Token::Other, depth, {}});
            }
        }
    }

private:
    // After an object number: " G R", a generation and the reference keyword.
    bool reference(std::size_t& pos) const {
        // White space is required before both the generation and the R, and R must be a whole
        // word. pos moves only on success.
        std::size_t p = skipWhite(pos);
        if (p == pos || !unsignedInteger(word(p))) return false;
        const std::size_t beforeR = p;
        p = skipWhite(p);
        if (p == beforeR || word(p) != "R") return false;
        pos = p;
        return true;
    }
    bool skipString(std::size_t& pos) const {
        // Starts on the opening parenthesis, which raises the depth to 1. Balanced inner
        // parentheses need no escape in PDF, so only the one that returns the depth to 0 ends the
        // string.
        int depth = 0;
        while (pos < b_.size()) {
            const char c = b_[pos++];
            if (c == '\\') {
                // Steps over the escaped character, so that "\)" does not close the string. A
                // backslash as the last byte puts pos past the end, which ends the loop with
                // false.
                ++pos;
            } else if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                return pos <= b_.size();
            }
        }
        return false;
    }
    bool skipHexString(std::size_t& pos) const {
        for (++pos; pos < b_.size() && b_[pos] != '>'; ++pos)
            if (!isHex(b_[pos]) && !isWhite(b_[pos])) return false;
        if (pos >= b_.size()) return false;
        ++pos;
        return true;
    }

    std::string_view b_;
};

// The entries of a dictionary's outermost level: key to the index of its value's first token.
// Empty when the tokens are not one dictionary of names and values.
std::optional<std::map<std::string_view, std::size_t>> entries(const std::vector<Token>& t) {
    // The first and last tokens must be a brace pair at depth 0; the walk below then stays between
    // them.
    if (t.size() < 2 || t.front().kind != Token::DictOpen || t.back().kind != Token::DictClose ||
        t.front().depth != 0 || t.back().depth != 0)
        return std::nullopt;
    std::map<std::string_view, std::size_t> keys;
    std::size_t i = 1;
    while (i + 1 < t.size()) {
        if (t[i].kind != Token::Name || t[i].depth != 1) return std::nullopt;
        const std::size_t value = i + 1;
        if (value >= t.size() - 1) return std::nullopt;
        // When a key is repeated, the later value wins.
        keys[t[i].name] = value;
        i = value + 1;
        if (t[value].kind == Token::DictOpen || t[value].kind == Token::ArrayOpen) {
            // A nested value closes at depth 1, the depth of its open, while anything closing
            // inside it is deeper. For "<< /A [ 1 2 ] /B 3 >>" the array closes at token 5, the
            // next key is token 6, and the result is A at 2 and B at 7.
            while (i < t.size() && !(t[i].depth == 1 && (t[i].kind == Token::DictClose ||
                                                         t[i].kind == Token::ArrayClose)))
                ++i;
            ++i;
        } else if (t[value].kind == Token::DictClose || t[value].kind == Token::ArrayClose) {
            return std::nullopt;
        }
    }
    // The walk must land exactly on the closing token; otherwise a value ran past it.
    if (i != t.size() - 1) return std::nullopt;
    return keys;
}

bool isName(const std::vector<Token>& t, std::size_t i, std::string_view name) {
    return t[i].kind == Token::Name && t[i].name == name;
}

}  // namespace

struct PdfJoin::Part {
    // Owns the file. Objects and references are offsets into it, so an object's contents are not
    // copied until add() writes them.
    std::string bytes;
    std::string header;  // the version line and the binary comment
    struct Object {
        int number = 0;
        std::size_t begin = 0;  // just after "N 0 obj"
        std::size_t end = 0;    // just after "endobj"
        std::vector<Ref> refs;
    };
    std::vector<Object> objects;  // in the file's order, without the catalog, page tree, info
    // Kept apart from the other objects because the joined document has one information object,
    // taken from the first part.
    std::optional<Object> info;
    std::vector<int> kids;  // the pages in order
    int pagesRoot = 0;
    int catalog = 0;
    // Sets the size of the table in add() that maps old numbers to new.
    int largestNumber = 0;
};

namespace {

using Part = PdfJoin::Part;

// The cross-reference table the file ends with: object number to offset, and the trailer.
struct CrossReference {
    // Holds the entries in use; free ones are left out, so a reference to one later counts as
    // unresolved.
    std::map<int, std::size_t> offsets;
    Scan trailer;
};

std::optional<CrossReference> readCrossReference(std::string_view b) {
    const Scanner scanner(b);
    // Searches from the end, so that the last cross-reference section is the one used.
    const std::size_t mark = b.rfind("startxref");
    if (mark == std::string_view::npos) return std::nullopt;
    std::size_t pos = scanner.skipWhite(mark + 9);
    const std::optional<long long> start = unsignedInteger(scanner.word(pos));
    pos = scanner.skipWhite(pos);
    // The table has to lie before the keyword that points to it, which also keeps the offset
    // inside the buffer.
    if (!start || b.substr(pos, 5) != "%%EOF" || static_cast<std::size_t>(*start) >= mark)
        return std::nullopt;
    pos = static_cast<std::size_t>(*start);
    // An offset that points at anything but "xref" is a cross-reference stream.
    if (scanner.word(pos) != "xref") return std::nullopt;
    CrossReference x;
    // Each round reads one subsection, a first number and a count followed by that many entries,
    // until the trailer. At the end of the bytes the word is empty, so the integer test fails and
    // the loop cannot run on.
    for (;;) {
        pos = scanner.skipWhite(pos);
        std::size_t p = pos;
        const std::string_view w = scanner.word(p);
        if (w == "trailer") {
            pos = p;
            break;
        }
        const std::optional<long long> first = unsignedInteger(w);
        p = scanner.skipWhite(p);
        const std::optional<long long> count = unsignedInteger(scanner.word(p));
        // Limits object numbers to about 16.7 million, which bounds the tables sized by them. Two
        // values of at most 18 digits cannot overflow the sum.
        if (!first || !count || *first + *count > 1 << 24) return std::nullopt;
        for (long long k = 0; k < *count; ++k) {
            p = scanner.skipWhite(p);
            const std::optional<long long> offset = unsignedInteger(scanner.word(p));
            p = scanner.skipWhite(p);
            const std::optional<long long> generation = unsignedInteger(scanner.word(p));
            p = scanner.skipWhite(p);
            const std::string_view kind = scanner.word(p);
            if (!offset || !generation || (kind != "n" && kind != "f")) return std::nullopt;
            if (kind == "f") continue;
            // Objects are written with generation 0, so entries with another generation are
            // refused.
            if (*generation != 0 || static_cast<std::size_t>(*offset) >= b.size())
                return std::nullopt;
            x.offsets[static_cast<int>(*first + k)] = static_cast<std::size_t>(*offset);
        }
        pos = p;
    }
    if (!scanner.scan(pos, {"startxref"}, x.trailer)) return std::nullopt;
    return x;
}

// One object at its offset: its value read, and a stream's bytes stepped over by the length
// its dictionary gives (directly, or in an object of its own).
struct ReadObject {
    Part::Object object;
    Scan value;
};

// Declared ahead because readObject() and lengthObject() call each other.
std::optional<ReadObject> readObject(std::string_view b, int number, std::size_t offset,
                                     const std::map<int, std::size_t>& offsets, bool lengthOnly);

std::optional<long long> lengthObject(std::string_view b, int number,
                                      const std::map<int, std::size_t>& offsets) {
    const auto it = offsets.find(number);
    if (it == offsets.end()) return std::nullopt;
    // The last argument refuses a stream here. A stream whose length refers back to a stream would
    // otherwise recurse without end.
    const std::optional<ReadObject> o = readObject(b, number, it->second, offsets, true);
    if (!o || o->value.endedBy != "endobj" || o->value.tokens.size() != 1 ||
        o->value.tokens[0].kind != Token::Integer)
        return std::nullopt;
    return o->value.tokens[0].value;
}

std::optional<ReadObject> readObject(std::string_view b, int number, std::size_t offset,
                                     const std::map<int, std::size_t>& offsets, bool lengthOnly) {
    const Scanner scanner(b);
    std::size_t pos = offset;
    const std::optional<long long> n = unsignedInteger(scanner.word(pos));
    pos = scanner.skipWhite(pos);
    const std::optional<long long> generation = unsignedInteger(scanner.word(pos));
    pos = scanner.skipWhite(pos);
    // The number at the offset must be the one the table promised. An unreadable number is an
    // empty optional, which also compares unequal.
    if (n != number || generation != 0 || scanner.word(pos) != "obj") return std::nullopt;
    ReadObject o;
    o.object.number = number;
    o.object.begin = pos;
    if (!scanner.scan(pos, {"endobj", "stream"}, o.value)) return std::nullopt;
    o.object.refs = o.value.refs;
    if (o.value.endedBy == "endobj") {
        o.object.end = o.value.end;
        return o;
    }
    if (lengthOnly) return std::nullopt;
    // The stream's extent comes from its dictionary alone, because its data may contain any bytes,
    // even "endstream".
    const auto keys = entries(o.value.tokens);
    if (!keys || !keys->count("Length")) return std::nullopt;
    const Token& length = o.value.tokens[keys->at("Length")];
    std::optional<long long> bytes;
    if (length.kind == Token::Integer) bytes = length.value;
    if (length.kind == Token::Reference)
        bytes = lengthObject(b, static_cast<int>(length.value), offsets);
    if (!bytes) return std::nullopt;
    pos = o.value.end;
    // The keyword must be followed by CR LF or LF. A lone CR is refused, as it could not be told
    // from the first data byte.
    if (b.substr(pos, 2) == "\r\n")
        pos += 2;
    else if (b.substr(pos, 1) == "\n")
        ++pos;
    else
        return std::nullopt;
    // Compares with the bytes that remain instead of adding to pos, so a huge length cannot
    // overflow.
    if (static_cast<unsigned long long>(*bytes) > b.size() - pos) return std::nullopt;
    pos += static_cast<std::size_t>(*bytes);
    if (b.substr(pos, 2) == "\r\n")
        pos += 2;
    else if (pos < b.size() && (b[pos] == '\n' || b[pos] == '\r'))
        ++pos;
    // Checks the length: "endstream" has to stand exactly where the data ends, apart from one
    // optional line break.
    if (scanner.word(pos) != "endstream") return std::nullopt;
    pos = scanner.skipWhite(pos);
    if (scanner.word(pos) != "endobj") return std::nullopt;
    o.object.end = pos;
    return o;
}

// Gives nothing both for a missing key and for a value written in place. Callers that must tell
// the two apart check the key themselves, as read() does for Info.
std::optional<int> referenceAt(const std::vector<Token>& t,
                               const std::map<std::string_view, std::size_t>& keys,
                               std::string_view key) {
    const auto it = keys.find(key);
    if (it == keys.end() || t[it->second].kind != Token::Reference) return std::nullopt;
    return static_cast<int>(t[it->second].value);
}

// The catalog holds nothing but its page tree: anything more (outlines, names, structure) would
// be lost in the joined document.
std::optional<int> pageTreeOf(const Scan& catalog) {
    const auto keys = entries(catalog.tokens);
    // Exactly two keys, so a Type and a Pages entry and nothing beside them.
    if (!keys || keys->size() != 2 || !keys->count("Type") ||
        !isName(catalog.tokens, keys->at("Type"), "Catalog"))
        return std::nullopt;
    return referenceAt(catalog.tokens, *keys, "Pages");
}

// The pages of a page tree of one level, which inherits nothing to them.
std::optional<std::vector<int>> kidsOf(const Scan& tree) {
    const std::vector<Token>& t = tree.tokens;
    const auto keys = entries(t);
    // Exactly three keys. An inheritable entry such as Resources or MediaBox on the tree would be
    // lost once the pages move to the joined tree.
    if (!keys || keys->size() != 3 || !keys->count("Type") ||
        !isName(t, keys->at("Type"), "Pages") || !keys->count("Kids") || !keys->count("Count"))
        return std::nullopt;
    std::size_t i = keys->at("Kids");
    if (t[i].kind != Token::ArrayOpen) return std::nullopt;
    std::vector<int> kids;
    for (++i; i < t.size() && t[i].kind == Token::Reference; ++i)
        kids.push_back(static_cast<int>(t[i].value));
    // Count must equal the number of direct children. typeAllowed() then makes sure that each
    // child is a page and not a further tree.
    const Token& count = t[keys->at("Count")];
    if (i >= t.size() || t[i].kind != Token::ArrayClose || count.kind != Token::Integer ||
        count.value != static_cast<long long>(kids.size()) || kids.empty())
        return std::nullopt;
    return kids;
}

// A page of the tree: its parent is the tree; anything that is itself a page tree, an object
// stream or a cross-reference stream is a form this does not join.
bool typeAllowed(const Scan& value, int number, int pagesRoot, bool isKid) {
    const std::vector<Token>& t = value.tokens;
    // Numbers, arrays and other plain values are fine as ordinary objects but cannot be pages.
    if (t.empty() || t.front().kind != Token::DictOpen) return !isKid;
    const auto keys = entries(t);
    if (!keys) return false;
    const auto type = keys->find("Type");
    const bool page = type != keys->end() && isName(t, type->second, "Page");
    if (type != keys->end() &&
        (isName(t, type->second, "ObjStm") || isName(t, type->second, "XRef") ||
         (isName(t, type->second, "Pages") && number != pagesRoot)))
        return false;
    // Works both ways: a listed child must be a page, and a page missing from the list is refused
    // as well.
    if (isKid != page) return false;
    return !isKid || referenceAt(t, *keys, "Parent") == pagesRoot;
}

}  // namespace

std::shared_ptr<const PdfJoin::Part> PdfJoin::read(std::string pdf) {
    auto part = std::make_shared<Part>();
    part->bytes = std::move(pdf);
    // Taken only after the string is in its final place, since moving a short string would leave
    // the view pointing at the old buffer.
    const std::string_view b = part->bytes;
    // "%PDF-1.x" and the comment of high bytes that marks the file as binary.
    if (b.substr(0, 7) != "%PDF-1.") return nullptr;
    std::size_t headerEnd = b.find('\n');
    if (headerEnd == std::string_view::npos) return nullptr;
    // The second line belongs to the header only if it is a comment; otherwise the header is the
    // version line alone.
    if (b.substr(headerEnd + 1, 1) == "%") headerEnd = b.find('\n', headerEnd + 1);
    if (headerEnd == std::string_view::npos) return nullptr;
    part->header = std::string(b.substr(0, headerEnd + 1));

    const std::optional<CrossReference> x = readCrossReference(b);
    if (!x) return nullptr;
    const auto trailer = entries(x->trailer.tokens);
    if (!trailer) return nullptr;
    // Any other key refuses the file. Prev, for example, means older cross-reference sections, and
    // Encrypt means contents that cannot simply be copied.
    for (const auto& [key, value] : *trailer)
        if (key != "Size" && key != "Root" && key != "Info" && key != "ID") return nullptr;
    const std::optional<int> root = referenceAt(x->trailer.tokens, *trailer, "Root");
    const std::optional<int> info = referenceAt(x->trailer.tokens, *trailer, "Info");
    // An Info entry that is present but not a reference is refused instead of being dropped.
    if (!root || (trailer->count("Info") && !info)) return nullptr;

    std::map<int, ReadObject> objects;
    for (const auto& [number, offset] : x->offsets) {
        // Reads every object in use, even unreferenced ones, so a single one that cannot be parsed
        // refuses the whole file.
        std::optional<ReadObject> o = readObject(b, number, offset, x->offsets, false);
        if (!o) return nullptr;
        objects.emplace(number, std::move(*o));
    }
    const auto catalog = objects.find(*root);
    if (catalog == objects.end()) return nullptr;
    const std::optional<int> tree = pageTreeOf(catalog->second.value);
    if (!tree || !objects.count(*tree)) return nullptr;
    const std::optional<std::vector<int>> kids = kidsOf(objects.at(*tree).value);
    if (!kids) return nullptr;
    part->pagesRoot = *tree;
    part->catalog = *root;
    part->kids = *kids;

    std::unordered_map<int, bool> isKid;
    for (int kid : *kids) {
        // A page must exist and be listed only once.
        if (!objects.count(kid) || isKid.count(kid)) return nullptr;
        isKid[kid] = true;
    }
    std::vector<std::pair<std::size_t, int>> order;  // offset, number
    for (const auto& [number, o] : objects) {
        if (!typeAllowed(o.value, number, *tree, isKid.count(number) > 0)) return nullptr;
        // References must lead to an object that was read, so add() finds a new number for each.
        // The catalog may not be a target, because it is replaced; the page tree may, because
        // pages name it as their parent.
        for (const Ref& ref : o.object.refs)
            if (!objects.count(ref.number) || ref.number == *root) return nullptr;
        part->largestNumber = std::max(part->largestNumber, number);
        if (number != *root && number != *tree && (!info || number != *info))
            order.emplace_back(x->offsets.at(number), number);
    }
    if (info) {
        if (!objects.count(*info)) return nullptr;
        part->info = objects.at(*info).object;
    }
    // The map is ordered by number; sorting by offset restores the order in the file.
    std::sort(order.begin(), order.end());
    for (const auto& [offset, number] : order) part->objects.push_back(objects.at(number).object);
    return part;
}

PdfJoin::PdfJoin(Sink sink) : sink_(std::move(sink)) {}

PdfJoin::~PdfJoin() = default;

bool PdfJoin::write(const std::string& bytes) {
    if (failed_) return false;
    // Checks the limit before the sink is called. Either failure sets the flag, and later calls
    // then return false without reaching the sink.
    if (written_ + bytes.size() > kLargestOffset || !sink_(bytes.data(), bytes.size())) {
        failed_ = true;
        return false;
    }
    // Counts only what the sink accepted. Added to the length of the pending text, it gives
    // absolute file offsets.
    written_ += bytes.size();
    return true;
}

bool PdfJoin::add(const Part& part) {
    if (failed_) return false;
    std::string out;
    // Leaves a quarter above the flush size, so that small objects passing the limit do not force
    // a reallocation.
    out.reserve(kWriteBytes + kWriteBytes / 4);
    // Only the first part supplies the header. The offset table starts with slots for the fixed
    // objects, so the next free number is 4.
    if (!started_) {
        out += part.header;
        offsets_.assign(kFirstPartObject, 0);
    }
    // The part's numbers to the joined document's: its page tree and catalog are the joined
    // document's own, the rest follow in the order they stand in the file.
    std::vector<int> numbers(static_cast<std::size_t>(part.largestNumber) + 1, 0);
    numbers[static_cast<std::size_t>(part.pagesRoot)] = kPagesObject;
    numbers[static_cast<std::size_t>(part.catalog)] = kCatalogObject;
    // Applies to every part, so references to a later part's information object lead to the shared
    // one even though its own is not copied.
    if (part.info) numbers[static_cast<std::size_t>(part.info->number)] = kInfoObject;
    // All numbers are given out before anything is copied, because an object may refer to one
    // further on. If the table has 4 slots, old objects 7 and 9 become 4 and 5, and the next part
    // starts at 6.
    for (const Part::Object& o : part.objects) {
        numbers[static_cast<std::size_t>(o.number)] = static_cast<int>(offsets_.size());
        offsets_.push_back(0);
    }
    const auto copy = [&](const Part::Object& o, int number) {
        // Has to be taken before the object's first byte is appended; the pending text has not
        // been counted in written_ yet.
        offsets_[static_cast<std::size_t>(number)] = written_ + out.size();
        out += std::to_string(number);
        out += " 0 obj";
        std::size_t from = o.begin;
        // Copies the stretches between references unchanged and replaces just the digits: with 12
        // mapped to 31, "/Font 12 0 R" becomes "/Font 31 0 R". Stream data falls in the last
        // stretch, as it is not scanned for references.
        for (const Ref& ref : o.refs) {
            out.append(part.bytes, from, ref.begin - from);
            out += std::to_string(numbers[static_cast<std::size_t>(ref.number)]);
            from = ref.end;
        }
        out.append(part.bytes, from, o.end - from);
        out += '\n';
        // Handed on in pieces, so that a part is never held twice.
        if (out.size() >= kWriteBytes) {
            // The result can be ignored here, since a failure sets failed_ and the write that ends
            // add() then reports it. Clearing afterwards keeps the offsets right, because written_
            // has grown by the same amount.
            write(out);
            out.clear();
        }
    };
    for (const Part::Object& o : part.objects) copy(o, numbers[static_cast<std::size_t>(o.number)]);
    // Must come before started_ is set, which is what limits this to the first part.
    if (!started_ && part.info) copy(*part.info, kInfoObject);
    started_ = true;
    // Appends the pages under their new numbers, so the order of the add() calls is the page order
    // of the joined document.
    for (int kid : part.kids) kids_.push_back(numbers[static_cast<std::size_t>(kid)]);
    return write(out);
}

bool PdfJoin::finish() {
    // Without a part there is no header, no pages and no offset table to write.
    if (!started_ || failed_) return false;
    std::string out;
    const auto begin = [&](int number) {
        // Fills the slot reserved for a fixed object. These objects can come last in the file
        // because readers find them through their offsets.
        offsets_[static_cast<std::size_t>(number)] = written_ + out.size();
        out += std::to_string(number) + " 0 obj\n";
    };
    begin(kPagesObject);
    out += "<< /Type /Pages\n   /Kids [";
    for (int kid : kids_) out += ' ' + std::to_string(kid) + " 0 R";
    out += " ]\n   /Count " + std::to_string(kids_.size()) + "\n>>\nendobj\n";
    begin(kCatalogObject);
    out += "<< /Type /Catalog\n   /Pages " + std::to_string(kPagesObject) + " 0 R\n>>\nendobj\n";
    // Offset 0 means not yet written, as the header always comes first. When the first part has no
    // information object, an empty one is written, because the trailer refers to it in any case.
    if (offsets_[kInfoObject] == 0) {
        begin(kInfoObject);
        out += "<< >>\nendobj\n";
    }
    // Taken once the last object is in place; startxref below repeats this position.
    const std::uint64_t xref = written_ + out.size();
    out += "xref\n0 " + std::to_string(offsets_.size()) + "\n0000000000 65535 f \n";
    char entry[32];
    for (std::size_t i = 1; i < offsets_.size(); ++i) {
        // Entries must be exactly 20 bytes, line end included: offset 1234 gives "0000001234 00000
        // n", a space and a newline. The limit in write() keeps offsets within ten digits.
        std::snprintf(entry, sizeof entry, "%010llu 00000 n \n",
                      static_cast<unsigned long long>(offsets_[i]));
        out += entry;
    }
    // Size is one more than the highest object number, which the table's length already is because
    // slot 0 counts.
    out += "trailer\n<< /Size " + std::to_string(offsets_.size()) + "\n   /Root " +
           std::to_string(kCatalogObject) + " 0 R\n   /Info " + std::to_string(kInfoObject) +
           " 0 R\n>>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return write(out);
}
