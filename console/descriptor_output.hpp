// Output to a file descriptor (standard output) through a buffer of the program's own, which
// keeps the reason of a write that failed, so that the program can tell it whatever fails after.
#pragma once

#include <cstddef>
#include <streambuf>
#include <string_view>

namespace nlnm {

constexpr std::size_t DESCRIPTOR_OUTPUT_BUFFER_SIZE = 65536;

// Writes all of `text` to `descriptor`, going on after an interrupted or partial write; false
// with errno set when a write fails.
bool writeWhole(int descriptor, std::string_view text);

// The stream buffer that an std::ostream writes through. Once a write has failed nothing more
// is written, and the stream goes bad.
struct DescriptorOutput : std::streambuf {
    explicit DescriptorOutput(int descriptor);

    int descriptor;
    int error = 0; // errno of the write(2) that failed; 0 while none has
    char buffer[DESCRIPTOR_OUTPUT_BUFFER_SIZE];

protected:
    // Starts the buffer afresh, empty.
    void empty();
    // Writes out what the buffer holds, and empties it; false once a write has failed.
    bool drain();

    int_type overflow(int_type c) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;
};

} // namespace nlnm
