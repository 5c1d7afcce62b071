/*
 * Builds a palette PNG in memory and turns bytes into base64 text. appendPng checks the image, has
 * deflatedRows filter and compress the pixels, then frames the header, palette and rows with
 * appendChunk. The output string is touched only once nothing more can be refused, so a false
 * return leaves it as it was. appendBase64 is independent of the rest and takes whatever bytes it
 * is given.
 */
#include "figure/png_image.hpp"

#include <zlib.h>

#include <algorithm>
#include <cstddef>

namespace nlnm {

namespace {

// An array of characters, not a string literal, so sizeof gives 8 with no closing zero.
constexpr unsigned char PNG_SIGNATURE[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char UP_FILTER = 2; // each byte less the byte above it

// Puts the highest byte first, as PNG stores its numbers: 640 becomes 00 00 02 80.
void appendBigEndian(std::string& out, std::uint32_t value) {
    out.push_back(static_cast<char>((value >> 24) & 0xFF));
    out.push_back(static_cast<char>((value >> 16) & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
    out.push_back(static_cast<char>(value & 0xFF));
}

// A chunk: its length, its type and data, and the CRC-32 of type and data.
void appendChunk(std::string& out, const char type[4], const std::string& data) {
    // The length counts the data alone, without the type or the CRC, so an empty chunk has length
    // 0.
    appendBigEndian(out, static_cast<std::uint32_t>(data.size()));
    // Kept as an offset, because the appends below may move the string's storage and leave a
    // pointer dangling.
    const std::size_t typeAt = out.size();
    out.append(type, 4);
    out += data;
    const auto* covered = reinterpret_cast<const Bytef*>(out.data() + typeAt);
    const uLong crc = crc32(crc32(0L, Z_NULL, 0), covered, static_cast<uInt>(4 + data.size()));
    appendBigEndian(out, static_cast<std::uint32_t>(crc));
}

// The rows as the IDAT chunk holds them: a filter byte before each, deflated.
bool deflatedRows(const IndexedImage& image, std::string& deflated) {
    const auto width = static_cast<std::size_t>(image.width);
    std::string filtered;
    filtered.reserve((width + 1) * static_cast<std::size_t>(image.height));
    for (int row = 0; row < image.height; ++row) {
        const std::uint8_t* pixels = image.pixels.data() + width * static_cast<std::size_t>(row);
        // The first row has no row above it, so it is stored as it is under filter 0.
        const std::uint8_t* above = row == 0 ? nullptr : pixels - width;
        filtered.push_back(static_cast<char>(row == 0 ? 0 : UP_FILTER));
        for (std::size_t x = 0; x < width; ++x) {
            // The difference wraps modulo 256, which the reader's addition undoes: 3 under 5 is
            // stored as 254, and 5 + 254 gives 3 again.
            const auto difference =
                static_cast<std::uint8_t>(above == nullptr ? pixels[x] : pixels[x] - above[x]);
            filtered.push_back(static_cast<char>(difference));
        }
    }
    // The buffer starts at zlib's upper bound; compress2 then sets size to the length really used,
    // and the second resize trims to it.
    uLongf size = compressBound(static_cast<uLong>(filtered.size()));
    deflated.resize(size);
    const int status = compress2(reinterpret_cast<Bytef*>(&deflated[0]), &size,
                                 reinterpret_cast<const Bytef*>(filtered.data()),
                                 static_cast<uLong>(filtered.size()), Z_DEFAULT_COMPRESSION);
    deflated.resize(size);
    return status == Z_OK;
}

} // namespace

bool appendPng(std::string& out, const IndexedImage& image) {
    const std::size_t colours = image.palette.size();
    // The signs are tested before the casts, so a negative size cannot turn into a huge product.
    if (image.width <= 0 || image.height <= 0 || colours == 0 || colours > 256 ||
        image.pixels.size() !=
            static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) ||
        std::any_of(image.pixels.begin(), image.pixels.end(),
                    [colours](std::uint8_t index) { return index >= colours; })) {
        return false;
    }
    std::string deflated;
    if (!deflatedRows(image, deflated)) {
        return false;
    }
    std::string header;
    appendBigEndian(header, static_cast<std::uint32_t>(image.width));
    appendBigEndian(header, static_cast<std::uint32_t>(image.height));
    // Given as a list of characters because a string literal would end at its first zero byte.
    header += std::string{8, 3, 0, 0, 0}; // bit depth, indexed colour, deflate, filters, no
                                          // interlace
    std::string palette;
    for (const PaletteColour& colour : image.palette) {
        palette.push_back(static_cast<char>(colour.red));
        palette.push_back(static_cast<char>(colour.green));
        palette.push_back(static_cast<char>(colour.blue));
    }
    out.append(reinterpret_cast<const char*>(PNG_SIGNATURE), sizeof PNG_SIGNATURE);
    appendChunk(out, "IHDR", header);
    appendChunk(out, "PLTE", palette);
    appendChunk(out, "IDAT", deflated);
    appendChunk(out, "IEND", "");
    return true;
}

void appendBase64(std::string& out, const std::string& bytes) {
    constexpr char DIGITS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Bytes past the end read as zero, which fills up the last group.
    const auto byte = [&bytes](std::size_t at) -> std::uint32_t {
        return at < bytes.size() ? static_cast<std::uint8_t>(bytes[at]) : 0U;
    };
    // Three bytes make four digits, with '=' for a digit that has no byte behind it: the lone byte
    // 0x4D gives group 0x4D0000 and the text TQ==.
    for (std::size_t at = 0; at < bytes.size(); at += 3) {
        const std::uint32_t group = (byte(at) << 16) | (byte(at + 1) << 8) | byte(at + 2);
        const std::size_t left = bytes.size() - at;
        out.push_back(DIGITS[(group >> 18) & 63]);
        out.push_back(DIGITS[(group >> 12) & 63]);
        out.push_back(left > 1 ? DIGITS[(group >> 6) & 63] : '=');
        out.push_back(left > 2 ? DIGITS[group & 63] : '=');
    }
}

} // namespace nlnm
