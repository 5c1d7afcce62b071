"""A million bands in one call of nlnm_rms, timed: the NLNM's rms over each third-octave band,
and a curve's, over the bands that bench/bands_bench.cpp answers in its C++ loop. Prints the
fastest of REPEATS runs of each in ms, as "name ms", and the NLNM's million bands split over
four threads, which run side by side while the core holds no GIL. Then how long Ctrl-C takes
to stop a call: SIGINT sent 0.2 s into `levels` over three million bands, and the time from
the signal to the KeyboardInterrupt, the slowest of REPEATS runs. Last, what one band costs
called alone, `band(1, 1.01)`, against its share of one call over 10^5 such bands, in ns, and
their ratio: a scalar call's own cost beside the band's.

    PYTHONPATH=build/python python3 bench/python_bands.py [REPEATS]
"""

import os
import signal
import sys
import threading
import time
import timeit

import numpy as np

import nlnm_rms

BAND_COUNT = 1_000_000
REPEATS = int(sys.argv[1]) if len(sys.argv) > 1 else 5

lower = 10.0 ** (-4 + 7.0 * np.arange(BAND_COUNT) / BAND_COUNT)
upper = lower * np.cbrt(2.0)
sensor = nlnm_rms.Curve(
    [0.001, 0.01, 0.1, 1, 10, 50], [-172, -186, -178, -176, -166, -150], name="sensor"
)


def fastest(call):
    times = []
    for _ in range(REPEATS):
        start = time.perf_counter()
        call()
        times.append(time.perf_counter() - start)
    return 1000 * min(times)


def in_threads(count):
    parts = np.array_split(np.arange(BAND_COUNT), count)
    threads = [
        threading.Thread(target=nlnm_rms.band, args=(lower[part], upper[part])) for part in parts
    ]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()


print(f"nlnmMillionBands {fastest(lambda: nlnm_rms.band(lower, upper)):.1f}")
print(f"curveMillionBands {fastest(lambda: sensor.rms(lower, upper)):.1f}")
print(f"nlnmMillionBands_4threads {fastest(lambda: in_threads(4)):.1f}")


def interrupt_delay():
    count = 3_000_000
    f1 = 10.0 ** (-4 + 7.0 * np.arange(count) / count)
    f2 = f1 * np.cbrt(2.0)
    sent = []

    def interrupt():
        sent.append(time.perf_counter())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(0.2, interrupt)
    timer.start()
    try:
        nlnm_rms.levels(f1, f2)
    except KeyboardInterrupt:
        return 1000 * (time.perf_counter() - sent[0])
    finally:
        timer.join()
    raise SystemExit("levels over three million bands ended before SIGINT stopped it")


print(f"levelsInterrupted {max(interrupt_delay() for _ in range(REPEATS)):.1f}")


def per_call_ns(call, calls):
    return 1e9 * min(timeit.repeat(call, number=calls, repeat=REPEATS)) / calls


SCALAR_BANDS = 100_000
ones, next_to_ones = np.full(SCALAR_BANDS, 1.0), np.full(SCALAR_BANDS, 1.01)
in_arrays = per_call_ns(lambda: nlnm_rms.band(ones, next_to_ones), 10) / SCALAR_BANDS
alone = per_call_ns(lambda: nlnm_rms.band(1, 1.01), SCALAR_BANDS)
print(f"bandInArrays_ns {in_arrays:.1f}")
print(f"bandAlone_ns {alone:.1f}")
print(f"bandAloneRatio {alone / in_arrays:.2f}")
