#include "console/descriptor_output.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nlnm {

namespace {

// Writes all of `text`, keeping the reason when a write fails.
bool writeAll(DescriptorOutput& output, const char* text, std::size_t size) {
    if (!writeWhole(output.descriptor, {text, size})) {
        output.error = errno;
        return false;
    }
    return true;
}

// Writes out what the buffer holds and empties it.
bool drain(DescriptorOutput& output, char* start, char* end) {
    const bool written =
        output.error == 0 && writeAll(output, start, static_cast<std::size_t>(end - start));
    return written;
}

} // namespace

bool writeWhole(int descriptor, std::string_view text) {
    while (!text.empty()) {
        const ssize_t written = write(descriptor, text.data(), text.size());
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

DescriptorOutput::DescriptorOutput(int descriptorToWrite) : descriptor(descriptorToWrite) {
    setp(buffer, buffer + sizeof buffer);
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (!drain(*this, pbase(), pptr())) {
        return traits_type::eof();
    }
    setp(buffer, buffer + sizeof buffer);
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorOutput::xsputn(const char* text, std::streamsize count) {
    const std::size_t size = static_cast<std::size_t>(count);
    const std::size_t room = static_cast<std::size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    // Too much for the buffer: what it holds, then the text itself.
    if (!drain(*this, pbase(), pptr())) {
        return 0;
    }
    setp(buffer, buffer + sizeof buffer);
    if (size < sizeof buffer) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    return error == 0 && writeAll(*this, text, size) ? count : 0;
}

int DescriptorOutput::sync() {
    const bool written = drain(*this, pbase(), pptr());
    setp(buffer, buffer + sizeof buffer);
    return written ? 0 : -1;
}

} // namespace nlnm
