// A station's windowed files in a run: read window by window, each window taken by the run's
// selection given as a curve named by its target, or gathered into percentile curves.
#pragma once

#include "program/run_settings.hpp"

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>

namespace nlnm {

// A window as the run answers it: its PSD as a curve, named by its target (or by its file's
// name where it has none), and its times as the CSV table writes them.
struct TakenWindow {
    const PsdWindow* window;
    const ModelTable* curve;
};

// The windows of the long table or XML document `file`, read whole, for a run that reads them
// several times (its pictures): held in memory, they are read from the file once. None where the
// file says anything as it is read (a fault, a window skipped: said where it is read in turn), or
// where its frequencies and powers would be more than `valuesLeft`, less them where held.
std::shared_ptr<const std::vector<PsdWindow>> windowsHeld(const WindowedFile& file,
                                                          std::size_t& valuesLeft);

// Reads every windowed file of the run in turn and gives each window that the selection takes
// to `answer`, its curve named by its target, and by its start too where `namedWithStart`; which
// returns false to stop (its output failed). A window of fewer than two frequencies is said on
// `errors` and skipped; a fault of a file is said with its file and line and ends the reading with
// STATUS_USAGE_ERROR, as a wrong curve file does. STATUS_ANSWERED otherwise.
int forEachWindow(const RunSettings& settings, bool namedWithStart, std::ostream& errors,
                  const std::function<bool(const TakenWindow&)>& answer);

// Reads the windows of `files` in turn, each that `selection` takes given to `take` with its
// file; the status as forEachWindow has it, its faults said on `errors`.
int forEachFileWindow(const std::vector<WindowedFile>& files, const WindowSelection& selection,
                      std::ostream& errors,
                      const std::function<void(const PsdWindow&, const WindowedFile&)>& take);

// A window read and taken, kept with the name its curve goes by until its batch is answered.
struct PendingWindow {
    PsdWindow window;
    std::string name;
    const WindowedFile* file;
};

// As forEachWindow, but the windows come to `answer` in batches of at most `batchSize`, in the
// order read, for an answer that makes their curves and rows on several threads.
int forEachWindowBatch(const RunSettings& settings, std::size_t batchSize, std::ostream& errors,
                       const std::function<bool(const std::vector<PendingWindow>&)>& answer);

// The pending window's curve; empty, with `fault` set to the line to say, where its points
// make none.
ModelTable pendingWindowCurve(const PendingWindow& pending, std::string& fault);

// The percentile curves of the windows of `files` (long tables or XML documents, read whole
// with the run's selection), gathered over all of them, so that a target whose windows come in
// several files (a file a month) gives one curve per entry of `entries`: "TARGET p10", ...,
// added to `curves`. False, with the fault said on `errors`, where a file is wrong or no window
// is taken.
bool addWindowPercentileCurves(const RunSettings& settings, const std::vector<WindowedFile>& files,
                               const std::vector<PercentileEntry>& entries,
                               std::vector<ModelTable>& curves, std::ostream& errors);

// The curves of the PDF file `file`, one per target entry, as addWindowPercentileCurves.
bool addHistogramCurves(const WindowedFile& file, const std::vector<PercentileEntry>& entries,
                        std::vector<ModelTable>& curves, std::ostream& errors);

// A window's name in the answers' lines: its target and start, "IU.ANMO.00.BHZ
// 2013-01-06T00:00:00Z".
std::string windowLineName(const PsdWindow& window, const std::string& target);

// The density of each target of `files` (long tables and XML documents read with the run's
// selection, each window gathered as it comes; PDF files as they are, a window for each hit of
// their most hit frequency), a target that comes in several files gathered as one. False, with
// the fault said on `errors`, where a file is wrong.
bool addWindowDensities(const RunSettings& settings, const std::vector<WindowedFile>& files,
                        std::vector<TargetDensity>& targets, std::ostream& errors);

} // namespace nlnm
