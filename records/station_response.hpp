// A station's response as FDSN StationXML gives it (schema 1.0 and 1.1, read by the elements'
// local names whatever their namespace), channel epoch by channel epoch, and its gain at a
// frequency: what turns a PSD of counts into one of ground acceleration.
#pragma once

#include "station/utc_time.hpp"

#include <complex>
#include <optional>
#include <string>
#include <vector>

namespace nlnm {

// The ground motion that a response's input is: what is left to turn into acceleration.
enum class MotionUnits { DISPLACEMENT, VELOCITY, ACCELERATION };

// How a stage's shape is evaluated at a frequency f.
enum class StageShape {
    FLAT,                // a gain alone (a stage of no filter, or of an empty Coefficients)
    LAPLACE_RADIANS,     // poles and zeros in rad/s: s = 2 pi i f
    LAPLACE_HERTZ,       // poles and zeros in Hz: s = i f
    DIGITAL_ZEROS_POLES, // poles and zeros in z: z = exp(2 pi i f / inputRate)
    DIGITAL_TAPS,        // numerator and denominator polynomials in z^-1 at the input rate (FIR and
                         // Coefficients stages; a symmetric FIR unfolded to all its taps)
};

struct ResponseStage {
    int number = 0; // the Stage's number attribute; its place from 1 where it has none
    StageShape shape = StageShape::FLAT;
    // Poles and zeros: A0 times prod(s - zero) / prod(s - pole), A0 the NormalizationFactor as
    // given (1 where absent).
    double normalization = 1;
    std::vector<std::complex<double>> zeros;
    std::vector<std::complex<double>> poles;
    // Taps: sum b_k z^-k / sum a_k z^-k; an empty denominator is 1.
    std::vector<double> numerator;
    std::vector<double> denominator;
    double inputRate = 0; // samples/s, the Decimation's InputSampleRate; 0 where not given
    double gain = 1;      // the StageGain's Value
};

struct ResponseEpoch {
    UtcMicros start = NO_TIME; // the Channel's startDate; NO_TIME where it has none
    UtcMicros end = NO_TIME;   // its endDate; NO_TIME where the epoch is open
    double sampleRate = 0;     // the Channel's SampleRate; 0 where not given
    // The input of the first stage (of the InstrumentSensitivity where the first stage names
    // none): "M/S" is VELOCITY with 1 metre per unit, "NM/S" VELOCITY with 1e-9.
    std::string unitsName;
    MotionUnits units = MotionUnits::VELOCITY;
    double metresPerUnit = 1;
    // No stages: the InstrumentSensitivity's Value is the response, flat at every frequency.
    bool sensitivityOnly = false;
    double sensitivity = 0;          // the InstrumentSensitivity's Value, 0 where not given
    double sensitivityFrequency = 0; // its Frequency, 0 where not given
    std::vector<ResponseStage> stages;
    long long line = 0; // the Channel element's line
    // Why this epoch's response cannot be used ("units PA are not ground motion", "no
    // response", a stage that is not read); empty where it can.
    std::string unusable;
};

struct ChannelResponse {
    std::string id; // NET.STA.LOC.CHA: "IU.ANMO.00.BHZ", "TA.O18A..BHZ" with no location
    std::vector<ResponseEpoch> epochs; // in the order of their start
};

// Where and why a StationXML is refused: its line (0 for the whole file) and the message.
struct ResponseFault {
    long long line = 0;
    std::string why;
};

// Every channel epoch of the StationXML at `path`, in `channels` (one entry per channel id, in
// the order they first appear). Read as a stream, one Channel element in memory at a time, with
// no network and no entity substituted, so that a file of any size and of any origin can be
// given. A fault for a file that cannot be read, that is not XML or not StationXML, or that
// holds a date or a number that cannot be read, naming its line; `channels` is then empty. A
// response that is read but cannot be used is no fault: its epoch says why in `unusable`.
std::optional<ResponseFault> readStationXml(const std::string& path,
                                            std::vector<ChannelResponse>& channels);

// |H(f)| in counts per the epoch's input unit, at `frequency` > 0 Hz: the product of every
// stage's shape and gain (the InstrumentSensitivity is not used where there are stages), or the
// sensitivity alone where there are none. NaN for an unusable epoch.
double responseMagnitude(const ResponseEpoch& epoch, double frequency);

// 20 log10 |H(f)| with H in counts per (m/s^2): responseMagnitude turned from the input's units
// to acceleration (velocity divided by 2 pi f, displacement by (2 pi f)^2, each by
// metresPerUnit). Removing it from a PSD of counts in dB gives dB re 1 (m/s^2)^2/Hz. NaN for
// an unusable epoch.
double accelerationGainDb(const ResponseEpoch& epoch, double frequency);

} // namespace nlnm
