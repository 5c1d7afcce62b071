// The published NHNM (Peterson 1993, USGS Open-File Report 93-322), typed in again for the
// tests, apart from the program's own copy: period s, A dB at 1 s, B dB per decade.
#pragma once

#include "reference/published_nlnm.hpp"

namespace nlnm {

constexpr PublishedRow PUBLISHED_NHNM[] = {
    {0.1, -108.73, -17.23}, {0.22, -150.34, -80.5}, {0.32, -122.31, -23.87}, {0.8, -116.85, 32.51},
    {3.8, -108.48, 18.08},  {4.6, -74.66, -32.95},  {6.3, 0.66, -127.18},    {7.9, -93.37, -22.42},
    {15.4, 73.54, -162.98}, {20, -151.52, 10.01},   {354.8, -206.66, 31.63},
};
constexpr int PUBLISHED_NHNM_ROWS = sizeof PUBLISHED_NHNM / sizeof PUBLISHED_NHNM[0];

} // namespace nlnm
