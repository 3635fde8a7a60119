#include "scan/legacy.hpp"

#include <dirent.h>
#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <fstream>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>

namespace tallix::scan {

namespace {

// UTF-32 in this machine's byte order: what iconv converts into.
constexpr const char* kNativeUtf32 = std::endian::native == std::endian::little ? "UTF-32LE" : "UTF-32BE";

// The legacy encodings named so far; a deque keeps references stable.
struct Registry {
    std::mutex lock;
    std::deque<LegacyCodec> codecs;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Lower-case letters and digits only: the form two spellings of one name
// share ("Shift_JIS", "shift-jis").
std::string reduced(std::string_view name) {
    std::string out;
    for (const char ch : name) {
        if (ch == '-' || ch == '_') continue;
        out.push_back(ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch);
    }
    return out;
}

std::string upperCased(std::string_view name) {
    std::string out(name);
    for (char& ch : out) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return out;
}

// Letters, digits and . : ( ) + - _ , as iconv's names have; never its
// "//" suffixes.
bool isEncodingName(std::string_view name) {
    if (name.empty() || name.size() > 64) return false;
    return std::all_of(name.begin(), name.end(), [](char ch) {
        return (ch >= 'A' && ch <= 'Z') || (ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9') ||
               std::string_view(".:()+-_").find(ch) != std::string_view::npos;
    });
}

// Multibyte encodings that are ASCII where a byte is below 0x80 and never
// hold 0x0A inside a sequence, by their reduced names: a file in one may be
// cut after any line feed. Stateful ones (ISO-2022-*, UTF-7) and the
// wider ones are not among them.
bool splitsAtLineFeedsByName(std::string_view name) {
    static constexpr std::string_view kNames[] = {
        "sjis",    "shiftjis", "mskanji",   "csshiftjis", "windows31j", "cp932",  "eucjp", "ujis",
        "eucjpms", "euckr",    "uhc",       "cp949",      "euccn",      "gb2312", "gbk",   "cp936",
        "gb18030", "big5",     "big5hkscs", "cnbig5",     "cp950",      "euctw",  "johab",
    };
    const std::string r = reduced(name);
    return std::find(std::begin(kNames), std::end(kNames), r) != std::end(kNames);
}

// Fills the table of a single-byte encoding: every byte converted alone
// from the initial state gives exactly one code point or is refused.
// False when some byte does anything else (a lead byte, a shift, a
// character held back to compose with the next).
bool probeSingleByte(Iconv& cd, LegacyCodec& codec) {
    for (unsigned b = 0; b < 256; ++b) {
        ::iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        char in[1] = {static_cast<char>(b)};
        char* from = in;
        std::size_t left = 1;
        std::uint32_t out[2];
        char* to = reinterpret_cast<char*>(out);
        std::size_t room = sizeof out;
        const std::size_t r = ::iconv(cd.get(), &from, &left, &to, &room);
        if (r == static_cast<std::size_t>(-1)) {
            if (errno != EILSEQ || left != 1) return false;
            codec.table[b] = kRefusedByte;
        } else if (left == 0 && room == sizeof out - sizeof out[0]) {
            codec.table[b] = out[0];
        } else {
            return false;
        }
    }
    return true;
}

}  // namespace

Iconv::Iconv(const std::string& from) : cd_(::iconv_open(kNativeUtf32, from.c_str())) {}

Iconv::~Iconv() {
    if (ok()) ::iconv_close(cd_);
}

Result<Encoding> openLegacy(std::string_view name) {
    if (!isEncodingName(name)) return fail("not an encoding name");
    const std::string label = upperCased(name);
    Registry& reg = registry();
    const std::scoped_lock held(reg.lock);
    for (std::size_t k = 0; k < reg.codecs.size(); ++k) {
        if (reg.codecs[k].label == label) {
            return static_cast<Encoding>(kFirstLegacy + k);
        }
    }
    if (kFirstLegacy + reg.codecs.size() > 255) return fail("too many encodings");
    LegacyCodec codec;
    codec.label = label;
    codec.iconvName = std::string(name);
    Iconv cd(codec.iconvName);
    if (!cd.ok()) return fail("iconv does not know it");
    codec.singleByte = probeSingleByte(cd, codec);
    if (codec.singleByte) {
        codec.asciiSame = true;
        for (unsigned b = 0; b < 0x80; ++b) codec.asciiSame = codec.asciiSame && codec.table[b] == b;
        codec.lineFeeds =
            std::count(codec.table.begin(), codec.table.end(), std::uint32_t{'\n'}) == 1 && codec.table['\n'] == '\n';
    } else {
        codec.lineFeeds = splitsAtLineFeedsByName(name);
        codec.lengths = std::make_unique<LegacyLengths>(codec.iconvName);
    }
    reg.codecs.push_back(std::move(codec));
    return static_cast<Encoding>(kFirstLegacy + reg.codecs.size() - 1);
}

std::optional<Encoding> legacyByLabel(std::string_view label) {
    if (!isEncodingName(label) || upperCased(label) != label) return std::nullopt;
    if (Result<Encoding> opened = openLegacy(label)) return *opened;
    return std::nullopt;
}

const LegacyCodec& legacyCodec(Encoding e) {
    Registry& reg = registry();
    const std::scoped_lock held(reg.lock);
    return reg.codecs.at(static_cast<unsigned>(e) - kFirstLegacy);
}

std::string_view legacyLabel(Encoding e) { return isLegacy(e) ? std::string_view(legacyCodec(e).label) : ""; }

bool legacySingleByte(Encoding e) { return isLegacy(e) && legacyCodec(e).singleByte; }

LegacyLengths* legacyLengths(Encoding e) { return isLegacy(e) ? legacyCodec(e).lengths.get() : nullptr; }

LegacyLengths::LegacyLengths(std::string iconvName)
    : iconvName_(std::move(iconvName)), known_(new std::atomic<std::uint8_t>[std::size_t{kMaxCodePoint} + 1]()) {}

unsigned LegacyLengths::measure(CodePoint c) {
    const std::scoped_lock held(lock_);
    unsigned length = 1;  // what iconv cannot write back counts as one byte
    const iconv_t cd = ::iconv_open(iconvName_.c_str(), kNativeUtf32);
    if (cd != reinterpret_cast<iconv_t>(-1)) {
        auto unit = static_cast<std::uint32_t>(c);
        char* from = reinterpret_cast<char*>(&unit);
        std::size_t left = sizeof unit;
        char out[16];
        char* to = out;
        std::size_t room = sizeof out;
        if (::iconv(cd, &from, &left, &to, &room) != static_cast<std::size_t>(-1) && room < sizeof out) {
            length = static_cast<unsigned>(std::min<std::size_t>(sizeof out - room, 255));
        }
        ::iconv_close(cd);
    }
    known_[static_cast<std::uint32_t>(c)].store(static_cast<std::uint8_t>(length), std::memory_order_relaxed);
    return length;
}

bool splitsAtLineFeeds(Encoding e) { return !isLegacy(e) || legacyCodec(e).lineFeeds; }

bool splitsAnywhere(Encoding e) { return !isLegacy(e) || legacyCodec(e).singleByte; }

std::size_t refusedLength(const LegacyCodec& codec, const unsigned char* p, std::size_t n) {
    const std::size_t most = std::min(n, kMaxShownBytes);
    Iconv cd(codec.iconvName);
    if (!cd.ok()) return most;
    for (std::size_t len = 1; len <= most; ++len) {
        ::iconv(cd.get(), nullptr, nullptr, nullptr, nullptr);
        std::string in(reinterpret_cast<const char*>(p), len);
        char* from = in.data();
        std::size_t left = len;
        std::uint32_t out[8];
        char* to = reinterpret_cast<char*>(out);
        std::size_t room = sizeof out;
        if (::iconv(cd.get(), &from, &left, &to, &room) == static_cast<std::size_t>(-1) && errno == EILSEQ &&
            left == len) {
            return len;
        }
    }
    return most;
}

namespace {

// The folders iconv reads its configuration from: those of GCONV_PATH,
// then "gconv" beside the C library (a shared one), then the usual places.
std::vector<std::string> gconvFolders() {
    std::vector<std::string> folders;
    if (const char* path = std::getenv("GCONV_PATH"); path != nullptr) {
        std::stringstream in(path);
        for (std::string dir; std::getline(in, dir, ':');) {
            if (!dir.empty()) folders.push_back(dir);
        }
    }
    // The C library's own iconv_open, wherever the program's calls go.
    Dl_info info{};
    void* const found = ::dlsym(RTLD_DEFAULT, "iconv_open");
    if (found != nullptr && ::dladdr(found, &info) != 0 && info.dli_fname != nullptr) {
        std::string lib = info.dli_fname;
        if (const std::size_t slash = lib.rfind('/'); slash != std::string::npos) {
            folders.push_back(lib.substr(0, slash) + "/gconv");
        }
    }
    // Where a C library linked in keeps them: its libdir, multiarch or not.
#if defined(__x86_64__)
    folders.emplace_back("/usr/lib/x86_64-linux-gnu/gconv");
#elif defined(__aarch64__)
    folders.emplace_back("/usr/lib/aarch64-linux-gnu/gconv");
#endif
    for (const char* dir : {"/usr/lib64/gconv", "/usr/lib/gconv"}) folders.emplace_back(dir);
    return folders;
}

// The names of one gconv-modules file: every alias, and both sides of
// every module, without their trailing slashes.
void readModules(const std::string& path, std::set<std::string>& names) {
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line.substr(0, line.find('#')));
        std::string kind, first, second;
        if (!(words >> kind >> first >> second)) continue;
        std::vector<std::string> found;
        if (kind == "alias") {
            found = {first};
        } else if (kind == "module") {
            found = {first, second};
        }
        for (std::string& name : found) {
            while (!name.empty() && name.back() == '/') name.pop_back();
            names.insert(upperCased(name));
        }
    }
}

}  // namespace

std::vector<std::string> legacyNames() {
    // Built into the C library, not listed in its configuration.
    std::set<std::string> names{"ANSI_X3.4-1968", "ASCII", "US-ASCII",   "UCS-2",   "UCS-2BE",
                                "UCS-2LE",        "UCS-4", "UCS-4BE",    "UCS-4LE", "UNICODEBIG",
                                "UNICODELITTLE",  "UTF-7", "UTF-7-IMAP", "WCHAR_T", "ISO-10646"};
    for (const std::string& folder : gconvFolders()) {
        readModules(folder + "/gconv-modules", names);
        if (DIR* dir = ::opendir((folder + "/gconv-modules.d").c_str()); dir != nullptr) {
            std::vector<std::string> files;
            while (const dirent* entry = ::readdir(dir)) {
                const std::string_view file = entry->d_name;
                if (file.ends_with(".conf")) files.emplace_back(file);
            }
            ::closedir(dir);
            std::sort(files.begin(), files.end());
            for (const std::string& file : files) readModules(folder + "/gconv-modules.d/" + file, names);
        }
    }
    static constexpr std::string_view kOwn[] = {"utf8", "utf16le", "utf16be", "utf32le", "utf32be", "utf16", "utf32"};
    std::vector<std::string> out;
    for (const std::string& name : names) {
        if (!isEncodingName(name) || name == "INTERNAL") continue;
        if (std::find(std::begin(kOwn), std::end(kOwn), reduced(name)) != std::end(kOwn)) continue;
        if (Iconv(name).ok()) out.push_back(name);
    }
    return out;
}

}  // namespace tallix::scan
