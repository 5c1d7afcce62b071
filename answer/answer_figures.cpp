#include "answer/answer_figures.hpp"

#include <cmath>

namespace nlnm {

MantissaExponent mantissaExponent(double x) {
    if (x == 0.0 || !std::isfinite(x)) {
        return {false, 0.0, 0.0};
    }
    // Rounding the exponent down gives a mantissa from 1 up to 10, three significant digits.
    const double exponent = std::floor(std::log10(x));
    const double mantissa = x / std::pow(10.0, exponent);
    return {true, std::round(mantissa * 100.0) / 100.0, exponent};
}

} // namespace nlnm
