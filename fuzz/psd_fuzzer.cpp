// Arbitrary bytes as a station's file of PSDs: a long table, an XML document or a PDF file, as
// the first bytes make it. Whatever they are, the file is known as one kind; a file of windows
// gives windows of two frequencies or more, each with a power for every frequency, skipped
// windows and a fault with a reason, and ends; a window's curve answers a band with finite
// figures or gives a reason; a PDF file gives its bins in rising frequency and power, or a
// reason. The bytes are written to a file, as the readers take paths.
#include "answer/answer_figures.hpp"
#include "answer/band_answer.hpp"
#include "fuzz_checks.hpp"
#include "station/psd_files.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

using namespace nlnm;

namespace {

const std::string& scratchPath() {
    static const std::string path = [] {
        char pattern[] = "/tmp/nlnm-psd-fuzz-XXXXXX";
        const int descriptor = mkstemp(pattern);
        require(descriptor >= 0, "a scratch file");
        close(descriptor);
        return std::string(pattern);
    }();
    return path;
}

void checkWindows(const std::string& path, PsdFileKind kind) {
    PsdReader reader;
    if (openPsdReader(path, kind, reader)) {
        return; // refused with a reason
    }
    PsdWindow window;
    PsdFault fault;
    for (int count = 0;; ++count) {
        require(count < 1000000, "the windows end");
        const WindowRead read = readPsdWindow(reader, window, fault);
        if (read == WindowRead::END) {
            return;
        }
        if (read == WindowRead::FAULT) {
            require(!fault.why.empty(), "a fault says why");
            return;
        }
        if (read == WindowRead::SKIPPED) {
            require(!fault.why.empty(), "a skipped window is said");
            continue;
        }
        require(window.frequencies.size() >= 2, "a window has two frequencies or more");
        require(window.frequencies.size() == window.powers.size(), "a power for each frequency");
        std::string why;
        const ModelTable curve = windowCurve(window, "fuzz", why);
        if (!why.empty()) {
            continue;
        }
        const BandAnswer answer = answerCurve(curve, {0.01, 10});
        if (answer.covered.any) {
            for (const double figure : answer.figures.values) {
                require(std::isfinite(figure) && figure >= 0, "a window's figures are finite");
            }
        }
    }
}

void checkHistogram(const std::string& path) {
    PsdHistogram histogram;
    if (const std::optional<PsdFault> fault = readPsdHistogram(path, histogram)) {
        require(!fault->why.empty(), "a fault says why");
        return;
    }
    require(histogram.bins.size() == histogram.frequencies.size(), "bins for each frequency");
    for (std::size_t k = 0; k < histogram.frequencies.size(); ++k) {
        require(k == 0 || histogram.frequencies[k - 1] < histogram.frequencies[k],
                "frequencies rise");
        for (std::size_t b = 1; b < histogram.bins[k].size(); ++b) {
            require(histogram.bins[k][b - 1].power < histogram.bins[k][b].power, "powers rise");
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string& path = scratchPath();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr, "the scratch file opens");
    require(std::fwrite(data, 1, size, file) == size, "the bytes are written");
    std::fclose(file);
    const PsdFileKind kind = psdFileKind(path);
    if (kind == PsdFileKind::LONG_TABLE || kind == PsdFileKind::XML) {
        checkWindows(path, kind);
    } else if (kind == PsdFileKind::HISTOGRAM) {
        checkHistogram(path);
    }
    return 0;
}
