// A file in a scratch folder for the tests of this folder.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace tallix::parallel {

// A file in a scratch folder, open for reading while the test runs.
class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        std::string tmpl = (std::filesystem::temp_directory_path() / "tallix-parallel-XXXXXX").string();
        const int fd = ::mkstemp(tmpl.data());
        path_ = tmpl;
        ::close(fd);
        write(bytes);
        fd_ = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
    }
    ~TempFile() {
        ::close(fd_);
        std::filesystem::remove(path_);
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;

    void write(const std::string& bytes) const { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }
    int fd() const { return fd_; }
    const std::string& path() const { return path_; }

private:
    std::string path_;
    int fd_ = -1;
};

}  // namespace tallix::parallel
