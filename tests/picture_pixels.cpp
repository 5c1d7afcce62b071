/*
 * Runs rendering and checking tools as child processes and turns a drawing into a grid of pixels
 * that tests can query by colour. An SVG goes through rsvg-convert to a PNG, through pngtopnm to a
 * PNM file, and through readPnm into a Picture. Trouble travels back as text: runTool and readPnm
 * return an empty string on success, and the first other answer ends the chain. The pixel queries
 * go through colourAt, which answers white outside the picture, so a search near an edge needs no
 * bounds of its own.
 */
#include "picture_pixels.hpp"

#include "test_tools.hpp"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this variable to be declared by its user; passing it on gives the tool this
// process's environment.
extern char** environ;

namespace {

// A file that cannot be opened reads as an empty string, which readPnm then refuses as no PNM.
std::string readWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs `arguments` (the tool first, looked up in PATH) with its standard output to
// `outputPath` and its standard error to `errorPath`; "" when it exits with status 0.
std::string runTool(const std::vector<std::string>& arguments, const std::string& outputPath,
                    const std::string& errorPath) {
    // The pointers borrow the strings of `arguments`, which outlive the call; the null pointer
    // after them marks the end of the list.
    std::vector<char*> argv;
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child opens both files itself, as its descriptors 1 and 2, so this process's own output
    // is untouched.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, outputPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errorPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    const std::string& tool = arguments.front();
    // posix_spawnp returns its error number and does not report it through errno.
    if (spawned == ENOENT) {
        return tool + " not found: install the Debian package " + std::string(packageOfTool(tool));
    }
    if (spawned != 0) {
        return tool + " could not be started: " + std::strerror(spawned);
    }
    int status = 0;
    // A signal can interrupt the wait with EINTR; giving up then would leave the child unreaped
    // and its files perhaps incomplete.
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return tool + ": waitpid: " + std::strerror(errno);
        }
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return "";
    }
    std::ostringstream message;
    message << tool << " failed (";
    if (WIFEXITED(status)) {
        message << "status " << WEXITSTATUS(status);
    } else {
        message << "signal " << WTERMSIG(status);
    }
    message << "): " << readWholeFile(errorPath);
    return message.str();
}

// The next number of a PNM header, after blanks and comments; -1 when there is none.
long headerNumber(std::string_view bytes, std::size_t& at) {
    while (at < bytes.size()) {
        if (bytes[at] == '#') {
            // The comment is skipped up to its line end, which the next pass skips as a blank.
            while (at < bytes.size() && bytes[at] != '\n') {
                ++at;
            }
        } else if (bytes[at] == ' ' || bytes[at] == '\t' || bytes[at] == '\n' ||
                   bytes[at] == '\r') {
            ++at;
        } else {
            break;
        }
    }
    long value = -1;
    while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') {
        // -1 means no digit so far: "255" goes from -1 to 2, 25 and 255. The limit of a million
        // keeps the byte count in readPnm far within 64 bits.
        value = (value < 0 ? 0 : value * 10) + (bytes[at] - '0');
        if (value > 1000000) {
            return -1;
        }
        ++at;
    }
    return value;
}

} // namespace

// `picture` is written after all the checks, so refused bytes leave it as it was.
std::string readPnm(std::string_view bytes, Picture& picture) {
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '5' && bytes[1] != '6')) {
        return "not a binary PNM (P5 or P6)";
    }
    const bool colour = bytes[1] == '6';
    std::size_t at = 2;
    // The order matters: the three calls share `at`, and the header gives width, height and
    // maximum value in turn.
    const long width = headerNumber(bytes, at);
    const long height = headerNumber(bytes, at);
    const long maxval = headerNumber(bytes, at);
    if (width <= 0 || height <= 0 || maxval <= 0 || maxval > 65535 || at >= bytes.size()) {
        return "a PNM header without a size or a maximum value";
    }
    // Skipping further blanks would swallow samples, whose bytes may be 10 or 32.
    ++at; // the one blank after the maximum value
    const std::size_t sampleBytes = maxval > 255 ? 2 : 1;
    const std::size_t channels = colour ? 3 : 1;
    const std::size_t count = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    // `at` is at most the size here, so the subtraction cannot wrap. Bytes after the last sample
    // are ignored.
    if (bytes.size() - at < count * channels * sampleBytes) {
        return "a PNM shorter than its size";
    }
    const auto sample = [&](std::size_t index) {
        const std::size_t offset = at + index * sampleBytes;
        long value = static_cast<unsigned char>(bytes[offset]);
        // Two-byte samples come high byte first.
        if (sampleBytes == 2) {
            value = value * 256 + static_cast<unsigned char>(bytes[offset + 1]);
        }
        // Adding half of maxval rounds to the nearest: 7 of 15 gives (1785 + 7) / 15 = 119.
        return static_cast<int>((value * 255 + maxval / 2) / maxval);
    };
    picture.width = static_cast<int>(width);
    picture.height = static_cast<int>(height);
    picture.pixels.resize(count);
    for (std::size_t k = 0; k < count; ++k) {
        if (colour) {
            picture.pixels[k] = {sample(3 * k), sample(3 * k + 1), sample(3 * k + 2)};
        } else {
            const int grey = sample(k);
            picture.pixels[k] = {grey, grey, grey};
        }
    }
    return "";
}

