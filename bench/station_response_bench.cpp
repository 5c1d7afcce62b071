// What a station's response costs: reading an inventory of many channels from StationXML (time
// per channel and bytes per second; its peak memory stays that of one channel, as the reader lets
// each Channel go), and the gain in acceleration of a full response of poles and zeros, a
// digitiser and an FIR at a PSD's centre frequencies.
#include "records/station_response.hpp"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace nlnm;

namespace {

std::string fileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// TA.O18A's three channels of full response, repeated under new channel codes until the
// inventory holds `count` channels: what a network's response-level StationXML looks like.
struct Inventory {
    std::string path;
    long long bytes = 0;
};
Inventory inventoryOf(int count) {
    const std::string text = fileText(NLNM_TEST_RECORDS "/TA.O18A..BH.xml");
    const std::size_t first = text.find("    <Channel ");
    const std::size_t last = text.find("   </Station>");
    const std::string channels = text.substr(first, last - first);
    std::string body;
    for (int copy = 0; copy * 3 < count; ++copy) {
        std::string renamed = channels;
        for (const char* code : {"\"BHE\"", "\"BHN\"", "\"BHZ\""}) {
            const std::size_t at = renamed.find(code);
            renamed.replace(at + 1, 2, "C" + std::to_string(copy));
        }
        body += renamed;
    }
    char pattern[] = "/tmp/nlnm-inventory-XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor >= 0) {
        close(descriptor);
    }
    const std::string document = text.substr(0, first) + body + text.substr(last);
    std::ofstream(pattern, std::ios::binary) << document;
    return {pattern, static_cast<long long>(document.size())};
}

void readInventory(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    const Inventory inventory = inventoryOf(count);
    std::vector<ChannelResponse> channels;
    for (auto _ : state) {
        const std::optional<ResponseFault> fault = readStationXml(inventory.path, channels);
        if (fault) {
            state.SkipWithError(fault->why.c_str());
            break;
        }
        benchmark::DoNotOptimize(channels.data());
    }
    std::remove(inventory.path.c_str());
    state.SetItemsProcessed(state.iterations() * count);
    state.SetBytesProcessed(state.iterations() * inventory.bytes);
}
BENCHMARK(readInventory)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond);

void accelerationGain(benchmark::State& state) {
    std::vector<ChannelResponse> channels;
    if (readStationXml(NLNM_TEST_RECORDS "/TA.O18A..BH.xml", channels) || channels.size() != 3) {
        state.SkipWithError("TA.O18A..BH.xml is not read");
        return;
    }
    const ResponseEpoch& epoch = channels[2].epochs[0];
    // The centre frequencies of records at 40 samples/s: 0.005 Hz by 1/8 octave to below 20 Hz.
    std::vector<double> frequencies;
    for (int k = 0; 0.005 * std::pow(2.0, k / 8.0) < 20; ++k) {
        frequencies.push_back(0.005 * std::pow(2.0, k / 8.0));
    }
    for (auto _ : state) {
        double sum = 0;
        for (const double f : frequencies) {
            sum += accelerationGainDb(epoch, f);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<long long>(frequencies.size()));
}
BENCHMARK(accelerationGain);

} // namespace

BENCHMARK_MAIN();
