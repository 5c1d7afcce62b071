// Decodes miniSEED records with libmseed's own trace assembly and writes one channel's
// continuous traces as numpy arrays, so that a numpy computation of the station's PSDs starts
// from the same samples as the program without sharing any of its code.
//
//   record_samples [--channel NET.STA.LOC.CHA] FOLDER FILE...
//
// Writes FOLDER/trace-K.npy (float64, little-endian, npy format 1.0) for each trace K = 0, 1, …
// in time order, and FOLDER/traces.txt with a line per trace:
//   trace-K.npy NET.STA.LOC.CHA STARTTIME SAMPLE_RATE SAMPLES
// STARTTIME in ISO 8601 with microseconds and a "Z" (libmseed's clock is in microseconds, so the
// text is exact). Records of all the files, in any order, are gathered into one group and healed
// with libmseed's default tolerances (half a sample in time), so that a gap or an overlap ends a
// trace. Status 2 with a message for a file that is not miniSEED, several channels without
// --channel, a channel that is not there, or text samples.
#include <libmseed.h>

#include <cinttypes>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::string channelName(const MSTrace& trace) {
    return std::string(trace.network) + "." + trace.station + "." + trace.location + "." +
           trace.channel;
}

// numpy's format 1.0: magic, version, a little-endian header length, then a Python dict padded
// with spaces to a multiple of 64 bytes and ended by a newline, then the data.
bool writeNpy(const std::string& path, const std::vector<double>& samples) {
    std::string header = "{'descr': '<f8', 'fortran_order': False, 'shape': (" +
                         std::to_string(samples.size()) + ",), }";
    const std::size_t preamble = 10;
    while ((preamble + header.size() + 1) % 64 != 0) {
        header += ' ';
    }
    header += '\n';
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        return false;
    }
    const auto length = static_cast<std::uint16_t>(header.size());
    const unsigned char magic[] = {0x93, 'N', 'U', 'M', 'P', 'Y', 1, 0};
    const unsigned char lengthBytes[] = {static_cast<unsigned char>(length & 0xff),
                                         static_cast<unsigned char>(length >> 8)};
    // The machines this runs on are little-endian, as '<f8' says; a big-endian one would need
    // the bytes swapped.
    bool written =
        std::fwrite(magic, 1, sizeof magic, file) == sizeof magic &&
        std::fwrite(lengthBytes, 1, sizeof lengthBytes, file) == sizeof lengthBytes &&
        std::fwrite(header.data(), 1, header.size(), file) == header.size() &&
        std::fwrite(samples.data(), sizeof(double), samples.size(), file) == samples.size();
    written = std::fclose(file) == 0 && written;
    return written;
}

std::vector<double> samplesOf(const MSTrace& trace) {
    std::vector<double> samples(static_cast<std::size_t>(trace.numsamples));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        switch (trace.sampletype) {
        case 'i':
            samples[i] = static_cast<const std::int32_t*>(trace.datasamples)[i];
            break;
        case 'f':
            samples[i] = static_cast<double>(static_cast<const float*>(trace.datasamples)[i]);
            break;
        default:
            samples[i] = static_cast<const double*>(trace.datasamples)[i];
            break;
        }
    }
    return samples;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "record_samples: %s\n", message.c_str());
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::string wanted;
    int first = 1;
    if (argc > 2 && std::strcmp(argv[1], "--channel") == 0) {
        wanted = argv[2];
        first = 3;
    }
    if (argc - first < 2) {
        std::fprintf(stderr, "usage: record_samples [--channel NET.STA.LOC.CHA] FOLDER FILE...\n");
        return 2;
    }
    const std::string folder = argv[first];

    MSTraceGroup* group = nullptr;
    for (int i = first + 1; i < argc; ++i) {
        // Any record length, libmseed's default tolerances, qualities merged, data decoded.
        const int status = ms_readtraces(&group, argv[i], 0, -1.0, -1.0, 0, 1, 1, 0);
        if (status != MS_NOERROR) {
            mst_freegroup(&group);
            return fail(std::string(argv[i]) + ": " + ms_errorstr(status));
        }
    }
    mst_groupheal(group, -1.0, -1.0);
    mst_groupsort(group, 0);

    std::vector<const MSTrace*> chosen;
    std::string channel = wanted;
    for (const MSTrace* trace = group->traces; trace != nullptr; trace = trace->next) {
        const std::string name = channelName(*trace);
        if (channel.empty()) {
            channel = name;
        }
        if (name != channel) {
            if (wanted.empty()) {
                mst_freegroup(&group);
                return fail("several channels (" + channel + ", " + name +
                            "): name one with --channel");
            }
            continue;
        }
        if (trace->sampletype == 'a') {
            mst_freegroup(&group);
            return fail(name + ": text samples, not a seismogram");
        }
        chosen.push_back(trace);
    }
    if (chosen.empty()) {
        mst_freegroup(&group);
        return fail("no records of " + (channel.empty() ? std::string("any channel") : channel));
    }

    const std::string listing = folder + "/traces.txt";
    std::FILE* list = std::fopen(listing.c_str(), "w");
    if (list == nullptr) {
        mst_freegroup(&group);
        return fail(listing + ": cannot be written");
    }
    bool written = true;
    for (std::size_t k = 0; k < chosen.size() && written; ++k) {
        const std::string name = "trace-" + std::to_string(k) + ".npy";
        char start[40];
        ms_hptime2isotimestr(chosen[k]->starttime, start, 1);
        written = writeNpy(folder + "/" + name, samplesOf(*chosen[k])) &&
                  std::fprintf(list, "%s %s %sZ %.17g %" PRId64 "\n", name.c_str(), channel.c_str(),
                               start, chosen[k]->samprate, chosen[k]->numsamples) > 0;
    }
    written = std::fclose(list) == 0 && written;
    mst_freegroup(&group);
    if (!written) {
        return fail(folder + ": the traces cannot be written");
    }
    return 0;
}
