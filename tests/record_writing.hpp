// Synthetic station records for the tests: samples written as miniSEED by libmseed's own packer,
// and a StationXML of flat responses, so that what the program computes from them can be held
// against what was put in.
#pragma once

#include "station/utc_time.hpp"

#include <libmseed.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

// One channel's continuous samples.
struct SyntheticTrace {
    std::string network = "XX";
    std::string station = "TEST";
    std::string location = "00";
    std::string channel = "BHZ";
    nlnm::UtcMicros start = 0;
    double rate = 20;
    std::vector<std::int32_t> samples;
};

// The trace as miniSEED records of `recordLength` bytes, Steim-2, each record in turn.
inline std::vector<std::string> miniseedRecords(const SyntheticTrace& trace,
                                                int recordLength = 512) {
    MSRecord* record = msr_init(nullptr);
    trace.network.copy(record->network, 10);
    trace.station.copy(record->station, 10);
    trace.location.copy(record->location, 10);
    trace.channel.copy(record->channel, 10);
    record->dataquality = 'D';
    record->starttime = trace.start;
    record->samprate = trace.rate;
    record->reclen = recordLength;
    record->encoding = DE_STEIM2;
    record->byteorder = 1;
    std::vector<std::int32_t> samples = trace.samples;
    record->datasamples = samples.data();
    record->numsamples = static_cast<std::int64_t>(samples.size());
    record->sampletype = 'i';
    std::vector<std::string> records;
    std::int64_t packed = 0;
    msr_pack(
        record,
        [](char* bytes, int length, void* to) {
            static_cast<std::vector<std::string>*>(to)->emplace_back(
                bytes, static_cast<std::size_t>(length));
        },
        &records, &packed, 1, 0);
    record->datasamples = nullptr; // the samples are the vector's
    msr_free(&record);
    return records;
}

// Writes `records` to `path`, in the order given.
inline void writeRecords(const std::string& path, const std::vector<std::string>& records) {
    std::ofstream file(path, std::ios::binary);
    for (const std::string& bytes : records) {
        file << bytes;
    }
}

// One epoch of a flat response: counts per unit of `units` ("M/S", "M/S**2", "M", "NM/S", "PA").
struct FlatEpoch {
    std::string start; // "2013-01-06T00:00:00"
    std::string end;   // empty for an open epoch
    double sensitivity = 1e9;
    std::string units = "M/S";
};

// A StationXML holding one channel, by the trace's codes, with each epoch of `epochs`.
inline std::string flatStationXml(const SyntheticTrace& trace,
                                  const std::vector<FlatEpoch>& epochs) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<FDSNStationXML xmlns=\"http://www.fdsn.org/xml/station/1\" "
                      "schemaVersion=\"1.1\">\n <Source>test</Source>\n"
                      " <Created>2026-01-01T00:00:00</Created>\n"
                      " <Network code=\"" +
                      trace.network + "\">\n  <Station code=\"" + trace.station + "\">\n";
    for (const FlatEpoch& epoch : epochs) {
        xml += "   <Channel code=\"" + trace.channel + "\" locationCode=\"" + trace.location +
               "\" startDate=\"" + epoch.start + "\"" +
               (epoch.end.empty() ? "" : " endDate=\"" + epoch.end + "\"") + ">\n" +
               "    <SampleRate>" + std::to_string(trace.rate) + "</SampleRate>\n" +
               "    <Response>\n     <InstrumentSensitivity>\n      <Value>" +
               std::to_string(epoch.sensitivity) +
               "</Value>\n      <Frequency>1</Frequency>\n      <InputUnits><Name>" + epoch.units +
               "</Name></InputUnits>\n      <OutputUnits><Name>COUNTS</Name></OutputUnits>\n"
               "     </InstrumentSensitivity>\n    </Response>\n   </Channel>\n";
    }
    return xml + "  </Station>\n </Network>\n</FDSNStationXML>\n";
}
