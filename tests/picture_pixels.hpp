// Looking at an SVG file as a person sees it: rendered to PNG by rsvg-convert (Debian:
// librsvg2-bin), turned into a PNM by pngtopnm (Debian: netpbm) and read pixel by pixel; and
// checked for well-formed XML by xmllint (Debian: libxml2-utils). Every function reports what
// went wrong as text, "" when all is well, and a missing tool as its Debian package. Tests that
// need these tools check for them first (test_tools.hpp).
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct Rgb {
    int red; // 0 to 255
    int green;
    int blue;
};

// Pixels row by row from the top left, as the renderer left them.
struct Picture {
    int width = 0;
    int height = 0;
    std::vector<Rgb> pixels;
};

// Renders `svgPath` to `pngPath` at `zoom` times its natural size over a white background,
// and reads the picture into `picture`. The PNG stays for a person to look at.
std::string renderSvgFile(const std::string& svgPath, const std::string& pngPath, double zoom,
                          Picture& picture);

// Reads binary PNM bytes (P6 colour or P5 grey, maxval up to 65535, comments allowed in the
// header) into `picture`.
std::string readPnm(std::string_view bytes, Picture& picture);

// Whether xmllint --noout accepts `path` as well-formed XML: "" or its complaint.
std::string xmlProblems(const std::string& path);

// "#RRGGBB" as a colour; black for text that is not one.
Rgb colourFromHex(std::string_view hex);

// "#RRGGBB" of a colour, for messages.
std::string hexText(Rgb colour);

// The largest difference of the three channels.
int colourDistance(Rgb a, Rgb b);

// The pixel that holds the point (x, y) of the picture, in its pixels; white outside it.
Rgb colourAt(const Picture& picture, double x, double y);

// Whether some pixel within `radius` pixels of (x, y), in x and in y, lies within `tolerance`
// of `expected`: a line's pixel found in spite of antialiasing and rounding.
bool colourNear(const Picture& picture, double x, double y, Rgb expected, int tolerance,
                int radius);

// What the pixels near (x, y) are, for a failed check's message.
std::string describeNear(const Picture& picture, double x, double y, int radius);
