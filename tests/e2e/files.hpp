// A scratch folder with named files for end-to-end runs, removed at the end
// of the test.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace tallix::e2e {

// Construction makes a uniquely named directory, and its path in dir_ is what names are resolved
// against and what the destructor deletes.
class Files {
public:
    Files() {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tallix-e2e-XXXXXX").string();
        // mkdtemp overwrites the X's in place, so tmpl must be writable; the assignment copies the
        // result before tmpl goes away.
        dir_ = ::mkdtemp(tmpl.data());
    }
    ~Files() { std::filesystem::remove_all(dir_); }
    // A copy would delete the same directory a second time, under the surviving object.
    Files(const Files&) = delete;
    Files& operator=(const Files&) = delete;

    const std::string& dir() const { return dir_; }
    // An absolute name replaces dir_ instead of being joined to it.
    std::string path(const std::string& name) const { return (std::filesystem::path(dir_) / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        // The temporary stream closes at the semicolon, so the bytes are flushed before a program
        // is run on the file.
        std::ofstream(path(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        // A file that cannot be opened reads as an empty string.
        std::ifstream in(path(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

private:
    std::string dir_;
};

}  // namespace tallix::e2e
