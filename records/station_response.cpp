// The response evaluated at a frequency, stage by stage.
#include "records/station_response.hpp"

#include <cmath>
#include <limits>

namespace nlnm {

namespace {

constexpr double TWO_PI = 6.283185307179586476925286766559;

using Complex = std::complex<double>;

// prod(x - zero) / prod(x - pole), the shape of poles and zeros in the variable x.
Complex zerosOverPoles(const ResponseStage& stage, Complex x) {
    Complex value = 1;
    for (const Complex& zero : stage.zeros) {
        value *= x - zero;
    }
    for (const Complex& pole : stage.poles) {
        value /= x - pole;
    }
    return value;
}

// sum c_k z^-k, by Horner's rule in z^-1 from the last coefficient.
Complex polynomialInDelay(const std::vector<double>& coefficients, Complex delay) {
    Complex value = 0;
    for (auto k = coefficients.rbegin(); k != coefficients.rend(); ++k) {
        value = value * delay + *k;
    }
    return value;
}

// exp(i theta), theta = 2 pi f / fs: one sample's step round the unit circle. A shape that
// needs it has its input rate, as the reader makes sure; a constant shape does not.
Complex unitCircle(const ResponseStage& stage, double frequency) {
    if (!(stage.inputRate > 0)) {
        return 1;
    }
    return std::polar(1.0, TWO_PI * frequency / stage.inputRate);
}

double stageMagnitude(const ResponseStage& stage, double frequency) {
    switch (stage.shape) {
    case StageShape::FLAT:
        return std::abs(stage.gain);
    case StageShape::LAPLACE_RADIANS:
        return std::abs(stage.gain * stage.normalization *
                        zerosOverPoles(stage, Complex(0, TWO_PI * frequency)));
    case StageShape::LAPLACE_HERTZ:
        // The poles and zeros are in Hz and A0 normalises the shape in that same variable, so
        // s = i f: the (2 pi)^(zeros - poles) between the two ways of writing is in A0.
        return std::abs(stage.gain * stage.normalization *
                        zerosOverPoles(stage, Complex(0, frequency)));
    case StageShape::DIGITAL_ZEROS_POLES:
        return std::abs(stage.gain * stage.normalization *
                        zerosOverPoles(stage, unitCircle(stage, frequency)));
    case StageShape::DIGITAL_TAPS: {
        const Complex delay = std::conj(unitCircle(stage, frequency)); // z^-1
        Complex value = polynomialInDelay(stage.numerator, delay);
        if (!stage.denominator.empty()) {
            value /= polynomialInDelay(stage.denominator, delay);
        }
        return std::abs(stage.gain * value);
    }
    }
    return std::numeric_limits<double>::quiet_NaN();
}

} // namespace

double responseMagnitude(const ResponseEpoch& epoch, double frequency) {
    if (!epoch.unusable.empty()) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    if (epoch.stages.empty()) {
        return std::abs(epoch.sensitivity);
    }
    double magnitude = 1;
    for (const ResponseStage& stage : epoch.stages) {
        magnitude *= stageMagnitude(stage, frequency);
    }
    return magnitude;
}

double accelerationGainDb(const ResponseEpoch& epoch, double frequency) {
    // Counts per unit of input; per metre of it; then per m/s^2, since velocity is
    // acceleration / (2 pi i f) and displacement acceleration / (2 pi i f)^2.
    double magnitude = responseMagnitude(epoch, frequency) / epoch.metresPerUnit;
    const double angular = TWO_PI * frequency;
    switch (epoch.units) {
    case MotionUnits::DISPLACEMENT:
        magnitude /= angular * angular;
        break;
    case MotionUnits::VELOCITY:
        magnitude /= angular;
        break;
    case MotionUnits::ACCELERATION:
        break;
    }
    return 20 * std::log10(magnitude);
}

} // namespace nlnm