std::string renderSvgFile(const std::string& svgPath, const std::string& pngPath, double zoom,
                          Picture& picture) {
    const std::string errorPath = pngPath + ".errors";
    const std::string unused = pngPath + ".out";
    std::string problem =
        runTool({"rsvg-convert", "--background-color=white", "--zoom=" + std::to_string(zoom),
                 "--format=png", "--output=" + pngPath, svgPath},
                unused, errorPath);
    if (problem.empty()) {
        const std::string pnmPath = pngPath + ".pnm";
        // runTool empties errorPath again, so a message from here holds pngtopnm's words alone.
        problem = runTool({"pngtopnm", pngPath}, pnmPath, errorPath);
        if (problem.empty()) {
            problem = readPnm(readWholeFile(pnmPath), picture);
        }
        std::remove(pnmPath.c_str());
    }
    std::remove(unused.c_str());
    std::remove(errorPath.c_str());
    return problem;
}

std::string xmlProblems(const std::string& path) {
    // The scratch files lie beside the checked file, so its folder must be writable.
    const std::string errorPath = path + ".xmllint";
    const std::string unused = path + ".xmllint-out";
    const std::string problem = runTool({"xmllint", "--noout", path}, unused, errorPath);
    std::remove(errorPath.c_str());
    std::remove(unused.c_str());
    return problem;
}

Rgb colourFromHex(std::string_view hex) {
    if (hex.size() != 7 || hex[0] != '#') {
        return {0, 0, 0};
    }
    // strtol needs a terminated string, hence the copy of the two digits. "#1A2B3C" gives 26, 43
    // and 60; a pair that starts with no hex digit counts as 0.
    const auto channel = [&hex](std::size_t at) {
        return static_cast<int>(std::strtol(std::string(hex.substr(at, 2)).c_str(), nullptr, 16));
    };
    return {channel(1), channel(3), channel(5)};
}

std::string hexText(Rgb colour) {
    // Room for "#", six digits and the terminating null; the masks keep a channel to two digits,
    // so 256 would show as 00.
    char text[8];
    std::snprintf(text, sizeof text, "#%02X%02X%02X", colour.red & 0xFF, colour.green & 0xFF,
                  colour.blue & 0xFF);
    return text;
}

int colourDistance(Rgb a, Rgb b) {
    return std::max(
        {std::abs(a.red - b.red), std::abs(a.green - b.green), std::abs(a.blue - b.blue)});
}

Rgb colourAt(const Picture& picture, double x, double y) {
    // Put as a negation so that a NaN coordinate, which fails these comparisons, counts as outside
    // too.
    if (!(x >= 0 && y >= 0 && x < picture.width && y < picture.height)) {
        return {255, 255, 255};
    }
    // Truncation rounds down here, since x and y are not negative: in a picture 10 wide, (3.9,
    // 2.1) is pixel 2 * 10 + 3 = 23.
    const std::size_t column = static_cast<std::size_t>(x);
    const std::size_t row = static_cast<std::size_t>(y);
    return picture.pixels[row * static_cast<std::size_t>(picture.width) + column];
}

bool colourNear(const Picture& picture, double x, double y, Rgb expected, int tolerance,
                int radius) {
    // A radius of 1 tries nine pixels, 0 the one under the point. Places outside the picture count
    // as white and can match a white `expected`.
    for (int dy = -radius; dy <= radius; ++dy) {
        for (int dx = -radius; dx <= radius; ++dx) {
            if (colourDistance(colourAt(picture, x + dx, y + dy), expected) <= tolerance) {
                return true;
            }
        }
    }
    return false;
}

std::string describeNear(const Picture& picture, double x, double y, int radius) {
    std::ostringstream text;
    text << "pixels near (" << x << ", " << y << "):";
    // The same square that colourNear searches, one text line for each row of pixels.
    for (int dy = -radius; dy <= radius; ++dy) {
        text << "\n ";
        for (int dx = -radius; dx <= radius; ++dx) {
            text << ' ' << hexText(colourAt(picture, x + dx, y + dy));
        }
    }
    return text.str();
}
