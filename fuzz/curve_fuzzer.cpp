// Arbitrary bytes as a noise curve's file: with or without a header, any columns, any numbers.
// Whatever they are, the reader gives a curve of two points or more, or a reason; never both,
// never neither. A curve it gives answers every band with finite figures, never NaN or
// infinity, and its comparisons with both models have shares from 0 to 1 that add up to 1 at
// most.
#include "answer/answer_figures.hpp"
#include "fuzz_checks.hpp"
#include "noise/exact_integral.hpp"
#include "noise/model_registry.hpp"
#include "noise/model_table.hpp"
#include "noise/noise_curve.hpp"
#include "tables/curve_file.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

using namespace nlnm;

namespace {

// Whether every figure of the mean squares is finite and not negative.
bool isFinite(const MeanSquares& meanSquares) {
    const FigureValues figures = figuresOf(meanSquares);
    for (const double figure : figures.values) {
        if (!(std::isfinite(figure) && figure >= 0)) {
            return false;
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // The first byte chooses how a file without a header is read: not at all, or as one of
    // the axis and level pairs.
    std::optional<CurveColumns> headerless;
    if (size > 0 && data[0] % 3 != 0) {
        headerless = CurveColumns{data[0] % 3 == 2, static_cast<LevelForm>(data[0] / 3 % 9)};
    }
    const std::string_view text(reinterpret_cast<const char*>(data) + (size > 0 ? 1 : 0),
                                size > 0 ? size - 1 : 0);
    LineInput input = textInput(text, true);
    const CurveRead read = readCurve(input, headerless, "curve");
    const ModelTable& curve = read.curve;
    require(read.fault.empty() == (curve.rowCount >= 1), "a curve or a reason, not both");
    if (!read.fault.empty()) {
        return 0;
    }
    for (int row = 0; row < curve.rowCount; ++row) {
        require(curve.period[row] > 0 && std::isfinite(curve.period[row]) &&
                    std::isfinite(curve.startLevel[row]) &&
                    (row == 0 || curve.period[row - 1] <= curve.period[row]),
                "every row has a positive finite period, in rising order, and a finite level");
    }
    constexpr double BANDS[][2] = {
        {1e-5, 1e4}, {0.1, 10}, {-1, 1e-3}, {1e-300, 1e300}, {3, 3.0000001}};
    for (const auto& band : BANDS) {
        require(isFinite(bandMeanSquares(curve, band[0], band[1])), "a curve's figures are finite");
        for (const BuiltInModel& model : builtInModels()) {
            const CurveComparison comparison = compareCurve(curve, model.table, band[0], band[1]);
            require(isFinite(comparison.curve) && isFinite(comparison.model),
                    "the figures of a comparison are finite");
            require(comparison.belowShare >= 0 && comparison.aboveShare >= 0 &&
                        comparison.belowShare + comparison.aboveShare <= 1 + 1e-12,
                    "the shares lie from 0 to 1");
            require(!comparison.overlaps ||
                        (comparison.lower < comparison.upper && comparison.lower >= band[0] &&
                         comparison.upper <= band[1]),
                    "the common part lies within the band");
        }
    }
    return 0;
}
