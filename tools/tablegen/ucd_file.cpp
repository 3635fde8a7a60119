/*
 * Turns a UCD text file into trimmed, semicolon-split lines and, on request, into records with
 * numeric code point bounds. The constructor reads the file once and stores each data line with
 * its physical line number. records() parses those stored lines afresh on each call, and its
 * errors go through fail(), which puts the file name and line number in front of the message.
 */
#include "ucd_file.hpp"

#include <fstream>
#include <sstream>

namespace tablegen {
namespace {

// The result is a view into `s`, so the text behind it must outlive the result. Carriage returns
// count as space because the file is opened in binary mode, where CRLF endings may keep them.
std::string_view trim(std::string_view s) {
    constexpr std::string_view kSpace = " \t\r";
    const auto first = s.find_first_not_of(kSpace);
    if (first == std::string_view::npos) {
        return {};
    }
    const auto last = s.find_last_not_of(kSpace);
    return s.substr(first, last - first + 1);
}

// Parses 4 to 6 upper- or lower-case hexadecimal digits; -1 when malformed.
CodePoint parseHex(std::string_view s) {
    // Six digits give at most 0xFFFFFF, so the sum below cannot overflow; the limit of 10FFFF is
    // left to records().
    if (s.size() < 4 || s.size() > 6) {
        return -1;
    }
    CodePoint value = 0;
    for (char ch : s) {
        int digit;
        if (ch >= '0' && ch <= '9') {
            digit = ch - '0';
        } else if (ch >= 'A' && ch <= 'F') {
            digit = ch - 'A' + 10;
        } else if (ch >= 'a' && ch <= 'f') {
            digit = ch - 'a' + 10;
        } else {
            return -1;
        }
        value = value * 16 + digit;
    }
    return value;
}

}  // namespace

UcdFile::UcdFile(const std::filesystem::path& dir, std::string relative, std::string_view version)
    : name_(std::move(relative)) {
    std::ifstream in(dir / name_, std::ios::binary);
    if (!in) {
        throw Failure((dir / name_).string() + ": cannot open");
    }
    // The header states the version either in the file name on the first
    // line ("# Blocks-18.0.0.txt") or on a "# Version:" line.
    std::string tagged = "-";
    tagged.append(version).append(".txt");
    std::string versionLine = "# Version: ";
    versionLine.append(version);
    bool versionSeen = false;

    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        std::string_view line = text;
        // Tested before the '#' cut below, which would remove the version text.
        if (number <= 12 && (line.find(tagged) != std::string_view::npos || trim(line) == versionLine)) {
            versionSeen = true;
        }
        if (const auto hash = line.find('#'); hash != std::string_view::npos) {
            line = line.substr(0, hash);
        }
        line = trim(line);
        if (line.empty()) {
            continue;
        }
        Line parsed{number, {}};
        std::size_t pos = 0;
        while (true) {
            const auto semi = line.find(';', pos);
            // For the last field `semi` is npos, and substr clips the huge length to the end of
            // the line. A closing semicolon yields an empty last field: "0041;" gives "0041" and
            // "".
            parsed.fields.emplace_back(trim(line.substr(pos, semi - pos)));
            if (semi == std::string_view::npos) {
                break;
            }
            pos = semi + 1;
        }
        lines_.push_back(std::move(parsed));
    }
    // getline ends the loop at end of file and on a read error alike; only bad() tells them apart.
    if (in.bad()) {
        throw Failure(name_ + ": read error");
    }
    if (!versionSeen) {
        throw Failure(name_ + ":1: header does not name UCD version " + std::string(version));
    }
}

std::vector<Record> UcdFile::records(std::size_t minFields) const {
    std::vector<Record> out;
    out.reserve(lines_.size());
    for (const Line& line : lines_) {
        if (line.fields.size() < minFields + 1) {
            fail(line.number,
                 "expected " + std::to_string(minFields + 1) + " fields, found " + std::to_string(line.fields.size()));
        }
        const std::string_view cp = line.fields[0];
        Record rec{line.number, 0, 0, {}};
        if (const auto dots = cp.find(".."); dots != std::string_view::npos) {
            rec.lo = parseHex(cp.substr(0, dots));
            // For "0041..005A" `dots` is 4, so the upper bound starts at 6. Spaces beside the dots
            // make parseHex return -1.
            rec.hi = parseHex(cp.substr(dots + 2));
        } else {
            rec.lo = rec.hi = parseHex(cp);
        }
        // Must precede the order check, which a lower bound of -1 would pass.
        if (rec.lo < 0 || rec.hi < 0) {
            fail(line.number, "malformed code point field \"" + std::string(cp) + "\"");
        }
        if (rec.lo > rec.hi) {
            fail(line.number, "range \"" + std::string(cp) + "\" runs backwards");
        }
        if (rec.hi > kMaxCodePoint) {
            fail(line.number, "code point beyond 10FFFF in \"" + std::string(cp) + "\"");
        }
        for (std::size_t i = 1; i < line.fields.size(); ++i) {
            // Only required fields must be non-empty; later ones may be blank. The message counts
            // from 1 with the code point field first, so i = 1 is field 2.
            if (line.fields[i].empty() && i <= minFields) {
                fail(line.number, "empty field " + std::to_string(i + 1));
            }
            rec.fields.push_back(line.fields[i]);
        }
        out.push_back(std::move(rec));
    }
    return out;
}

void UcdFile::fail(int line, std::string_view message) const {
    throw Failure(name_ + ":" + std::to_string(line) + ": " + std::string(message));
}

}  // namespace tablegen
