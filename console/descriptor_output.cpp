#include "console/descriptor_output.hpp"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace nlnm {

namespace {

// Writes all of `text` unless a write has failed already, keeping the reason of one that fails.
bool writeKeepingReason(DescriptorOutput& output, const char* text, std::size_t size) {
    if (output.error != 0) {
        return false;
    }
    if (!writeWhole(output.descriptor, {text, size})) {
        output.error = errno;
        return false;
    }
    return true;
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
    empty();
}

void DescriptorOutput::empty() {
    setp(buffer, buffer + sizeof buffer);
}

bool DescriptorOutput::drain() {
    const auto size = static_cast<std::size_t>(pptr() - buffer);
    empty();
    return writeKeepingReason(*this, buffer, size);
}

DescriptorOutput::int_type DescriptorOutput::overflow(int_type c) {
    if (!drain()) {
        return traits_type::eof();
    }
    if (!traits_type::eq_int_type(c, traits_type::eof())) {
        *pptr() = traits_type::to_char_type(c);
        pbump(1);
    }
    return traits_type::not_eof(c);
}

std::streamsize DescriptorOutput::xsputn(const char* text, std::streamsize count) {
    if (count <= 0) {
        return 0; // nothing to copy, from a text that may be no pointer at all
    }
    const std::size_t size = static_cast<std::size_t>(count);
    const std::size_t room = static_cast<std::size_t>(epptr() - pptr());
    if (size <= room) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    // Too much for the buffer: what it holds, then the text, into it or straight out.
    if (!drain()) {
        return 0;
    }
    if (size < sizeof buffer) {
        std::memcpy(pptr(), text, size);
        pbump(static_cast<int>(size));
        return count;
    }
    return writeKeepingReason(*this, text, size) ? count : 0;
}

int DescriptorOutput::sync() {
    return drain() ? 0 : -1;
}

} // namespace nlnm
