// The published NLNM (Peterson 1993, USGS Open-File Report 93-322), typed in again for the
// tests, apart from the program's own copy: period s, A dB at 1 s, B dB per decade.
#pragma once

namespace nlnm {

struct PublishedRow {
    double period;
    double a;
    double b;
};

constexpr PublishedRow PUBLISHED_NLNM[] = {
    {0.1, -162.36, 5.64},    {0.17, -166.7, 0},       {0.4, -170, -8.3},    {0.8, -166.4, 28.9},
    {1.24, -168.6, 52.48},   {2.4, -159.98, 29.81},   {4.3, -141.1, 0},     {5, -71.36, -99.77},
    {6, -97.26, -66.49},     {10, -132.18, -31.57},   {12, -205.27, 36.16}, {15.6, -37.65, -104.33},
    {21.9, -114.37, -47.1},  {31.6, -160.58, -16.28}, {45, -187.5, 0},      {70, -216.47, 15.7},
    {101, -185, 0},          {154, -168.34, -7.61},   {328, -217.43, 11.9}, {600, -258.28, 26.6},
    {10000, -346.88, 48.75},
};
constexpr int PUBLISHED_ROWS = sizeof PUBLISHED_NLNM / sizeof PUBLISHED_NLNM[0];
constexpr double PUBLISHED_LAST_PERIOD = 100000;

} // namespace nlnm
