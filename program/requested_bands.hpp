// The bands that the command line asks for, answered in turn by the one-band answer and by the
// CSV table alike.
#pragma once

#include "bands/band_request.hpp"
#include "program/messages.hpp"
#include "program/noise_picture.hpp"
#include "program/run_settings.hpp"

#include <optional>
#include <ostream>
#include <string_view>
#include <vector>

namespace nlnm {

// Answers each band of the request with `answer`, in order, while the output can be written,
// and adds it to `answered` when given; a refused band is said on `errors` instead and makes
// the status 1.
template <typename Answer>
int forEachRequestedBand(const BandRequest& request, std::ostream& output, std::ostream& errors,
                         PictureBands* answered, Answer answer) {
    int status = STATUS_ANSWERED;
    FrequencyBand band{};
    std::optional<std::string_view> refusal;
    for (long long k = 0; output && requestedBand(request, k, band, refusal); ++k) {
        if (refusal) {
            writeMessage(errors, *refusal);
            status = STATUS_REFUSED;
            continue;
        }
        answer(band);
        if (answered != nullptr) {
            addPictureBand(*answered, band);
        }
    }
    return status;
}

} // namespace nlnm
