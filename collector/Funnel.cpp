/*
 * Turns a store's counts, durations and per-install rounds into the designers' JSON. funnelJson
 * walks the steps of a round in playing order, from round started through each level to round
 * complete, and notes the drop between neighbours; distribution() reduces a level's times to
 * quantiles and a histogram. Keys stay in the order they are set, since the JSON type is the
 * ordered one.
 */
#include "Funnel.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace rs::collector {
namespace {

using OJson = nlohmann::ordered_json;

// Matches the levels 1 to 5 that parseEvent accepts; each needs a name below.
constexpr int kLevels = 5;
constexpr const char* kLevelNames[kLevels] = {"rock smashing", "pouring", "drilling", "polishing", "setting the gem"};
constexpr int kHistogramBins = 12;

// A pair without a row counts as 0, so a step nobody reached still shows.
int64_t countOf(const FunnelRows& rows, const std::string& event, int number) {
    for (const auto& c : rows.counts)
        if (c.event == event && c.number == number) return c.count;
    return 0;
}

// Linear between the closest ranks, as a spreadsheet's PERCENTILE does.
double quantile(const std::vector<double>& sorted, double q) {
    // The values must be in ascending order. For 10, 20, 30, 40 and q 0.25 the position is 0.75,
    // giving 10 + 10 * 0.75 = 17.5. At the last rank hi stays on the last element.
    if (sorted.empty()) return 0;
    const double at = q * static_cast<double>(sorted.size() - 1);
    const size_t lo = static_cast<size_t>(std::floor(at));
    const size_t hi = std::min(lo + 1, sorted.size() - 1);
    return sorted[lo] + (sorted[hi] - sorted[lo]) * (at - static_cast<double>(lo));
}

// A bin width of 1, 2 or 5 times a power of ten that covers the range in kHistogramBins.
double binWidth(double max) {
    if (max <= 0) return 1;
    // For a maximum of 30, raw is 2.5 and p is 1; 1 and 2 are too narrow, so the width is 5.
    const double raw = max / kHistogramBins;
    const double p = std::pow(10.0, std::floor(std::log10(raw)));
    for (const double m : {1.0, 2.0, 5.0, 10.0})
        if (m * p >= raw) return m * p;
    return 10 * p;
}

OJson distribution(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    OJson d;
    d["count"] = values.size();
    if (values.empty()) return d;
    double sum = 0;
    for (const double v : values) sum += v;
    d["mean"] = sum / static_cast<double>(values.size());
    d["min"] = values.front();
    d["p10"] = quantile(values, 0.10);
    d["p25"] = quantile(values, 0.25);
    d["median"] = quantile(values, 0.50);
    d["p75"] = quantile(values, 0.75);
    d["p90"] = quantile(values, 0.90);
    d["max"] = values.back();
    const double width = binWidth(values.back());
    // One bin more than the whole widths, so a maximum on an edge has a place: 30 with width 5
    // gives 7 bins, the last starting at 30.
    std::vector<int64_t> bins(static_cast<size_t>(std::floor(values.back() / width)) + 1, 0);
    for (const double v : values) ++bins[std::min(bins.size() - 1, static_cast<size_t>(std::floor(v / width)))];
    d["bin_seconds"] = width;
    d["bins"] = bins;
    return d;
}

}  // namespace

OJson funnelJson(const FunnelRows& rows, const Filter& filter) {
    OJson out;
    out["filter"] = {{"build", filter.build}, {"config", filter.config}};
    const int64_t roundsStarted = countOf(rows, "round_started", 0);
    const int64_t roundsComplete = countOf(rows, "round_complete", 0);
    out["rounds_started"] = roundsStarted;
    out["rounds_complete"] = roundsComplete;

    OJson levels = OJson::array();
    OJson steps = OJson::array();
    // -1 marks that no step came before, so the first one gets no drop; a real count can be 0.
    int64_t previous = -1;
    auto step = [&](const std::string& name, int64_t count) {
        OJson s{{"step", name}, {"count", count}};
        // The drop from the step before: how many went no further.
        if (previous >= 0) {
            // Negative when the later step has more events than the one before. From 40 to 30 the
            // drop is 10 and the share 0.25.
            s["drop"] = previous - count;
            s["drop_share"] =
                previous > 0 ? static_cast<double>(previous - count) / static_cast<double>(previous) : 0.0;
        }
        previous = count;
        steps.push_back(s);
    };
    step("round started", roundsStarted);
    std::map<int, std::vector<double>> times;
    for (const auto& d : rows.durations) times[d.level].push_back(d.seconds);
    for (int level = 1; level <= kLevels; ++level) {
        const int64_t started = countOf(rows, "level_started", level);
        const int64_t complete = countOf(rows, "level_complete", level);
        const std::string name = kLevelNames[level - 1];
        // times[level] makes an empty list for a level without durations, whose distribution is
        // then just a count of 0.
        levels.push_back({{"level", level},
                          {"name", name},
                          {"started", started},
                          {"complete", complete},
                          {"seconds", distribution(times[level])}});
        step(name + " started", started);
        step(name + " complete", complete);
    }
    step("round complete", roundsComplete);
    out["levels"] = levels;
    out["steps"] = steps;

    // How many installs played how many rounds (started and completed).
    std::map<int64_t, int64_t> started, complete;
    for (const auto& i : rows.installs) {
        // Installs with 1, 1 and 3 rounds started give two entries: 1 round with 2 installs, 3
        // rounds with 1. Numbers of rounds that no install has are left out.
        ++started[i.roundsStarted];
        ++complete[i.roundsComplete];
    }
    auto histogram = [](const std::map<int64_t, int64_t>& m) {
        OJson h = OJson::array();
        for (const auto& [rounds, installs] : m) h.push_back({{"rounds", rounds}, {"installs", installs}});
        return h;
    };
    std::vector<double> perInstall;
    for (const auto& i : rows.installs) perInstall.push_back(static_cast<double>(i.roundsComplete));
    OJson rpi{{"installs", rows.installs.size()}, {"started", histogram(started)}, {"complete", histogram(complete)}};
    // With no installs the mean and median are absent, which also avoids dividing by zero.
    if (!perInstall.empty()) {
        std::sort(perInstall.begin(), perInstall.end());
        double sum = 0;
        for (const double v : perInstall) sum += v;
        rpi["mean_complete"] = sum / static_cast<double>(perInstall.size());
        rpi["median_complete"] = quantile(perInstall, 0.5);
    }
    out["rounds_per_install"] = rpi;
    return out;
}

}  // namespace rs::collector
