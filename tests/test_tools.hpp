// Tests that need a tool from outside the project (an SVG renderer, a PNM converter, an XML
// checker, a pseudo-terminal) say what is missing and are skipped without it; a build made with
// NLNM_REQUIRE_TEST_TOOLS=ON, as CI makes, fails them instead, so that nothing is skipped there
// unseen.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>
#include <unistd.h>

#ifndef NLNM_REQUIRE_TEST_TOOLS
#define NLNM_REQUIRE_TEST_TOOLS 0
#endif

// The Debian package of a tool the tests use.
inline std::string_view packageOfTool(std::string_view tool) {
    if (tool == "rsvg-convert") {
        return "librsvg2-bin";
    }
    if (tool == "pngtopnm") {
        return "netpbm";
    }
    if (tool == "xmllint") {
        return "libxml2-utils";
    }
    return "?";
}

// Whether `tool` is an executable file in one of the folders of PATH.
inline bool toolOnPath(std::string_view tool) {
    const char* path = std::getenv("PATH");
    std::string_view folders = path != nullptr ? path : "";
    while (!folders.empty()) {
        const std::size_t colon = folders.find(':');
        const std::string_view folder = folders.substr(0, colon);
        const std::string candidate =
            std::string(folder.empty() ? "." : folder) + "/" + std::string(tool);
        if (access(candidate.c_str(), X_OK) == 0) {
            return true;
        }
        folders = colon == std::string_view::npos ? "" : folders.substr(colon + 1);
    }
    return false;
}

// The first of `tools` that is missing, as a message naming its package; "" when all are there.
inline std::string missingTool(std::initializer_list<std::string_view> tools) {
    for (const std::string_view tool : tools) {
        if (!toolOnPath(tool)) {
            return std::string(tool) + " is missing (Debian: " + std::string(packageOfTool(tool)) +
                   ")";
        }
    }
    return "";
}

// Skips the test where `missing` names something missing, or fails it when every tool is
// required.
#define NLNM_SKIP_IF_MISSING(missing)                                                              \
    do {                                                                                           \
        const std::string nlnmMissing = (missing);                                                 \
        if (!nlnmMissing.empty()) {                                                                \
            if (NLNM_REQUIRE_TEST_TOOLS) {                                                         \
                FAIL() << nlnmMissing;                                                             \
            } else {                                                                               \
                GTEST_SKIP() << nlnmMissing;                                                       \
            }                                                                                      \
        }                                                                                          \
    } while (false)
