// The benchmarks' clock and their line of figures.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

typedef std::chrono::steady_clock Clock;

inline double millisecondsSince(Clock::time_point start) {
  return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One line for `what`: how many runs, the median, 95th percentile, extremes
// and mean of their times, in milliseconds.
inline void report(const char* what, std::vector<double> times) {
  std::sort(times.begin(), times.end());
  const size_t n = times.size();
  double sum = 0;
  for (double t : times) sum += t;
  std::printf("%-34s runs %5zu  median %7.3f ms  p95 %7.3f ms  min %7.3f ms  max %7.3f ms  mean %7.3f ms\n", what, n,
              times[n / 2], times[(n * 95) / 100], times[0], times[n - 1], sum / double(n));
}
