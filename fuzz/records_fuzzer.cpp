// Arbitrary bytes as a file of miniSEED records, their PSDs computed as --records computes them
// with a flat StationXML of the channel they hold (1e9 counts per m/s, two epochs that part at
// 2013-01-06T12:00:00). Whatever the bytes, the result is a fault that names the records or the
// StationXML and says why, or windows in time order, each within one UTC day, as long as its
// rate's plan says, at the plan's centre frequencies with a finite power at each. Records of
// several channels must be refused until one is chosen, and then computed as that one. The seeds
// (records-corpus/) are the first records of tests/records/IU.ANMO.00.BHZ.2013.006 and records
// that bench/synthetic_records writes at 0.01 and 0.1 samples/s, of one channel and of two.
#include "fuzz_checks.hpp"
#include "records/miniseed_records.hpp"
#include "records/record_psds.hpp"
#include "signal/window_psd.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace nlnm;

namespace {

struct ScratchFiles {
    std::string records;
    std::string response;
};

const ScratchFiles& scratchFiles() {
    static const ScratchFiles files = [] {
        char pattern[] = "/tmp/nlnm-records-fuzz-XXXXXX";
        require(mkdtemp(pattern) != nullptr, "a scratch folder");
        const std::string folder = pattern;
        return ScratchFiles{folder + "/records.mseed", folder + "/station.xml"};
    }();
    return files;
}

void writeFile(const std::string& path, const void* bytes, std::size_t size) {
    std::FILE* file = std::fopen(path.c_str(), "wb");
    require(file != nullptr, "a scratch file opens");
    require(std::fwrite(bytes, 1, size, file) == size, "the bytes are written");
    require(std::fclose(file) == 0, "the scratch file is closed");
}

std::string escaped(const std::string& text) {
    std::string out;
    for (const char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// A flat response of the channel "NET.STA.LOC.CHA" in two epochs; of XX.S0.00.BHZ where the
// name has not four parts (a code with a dot in it), which the records then do not match.
std::string stationXml(const std::string& channel) {
    std::vector<std::string> codes(1);
    for (const char c : channel) {
        if (c == '.') {
            codes.emplace_back();
        } else {
            codes.back() += c;
        }
    }
    if (codes.size() != 4) {
        codes = {"XX", "S0", "00", "BHZ"};
    }
    const std::string response = "    <Response><InstrumentSensitivity><Value>1e9</Value>"
                                 "<Frequency>1</Frequency><InputUnits><Name>M/S</Name>"
                                 "</InputUnits><OutputUnits><Name>COUNTS</Name></OutputUnits>"
                                 "</InstrumentSensitivity></Response>\n";
    const std::string opening =
        "   <Channel code=\"" + escaped(codes[3]) + "\" locationCode=\"" + escaped(codes[2]) + "\"";
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<FDSNStationXML xmlns=\"http://www.fdsn.org/xml/station/1\" schemaVersion=\"1.1\">\n"
           " <Network code=\"" +
           escaped(codes[0]) + "\">\n  <Station code=\"" + escaped(codes[1]) + "\">\n" + opening +
           " endDate=\"2013-01-06T12:00:00\">\n" + response + "   </Channel>\n" + opening +
           " startDate=\"2013-01-06T12:00:00\">\n" + response +
           "   </Channel>\n  </Station>\n </Network>\n</FDSNStationXML>\n";
}

void checkFault(const RecordFault& fault, const ScratchFiles& files) {
    require(!fault.why.empty(), "a fault says why");
    require(fault.path == files.records || fault.path == files.response, "a fault names its file");
}

UtcMicros dayOf(UtcMicros time) {
    return (time >= 0 ? time : time - (MICROS_PER_DAY - 1)) / MICROS_PER_DAY;
}

// The plans of the rates that the channel's records have, those whose records hold a window's
// samples in all (a 2^24-point plan for a lone record at 30 000 samples/s would take seconds).
std::vector<PsdPlan> ratePlans(const std::vector<RecordPlace>& records) {
    std::map<double, std::int64_t> samplesByRate;
    for (const RecordPlace& record : records) {
        samplesByRate[record.rate] += record.samples;
    }
    std::vector<PsdPlan> plans;
    for (const auto& [rate, samples] : samplesByRate) {
        if (static_cast<double>(samples) >= std::round(rate * psdWindowSeconds(rate))) {
            if (std::optional<PsdPlan> plan = makePsdPlan(rate)) {
                plans.push_back(std::move(*plan));
            }
        }
    }
    return plans;
}

void checkWindows(const RecordPsds& psds, const std::string& channel,
                  const std::vector<RecordPlace>& records) {
    require(psds.target == channel, "the windows are of the channel chosen");
    const std::vector<PsdPlan> plans =
        psds.windows.empty() ? std::vector<PsdPlan>{} : ratePlans(records);
    for (std::size_t w = 0; w < psds.windows.size(); ++w) {
        const PsdWindow& window = psds.windows[w];
        require(window.target == channel, "each window names the channel");
        require(w == 0 || psds.windows[w - 1].start <= window.start, "windows in time order");
        require(window.start < window.end, "a window ends after it starts");
        const PsdPlan* planned = nullptr;
        for (const PsdPlan& plan : plans) {
            const double seconds = static_cast<double>(window.end - window.start) / 1e6;
            if (std::fabs(seconds * plan.rate - static_cast<double>(plan.windowSamples)) <= 0.5 &&
                window.frequencies == plan.centreFrequencies) {
                planned = &plan;
            }
        }
        require(planned != nullptr, "a window is as long as its rate's plan, at its frequencies");
        // Its last sample, to within the microsecond that the times are rounded to.
        const UtcMicros lastSample = window.end - std::llround(1e6 / planned->rate) - 1;
        require(dayOf(window.start) == dayOf(lastSample), "a window lies within one UTC day");
        require(window.powers.size() == window.frequencies.size(), "a power at each frequency");
        for (const double power : window.powers) {
            require(std::isfinite(power), "powers are finite");
        }
    }
    require(psds.windows.empty() || psds.notes.sensitivityOnly, "the flat response is noted");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ScratchFiles& files = scratchFiles();
    writeFile(files.records, data, size);
    RecordIndex index;
    if (const std::optional<RecordFault> fault = indexRecords({files.records}, index)) {
        checkFault(*fault, files);
        return 0;
    }
    const std::string channel = index.channels.empty() ? "" : index.channels.begin()->first;
    const std::string xml = stationXml(channel);
    writeFile(files.response, xml.data(), xml.size());
    RecordPsdRequest request{{files.records}, files.response, "", 2};
    RecordPsds psds;
    if (index.channels.size() > 1) {
        const std::optional<RecordFault> refused = computeRecordPsds(request, psds);
        require(refused && refused->why.find("choose one with --channel") != std::string::npos,
                "records of several channels are refused until one is chosen");
        request.channel = channel;
    }
    if (const std::optional<RecordFault> fault = computeRecordPsds(request, psds)) {
        checkFault(*fault, files);
        return 0;
    }
    require(!index.channels.empty(), "records of no samples give no windows but a fault");
    checkWindows(psds, channel, index.channels.at(channel));
    return 0;
}
