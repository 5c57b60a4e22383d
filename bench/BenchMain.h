#pragma once
// The main of a benchmark that plays a song in real time: one option of its
// own, `--<name>=SECONDS`, sets how long the song plays (at least `least`);
// a short run (--benchmark_min_time under 0.5 s) plays `shortRun` seconds
// unless the option is given. Everything else goes to Google Benchmark.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "tests/engine/ProgramStart.h"  // each benchmark starts from it

namespace bench {

inline int RunPlayingBenchmarks(int argc, char** argv, std::string_view name, double least, double shortRun,
                                double& seconds) {
  const std::string option = "--" + std::string(name) + "=";
  const std::string minTimeOption = "--benchmark_min_time=";
  bool secondsGiven = false;
  double minTime = -1;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    const std::string a = argv[i];
    if (a.rfind(option, 0) == 0) {
      seconds = std::max(least, std::atof(a.c_str() + option.size()));
      secondsGiven = true;
      continue;
    }
    if (a.rfind(minTimeOption, 0) == 0) minTime = std::atof(a.c_str() + minTimeOption.size());
    args.push_back(argv[i]);
  }
  if (!secondsGiven && minTime >= 0 && minTime < 0.5) seconds = shortRun;
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace bench
