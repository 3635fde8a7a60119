// The last stage of a filter: code points written as bytes of an output
// encoding, collected in a block and handed to a byte sink in large writes.
// An encoding is one case of the switch in encoder.cpp.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "base/code_point.hpp"
#include "scan/encoding.hpp"

namespace tallix::filter {

// Where a filter's bytes go.
class ByteSink {
public:
    virtual ~ByteSink() = default;
    virtual void write(std::string_view bytes) = 0;
};

// Bytes kept in memory.
class StringSink final : public ByteSink {
public:
    void write(std::string_view bytes) override { text.append(bytes); }
    std::string text;
};

// What takes the code points of a filter's stages, in runs.
class Stage {
public:
    virtual ~Stage() = default;
    virtual void codePoints(const CodePoint* p, std::size_t n) = 0;
    // Code points, all ASCII, one per byte.
    virtual void ascii(const unsigned char* p, std::size_t n) = 0;
    // Code points as well-formed UTF-8 bytes of whole characters; decoded
    // and taken as code points unless overridden.
    virtual void utf8(const unsigned char* p, std::size_t n);
    // Everything taken so far is written on.
    virtual void finish() = 0;
};

class Encoder final : public Stage {
public:
    static constexpr std::size_t kBlock = std::size_t{1} << 16;

    explicit Encoder(ByteSink& sink, scan::Encoding encoding = scan::Encoding::Utf8);

    // The encoding of what comes next.
    void setEncoding(scan::Encoding encoding) { encoding_ = encoding; }
    scan::Encoding encoding() const { return encoding_; }

    void codePoints(const CodePoint* p, std::size_t n) override;
    void ascii(const unsigned char* p, std::size_t n) override;
    // In UTF-8 the bytes are copied.
    void utf8(const unsigned char* p, std::size_t n) override;
    // Hands what is collected to the sink.
    void finish() override;

private:
    void room(std::size_t bytes) {
        if (kBlock - used_ < bytes) finish();
    }
    // Bytes written as they are.
    void copy(const unsigned char* p, std::size_t n);

    ByteSink& sink_;
    scan::Encoding encoding_;
    std::unique_ptr<char[]> buf_;
    std::size_t used_ = 0;
};

}  // namespace tallix::filter
