/*
 * Collects the error of each present and formats the summary line. `presented()` stores absolute
 * errors in microseconds, and `line()` sorts copies of them through `quantile()`, so the figures
 * can be asked for at any time. Runs without a window take a shorter path that leaves out presents
 * and sound.
 */
#include "host/core/present_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace host {

void PresentStats::presented(WallClock::duration error, WallClock::time_point at) {
    // Only the first present sets this; later ones leave it alone.
    if (!first_) first_ = at - started_;
    // Early counts as much as late.
    const double us = std::abs(std::chrono::duration<double, std::micro>(error).count());
    errors_us_.push_back(us);
    // Compares the signed error: a present 5 ms early adds 5000 us to the errors but is not late,
    // and one exactly 2 ms behind is not late either.
    if (error > late_after) ++late_;
}

double quantile(std::vector<double> figures, double q) {
    if (figures.empty()) return 0;
    std::sort(figures.begin(), figures.end());
    // Nearest rank, with no interpolation: for 10 figures, 0.99 gives rank 10, the largest, and
    // 0.5 gives rank 5, index 4. Rank 0, from q = 0, takes the smallest.
    const auto i = static_cast<std::size_t>(std::ceil(q * static_cast<double>(figures.size())));
    return figures[std::min(figures.size() - 1, i == 0 ? 0 : i - 1)];
}

double PresentStats::error_quantile_us(double q) const { return quantile(errors_us_, q); }

std::string PresentStats::line(double cpu_share) const {
    if (windowless_) {
        char buf[96];
        std::snprintf(buf, sizeof buf, "frames shown %llu, CPU %.1f%% of a core",
                      static_cast<unsigned long long>(shown_), cpu_share * 100);
        return buf;
    }
    char first[64] = "";
    if (first_)
        std::snprintf(first, sizeof first, "first present %.0f ms after start, ",
                      std::chrono::duration<double, std::milli>(*first_).count());
    char audio[320];
    const auto underruns = static_cast<unsigned long long>(sound_.underruns);
    // Without latency figures only the underruns are worth printing.
    if (sound_.latencies_ms.empty()) {
        std::snprintf(audio, sizeof audio, "audio underruns %llu", underruns);
    } else {
        // The median offset keeps its sign to show which side leads; the p99 takes distances, so
        // that large offsets on either side count.
        std::vector<double> apart;
        for (double o : sound_.offsets_ms) apart.push_back(std::abs(o));
        std::snprintf(audio, sizeof audio,
                      "audio latency p50 %.1f ms p99 %.1f ms, picture-to-sound offset p50 %+.1f ms p99 |%.1f| ms, "
                      "ratio %.4f..%.4f, samples dropped %llu, cut %llu, underruns %llu",
                      quantile(sound_.latencies_ms, 0.5), quantile(sound_.latencies_ms, 0.99),
                      quantile(sound_.offsets_ms, 0.5), quantile(apart, 0.99), sound_.lowest_ratio,
                      sound_.highest_ratio, static_cast<unsigned long long>(sound_.dropped),
                      static_cast<unsigned long long>(sound_.cut), underruns);
    }
    char buf[640];
    std::snprintf(buf, sizeof buf,
                  "frames shown %llu, presented %llu, late %llu, present error p50 %.2f ms p99 %.2f ms max %.2f ms, "
                  "%s%s, CPU %.1f%% of a core",
                  static_cast<unsigned long long>(shown_), static_cast<unsigned long long>(errors_us_.size()),
                  static_cast<unsigned long long>(late_), error_quantile_us(0.5) / 1000, error_quantile_us(0.99) / 1000,
                  error_quantile_us(1.0) / 1000, first, audio, cpu_share * 100);
    return buf;
}

}  // namespace host
