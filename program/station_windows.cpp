/*
 * Walks the windows of station files and hands those the selection takes to a callback, which
 * makes curves at once, fills batches, or adds to percentile powers or densities. One helper,
 * readWindows, does this both for windows already in memory and for windows streamed from a file,
 * and writes the faults it meets. A callback ends the walk by returning false; the status does not
 * show this, so callers that can stop keep their own flag. Files are read in the order given, and
 * a faulty one ends the loop. windowsHeld has its own silent loop, and histogram files are read
 * whole.
 */
#include "program/station_windows.hpp"

#include "console/text_console.hpp"
#include "program/messages.hpp"

#include <algorithm>
#include <ostream>

namespace nlnm {

namespace {

// The window's name as its curve has it: its target, or its file's name where it has none.
const std::string& windowTarget(const PsdWindow& window, const WindowedFile& file) {
    // The reference points into one of the two arguments, so it is good only as long as both of
    // them live.
    return window.target.empty() ? file.name : window.target;
}

std::string windowDescription(const PsdWindow& window, const WindowedFile& file) {
    return printableText(windowTarget(window, file)) +
           (window.start != NO_TIME ? " at " + utcTimeText(window.start) : "");
}

// Reads the windows of `file` taken by `selection`, each given to `take`; the status as
// forEachWindow has it. `beforeSaying` is called before each message, for a reader that holds
// windows not yet answered.
int readWindows(
    const WindowedFile& file, const WindowSelection& selection, std::ostream& errors,
    const std::function<bool(const PsdWindow&)>& take,
    const std::function<void()>& beforeSaying = [] {}) {
    // This path opens no file and writes no message, so its status is always STATUS_ANSWERED, even
    // where the selection takes nothing or the list is empty.
    if (file.computed) {
        // Windows computed from records: whole, in time order, each of one target.
        for (const PsdWindow& window : *file.computed) {
            // The selection is tested first, so a window it does not take never reaches `take` and
            // cannot stop the loop.
            if (windowTaken(selection, window.start) && !take(window)) {
                break;
            }
        }
        return STATUS_ANSWERED;
    }
    PsdReader reader;
    if (const std::optional<PsdFault> fault = openPsdReader(file.path, file.kind, reader)) {
        writeMessage(errors, fault->why, file.path, fault->line);
        return STATUS_USAGE_ERROR;
    }
    // One window object serves every read, so a `take` that needs a window after it returns must
    // copy it.
    PsdWindow window;
    PsdFault fault;
    bool anyWindow = false;
    for (;;) {
        const WindowRead read = readPsdWindow(reader, window, fault);
        if (read == WindowRead::END) {
            // A file of no window is as wrong as a curve file of no point.
            if (!anyWindow) {
                beforeSaying();
                writeMessage(errors, "holds no window of PSDs", file.path);
                return STATUS_USAGE_ERROR;
            }
            return STATUS_ANSWERED;
        }
        if (read == WindowRead::FAULT) {
            beforeSaying();
            writeMessage(errors, fault.why, file.path, fault.line);
            return STATUS_USAGE_ERROR;
        }
        // A skipped window is said and passed over without setting anyWindow, so a file whose
        // windows are all skipped still ends as one that holds no window.
        if (read == WindowRead::SKIPPED) {
            beforeSaying();
            writeMessage(errors, fault.why, file.path, fault.line);
            continue;
        }
        // Set before the selection is applied: a file whose windows all fall outside the selection
        // is a good file and gives STATUS_ANSWERED.
        anyWindow = true;
        if (!windowTaken(selection, window.start)) {
            continue;
        }
        // A stop asked for by `take` is no fault of the file, so it gives the same status as
        // reaching the end.
        if (!take(window)) {
            return STATUS_ANSWERED;
        }
    }
}

} // namespace

std::shared_ptr<const std::vector<PsdWindow>> windowsHeld(const WindowedFile& file,
                                                          std::size_t& valuesLeft) {
    // Windows already computed are given back as they are. For the other kinds not read here,
    // `computed` is null, so the caller gets null and nothing is taken from valuesLeft.
    if (file.computed || (file.kind != PsdFileKind::LONG_TABLE && file.kind != PsdFileKind::XML)) {
        return file.computed;
    }
    PsdReader reader;
    if (openPsdReader(file.path, file.kind, reader)) {
        return nullptr;
    }
    // No selection is applied here, so the windows held can serve any selection later.
    auto windows = std::make_shared<std::vector<PsdWindow>>();
    std::size_t values = 0;
    PsdWindow window;
    PsdFault fault;
    for (;;) {
        const WindowRead read = readPsdWindow(reader, window, fault);
        if (read == WindowRead::END) {
            break;
        }
        // Each power counts twice, once for itself and once for its frequency: three windows of
        // 100 powers come to 600 values. The sum is tested before the window is stored, so the
        // windows held never pass valuesLeft.
        values += 2 * window.powers.size();
        // A fault or a window skipped is said where the windows are read in turn; a file too
        // large to hold is read in turn by each.
        if (read != WindowRead::WINDOW || values > valuesLeft) {
            return nullptr;
        }
        windows->push_back(window);
    }
    if (windows->empty()) {
        return nullptr;
    }
    // Charged only when the windows are really held; every earlier return leaves the allowance
    // whole for the next file. The test in the loop keeps `values` at or below valuesLeft, so this
    // unsigned subtraction cannot wrap.
    valuesLeft -= values;
    return windows;
}

int forEachWindow(const RunSettings& settings, bool namedWithStart, std::ostream& errors,
                  const std::function<bool(const TakenWindow&)>& answer) {
    for (const WindowedFile& file : settings.windowedFiles) {
        // Tells a stop by `answer` from the plain end of a file, since readWindows returns
        // STATUS_ANSWERED for both; without it the next file would be read after a stop.
        bool stopped = false;
        const int status =
            readWindows(file, settings.windowSelection, errors, [&](const PsdWindow& window) {
                std::string fault;
                const std::string& target = windowTarget(window, file);
                const ModelTable curve = windowCurve(
                    window, namedWithStart ? windowLineName(window, target) : target, fault);
                if (!fault.empty()) {
                    writeMessage(errors, windowDescription(window, file) + ": " + fault, file.path,
                                 window.firstLine);
                    // True keeps the reading going: a window whose points make no curve costs only
                    // itself, not the rest of the file.
                    return true;
                }
                // Both pointers are to objects that last only for this call, so `answer` must not
                // keep them.
                stopped = !answer({&window, &curve});
                return !stopped;
            });
        if (status != STATUS_ANSWERED || stopped) {
            return status;
        }
    }
    return STATUS_ANSWERED;
}

int forEachFileWindow(const std::vector<WindowedFile>& files, const WindowSelection& selection,
                      std::ostream& errors,
                      const std::function<void(const PsdWindow&, const WindowedFile&)>& take) {
    for (const WindowedFile& file : files) {
        // `take` returns nothing, so the callback always asks for more and only a fault ends the
        // reading early.
        const int status = readWindows(file, selection, errors, [&](const PsdWindow& window) {
            take(window, file);
            return true;
        });
        if (status != STATUS_ANSWERED) {
            return status;
        }
    }
    return STATUS_ANSWERED;
}

int forEachWindowBatch(const RunSettings& settings, std::size_t batchSize, std::ostream& errors,
                       const std::function<bool(const std::vector<PendingWindow>&)>& answer) {
    // Declared outside the loop over files, so one batch may hold windows of several files; each
    // PendingWindow therefore carries its own file.
    std::vector<PendingWindow> batch;
    bool stopped = false;
    for (const WindowedFile& file : settings.windowedFiles) {
        const int status = readWindows(
            file, settings.windowSelection, errors,
            [&](const PsdWindow& window) {
                // The window and its name are copied because the reader reuses its window. The
                // file is kept as a pointer into settings.windowedFiles, which must stay unchanged
                // until the batch is answered.
                batch.push_back({window, windowTarget(window, file), &file});
                // The size is tested after the window is added. With a batchSize of 3, the first
                // two windows only wait and the third sends all three; a batchSize of 0 or 1 sends
                // each window alone.
                if (batch.size() < batchSize) {
                    return true;
                }
                stopped = !answer(batch);
                // The same vector is filled again, so `answer` must not keep references into the
                // batch.
                batch.clear();
                return !stopped;
            },
            [&] {
                // The windows before a message are answered first, so that what is said comes
                // among the rows where it belongs.
                if (!batch.empty() && !stopped) {
                    stopped = !answer(batch);
                    batch.clear();
                }
            });
        if (stopped) {
            return status;
        }
        if (status != STATUS_ANSWERED) {
            return status; // the windows before the fault were answered before it was said
        }
    }
    if (!batch.empty()) {
        // The last, short batch: with 5 windows and a batchSize of 3, these are the final 2. Its
        // result is not needed, as nothing is left to read.
        answer(batch);
    }
    return STATUS_ANSWERED;
}

ModelTable pendingWindowCurve(const PendingWindow& pending, std::string& fault) {
    std::string why;
    ModelTable curve = windowCurve(pending.window, pending.name, why);
    // `fault` is assigned either way, so a message left from an earlier call is cleared on
    // success. The text is returned rather than written, which lets curves be made on several
    // threads and their faults said in order afterwards.
    fault = why.empty() ? "" : windowDescription(pending.window, *pending.file) + ": " + why;
    return curve;
}

namespace {

// The percentile curves made, as curves of the run; false, said on `errors` against `path`,
// where one makes none.
bool addMadeCurves(const std::vector<PercentileCurve>& made, const std::string& path,
                   std::vector<ModelTable>& curves, std::ostream& errors) {
    for (const PercentileCurve& curve : made) {
        const CurveOfArrays read =
            curveOfArrays(curve.name, {false, LevelForm::ACCELERATION_DB}, curve.frequencies.data(),
                          curve.levels.data(), curve.frequencies.size());
        if (!read.fault.empty()) {
            writeMessage(errors, printableText(curve.name) + ": " + read.fault, path);
            return false;
        }
        // Curves are added one by one, so those made before a failing one stay in `curves` when
        // the result is false.
        curves.push_back(read.curve);
    }
    return true;
}

} // namespace

bool addWindowPercentileCurves(const RunSettings& settings, const std::vector<WindowedFile>& files,
                               const std::vector<PercentileEntry>& entries,
                               std::vector<ModelTable>& curves, std::ostream& errors) {
    if (files.empty()) {
        // No files is no fault: a run without windowed files goes on with `curves` unchanged.
        return true;
    }
    WindowPowers gathered;
    for (const WindowedFile& file : files) {
        const int status =
            readWindows(file, settings.windowSelection, errors, [&](const PsdWindow& window) {
                addWindowPowers(gathered, window, windowTarget(window, file));
                return true;
            });
        if (status != STATUS_ANSWERED) {
            return false;
        }
    }
    // Reached where the files were read without fault but the selection took none of their
    // windows. A path is named only where there is a single file to name.
    if (gathered.targets.empty()) {
        writeMessage(errors, "no window is taken", files.size() == 1 ? files.front().path : "");
        return false;
    }
    return addMadeCurves(percentileCurves(gathered, entries), files.front().path, curves, errors);
}

bool addHistogramCurves(const WindowedFile& file, const std::vector<PercentileEntry>& entries,
                        std::vector<ModelTable>& curves, std::ostream& errors) {
    PsdHistogram histogram;
    if (const std::optional<PsdFault> fault = readPsdHistogram(file.path, histogram)) {
        writeMessage(errors, fault->why, file.path, fault->line);
        return false;
    }
    return addMadeCurves(histogramCurves(histogram,
                                         histogram.target.empty() ? file.name : histogram.target,
                                         entries),
                         file.path, curves, errors);
}

bool addWindowDensities(const RunSettings& settings, const std::vector<WindowedFile>& files,
                        std::vector<TargetDensity>& targets, std::ostream& errors) {
    for (const WindowedFile& file : files) {
        if (file.kind != PsdFileKind::HISTOGRAM) {
            const int status =
                readWindows(file, settings.windowSelection, errors, [&](const PsdWindow& window) {
                    addWindowDensity(targets, window, windowTarget(window, file));
                    return true;
                });
            if (status != STATUS_ANSWERED) {
                return false;
            }
            continue;
        }
        TargetDensity density;
        // Read straight into the local density, which joins `targets` only once the whole file is
        // good, so a faulty file adds no entry.
        if (const std::optional<PsdFault> fault = readPsdHistogram(file.path, density.histogram)) {
            writeMessage(errors, fault->why, file.path, fault->line);
            return false;
        }
        if (density.histogram.target.empty()) {
            density.histogram.target = file.name;
        }
        // Each window adds a hit at each of its frequencies: the most hit frequency counts them.
        for (const std::vector<PsdHistogram::Bin>& bins : density.histogram.bins) {
            long long hits = 0;
            for (const PsdHistogram::Bin& bin : bins) {
                // A negative count is taken as zero, so it cannot lower the sum for its frequency.
                hits += std::max(bin.hits, 0LL);
            }
            // The largest sum over the frequencies wins: hits of 3, 5 and 2 at one frequency and 4
            // and 4 at another give sums of 10 and 8, so 10 is kept.
            density.windowCount = std::max(density.windowCount, hits);
        }
        targets.push_back(std::move(density));
    }
    return true;
}

std::string windowLineName(const PsdWindow& window, const std::string& target) {
    return window.start != NO_TIME ? target + " " + utcTimeText(window.start) : target;
}

} // namespace nlnm
