// Synthetic station records for the benchmarks: CHANNELS channels of DAYS days of white noise at
// RATE samples/s from 2013-01-01, written by libmseed as one miniSEED file per channel and day,
// with one StationXML giving each channel a flat sensitivity of 1e9 counts per m/s. Known noise
// through a known response, so that a run's figures can be checked as well as timed.
//   synthetic_records FOLDER CHANNELS DAYS [RATE]
#include "record_writing.hpp"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>

int main(int argc, char* argv[]) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: synthetic_records FOLDER CHANNELS DAYS [RATE]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int channels = std::atoi(argv[2]);
    const int days = std::atoi(argv[3]);
    const double rate = argc > 4 ? std::atof(argv[4]) : 20;
    if (channels < 1 || channels > 9999 || days < 1 || days > 3660 || !(rate > 0)) {
        std::fprintf(stderr, "synthetic_records: CHANNELS 1-9999, DAYS 1-3660, RATE > 0\n");
        return 2;
    }
    const nlnm::UtcMicros first = *nlnm::parseUtcTime("2013-01-01");
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<FDSNStationXML xmlns=\"http://www.fdsn.org/xml/station/1\" "
                      "schemaVersion=\"1.1\">\n <Source>synthetic</Source>\n"
                      " <Created>2026-01-01T00:00:00</Created>\n <Network code=\"XX\">\n";
    std::mt19937_64 generator(2013);
    std::normal_distribution<double> normal(0, 1000);
    for (int c = 0; c < channels; ++c) {
        SyntheticTrace trace;
        trace.station = "S" + std::to_string(c);
        trace.rate = rate;
        for (int d = 0; d < days; ++d) {
            trace.start = first + d * nlnm::MICROS_PER_DAY;
            trace.samples.resize(static_cast<std::size_t>(std::llround(rate * 86400)));
            for (std::int32_t& sample : trace.samples) {
                sample = static_cast<std::int32_t>(std::lround(normal(generator)));
            }
            writeRecords(folder + "/XX." + trace.station + ".00.BHZ.2013." +
                             std::to_string(1000 + d + 1).substr(1) + ".mseed",
                         miniseedRecords(trace, 4096));
        }
        const std::string epoch = flatStationXml(trace, {{"2000-01-01T00:00:00", ""}});
        const std::size_t from = epoch.find("  <Station");
        const std::size_t to = epoch.find(" </Network>");
        xml += epoch.substr(from, to - from);
    }
    xml += " </Network>\n</FDSNStationXML>\n";
    std::FILE* file = std::fopen((folder + "/stations.xml").c_str(), "w");
    if (file == nullptr || std::fputs(xml.c_str(), file) < 0 || std::fclose(file) != 0) {
        std::fprintf(stderr, "synthetic_records: cannot write %s/stations.xml\n", folder.c_str());
        return 1;
    }
    return 0;
}
