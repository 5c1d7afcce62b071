/*
 * Turns a band's mean squares into one value per entry of ANSWER_FIGURES, and builds the column
 * names, line labels and rounded numbers that describe an entry. These work from the entry passed
 * in, so a new figure needs no change here.
 */
#include "answer/answer_figures.hpp"

#include <algorithm>
#include <cmath>

namespace nlnm {

FigureValues figuresOf(const MeanSquares& meanSquares) {
    FigureValues figures{};
    // Taken by reference because figureIndex subtracts addresses: a copy of the entry would give
    // no place in the array.
    for (const AnswerFigure& figure : ANSWER_FIGURES) {
        figures.values[figureIndex(figure)] = figure.ofMeanSquares(meanSquares);
    }
    return figures;
}

std::string rmsColumn(const AnswerFigure& figure) {
    return std::string(figure.identifier) + "_" + std::string(figure.columnUnit);
}

std::string levelColumn(const AnswerFigure& figure) {
    return std::string(figure.identifier) + "_level_db";
}

std::string ratioColumn(const AnswerFigure& figure) {
    return std::string(figure.identifier) + "_ratio_db";
}

std::string densityColumn(const AnswerFigure& figure) {
    return std::string(figure.identifier) + "_db";
}

std::string lineLabel(const AnswerFigure& figure) {
    std::size_t widest = 0;
    for (const AnswerFigure& each : ANSWER_FIGURES) {
        if (shows(each, SHOWN_AS_RMS)) {
            widest = std::max(widest, each.words.size());
        }
    }
    // The sizes are unsigned, so a figure not SHOWN_AS_RMS with longer words would wrap round; it
    // gets no padding instead. "velocity" has 8 letters against 12, so 4 + 1 = 5 spaces go before
    // it.
    const std::size_t padding = widest > figure.words.size() ? widest - figure.words.size() : 0;
    return std::string(padding + 1, ' ') + std::string(figure.words) + " between";
}

MantissaExponent mantissaExponent(double x) {
    if (x == 0.0 || !std::isfinite(x)) {
        return {false, 0.0, 0.0};
    }
    // Rounding the exponent down gives a mantissa from 1 up to 10, three significant digits.
    const double exponent = std::floor(std::log10(x));
    const double mantissa = x / std::pow(10.0, exponent);
    return {true, std::round(mantissa * 100.0) / 100.0, exponent};
}

} // namespace nlnm
