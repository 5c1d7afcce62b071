// Where a user's curve crosses a model: the frequencies at which it passes from one side of the
// model to the other, found piece by piece along the band, where both are straight in dB over
// log frequency and so is their difference.
#pragma once

#include <vector>

namespace nlnm {

// A piece of the band within one stretch of the curve and one row of the model: from
// `startFrequency` to `endFrequency` (Hz), `decades` wide in log10 frequency, the curve
// `startDifference` dB above the model at its start and `endDifference` dB at its end (negative
// below), straight in between.
struct DifferencePiece {
    double startFrequency;
    double endFrequency;
    double decades;
    double startDifference;
    double endDifference;
};

// What the walk along the band knows between two pieces.
struct CrossingWalk {
    int side = 0;           // -1 below the model, +1 above, where it last lay off it; 0 not yet
    bool onModel = false;   // the last difference taken was 0
    double metAt = 0;       // Hz where it came onto the model
    double lastOnModel = 0; // Hz where it was last on it
};

// Takes the next piece along the band, in rising frequency, each starting where the one before
// ended, and appends to `crossings` (Hz, rising) each passage of the curve from one side of the
// model to the other:
// - inside a piece whose difference changes sign, its zero, from the straight line;
// - at a breakpoint where the model's level jumps past the curve's, that breakpoint;
// - where the curve meets the model at one point and goes on on the other side, that point;
// - where it lies on the model along a stretch and leaves it on the other side, both ends of the
//   stretch, which bound where it is neither below nor above.
// Meeting the model and going back to the side it came from is a touch, not a crossing, at a
// point as along a stretch. No side is known before the first piece nor after the last, so that
// the band's edges are never crossings. Appends to `crossings` and allocates nothing else.
void takeDifferencePiece(CrossingWalk& walk, const DifferencePiece& piece,
                         std::vector<double>& crossings);

} // namespace nlnm
