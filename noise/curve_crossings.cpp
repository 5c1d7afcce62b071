#include "noise/curve_crossings.hpp"

#include "noise/model_table.hpp"

#include <algorithm>
#include <cmath>

namespace nlnm {

namespace {

int sideOf(double difference) {
    return difference < 0 ? -1 : difference > 0 ? 1 : 0;
}

// The curve `difference` dB above the model at `frequency`, the next point along the band.
void takeDifference(CrossingWalk& walk, double frequency, double difference,
                    std::vector<double>& crossings) {
    const int side = sideOf(difference);
    if (side == 0) {
        if (!walk.onModel) {
            walk.onModel = true;
            walk.metAt = frequency;
        }
        walk.lastOnModel = frequency;
        return;
    }
    if (walk.side == -side) {
        if (!walk.onModel) {
            // A jump of the model's level between two rows, from one side to the other.
            crossings.push_back(frequency);
        } else {
            crossings.push_back(walk.metAt);
            if (walk.lastOnModel != walk.metAt) {
                crossings.push_back(walk.lastOnModel);
            }
        }
    }
    walk.onModel = false;
    walk.side = side;
}

} // namespace

void takeDifferencePiece(CrossingWalk& walk, const DifferencePiece& piece,
                         std::vector<double>& crossings) {
    const double d0 = piece.startDifference;
    const double d1 = piece.endDifference;
    takeDifference(walk, piece.startFrequency, d0, crossings);
    if ((d0 < 0 && d1 > 0) || (d0 > 0 && d1 < 0)) {
        // The line's zero, d0 / (d0 - d1) of the way, counted from the nearer end so that a
        // crossing close to either keeps the digits of that end's frequency. The step from it is
        // at most half the piece: exp of it in natural-log units keeps what pow would, at less
        // cost.
        const double fromStart = d0 / (d0 - d1);
        const double frequency =
            fromStart <= 0.5 ? piece.startFrequency * std::exp(fromStart * piece.decades * LN10)
                             : piece.endFrequency * std::exp(d1 / (d0 - d1) * piece.decades * LN10);
        // Rounding keeps it within the piece, so that the crossings stay in rising order.
        takeDifference(walk, std::clamp(frequency, piece.startFrequency, piece.endFrequency), 0.0,
                       crossings);
    }
    takeDifference(walk, piece.endFrequency, d1, crossings);
}

} // namespace nlnm
