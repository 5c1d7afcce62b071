// A raster for a figure: an indexed-colour PNG (a palette of at most 256 colours, a byte a
// pixel), written whole into memory so that an SVG can carry it as a data: URI. The chunks and
// their CRCs are written here; zlib deflates the rows.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace nlnm {

struct PaletteColour {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// A picture of `width` by `height` pixels, rows from the top, each pixel an index into
// `palette`.
struct IndexedImage {
    int width = 0;
    int height = 0;
    std::vector<PaletteColour> palette;
    std::vector<std::uint8_t> pixels; // width * height
};

// Appends `image` to `out` as a PNG file: signature, IHDR (8-bit, colour type 3), PLTE, one
// IDAT of the rows (each filtered by its difference from the row above, so that the many equal
// rows of a cell cost nothing), IEND. False, with nothing appended, for an image of no pixel,
// a palette of none or of more than 256 colours, a pixel beyond the palette, or pixels of the
// wrong count.
bool appendPng(std::string& out, const IndexedImage& image);

// Appends `bytes` to `out` in base64 (RFC 4648, with its padding), as a data: URI holds them.
void appendBase64(std::string& out, const std::string& bytes);

} // namespace nlnm
