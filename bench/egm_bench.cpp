// Speed of the analysis: the per-line capture search and the whole default
// run, literal form against fast form, on one thread and on many, with the
// ratios printed at the end. Run: ./build/bench/egm_bench
#include <benchmark/benchmark.h>
#include <omp.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fourteen_conductor/EGM_double_x.h"
#include "fourteen_conductor/get_EGM_expose_arc_section.h"
#include "fourteen_conductor/sweep_plan.h"
#include "geometry/constants.h"
#include "io/load_inputs.h"
#include "fourteen_conductor/fourteen_conductor_study.h"
#include "io/study_file.h"
#include "study/analyse_study.h"
#include "sweep/sweep_capture.h"

namespace {

// Every stroke line of the built-in tower at 31 kA, all 179 angles, each
// sweep set up as the exposure construction sets it up.
struct line_set {
  std::vector<std::unique_ptr<egm::sweep_plan>> plans;
  long long lines = 0;
};

const line_set &lines_at_31kA() {
  static line_set set = [] {
    line_set s;
    const egm::conductor_xy xy = egm::default_inputs().xy;
    for (int l = 1; l <= 179; ++l) {
      s.plans.push_back(std::make_unique<egm::sweep_plan>(31.0, l / 180.0 * egm::pi, 0.0, xy));
      s.lines += s.plans.back()->window.count;
    }
    return s;
  }();
  return set;
}

// Every stroke line of the default run: the built-in tower at each of its
// 101 currents (the lowest current in 1 kA steps) and 179 angles.
long long default_run_lines() {
  const egm::run_inputs in = egm::default_inputs();
  const double lowest = in.parameters[egm::parameter::lowest_current];
  const double slope = in.parameters[egm::parameter::slope_degrees];
  long long lines = 0;
  for (int i = 0; i < 101; ++i) {
    for (int l = 1; l <= 179; ++l) {
      lines += egm::sweep_plan(lowest + i, l / 180.0 * egm::pi, slope, in.xy).window.count;
    }
  }
  return lines;
}

void BM_LineSearchLiteral(benchmark::State &state) {
  const line_set &s = lines_at_31kA();
  for (auto _ : state) {
    long long sum = 0;
    for (const auto &plan : s.plans) {
      for (int i = 0; i < plan->window.count; ++i) {
        sum += egm::sweep_capture_literal(egm::circles_of(plan->rotated), plan->theta, plan->distances.ground,
                                          plan->line_position(i));
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * s.lines);
}

void BM_LineSearchFast(benchmark::State &state) {
  const line_set &s = lines_at_31kA();
  for (auto _ : state) {
    long long sum = 0;
    for (const auto &plan : s.plans) {
      int hint = -1;
      for (int i = 0; i < plan->window.count; ++i) {
        sum += egm::sweep_capture(plan->setup, plan->line_position(i), hint);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * s.lines);
}

// The built-in case, or the built-in tower with all fourteen conductors at
// one point (every line a tie of equal circles).
egm::run_inputs case_inputs(bool coincident) {
  egm::run_inputs in = egm::default_inputs();
  if (coincident) {
    for (std::size_t k = 0; k < 14; ++k) {
      in.xy[k] = 0.0;
      in.xy[14 + k] = 60.0;
    }
  }
  return in;
}

// The default run as egmshield makes it, its lines decided in runs or each
// by the literal search.
void run_default(egm::line_decision decision, int threads, bool coincident = false) {
  const egm::run_inputs in = case_inputs(coincident);
  const egm::parameter_set &p = in.parameters;
  namespace pm = egm::parameter;
  const egm::shielding_rates r = egm::fourteen_conductor_rates(
      p[pm::rate_multiplier_1], p[pm::slope_degrees], p[pm::lowest_current],
      p[pm::rate_multiplier_2], in.xy, p[pm::median_current], p[pm::current_exponent], threads,
      decision);
  benchmark::DoNotOptimize(r[egm::all_phases]);
}

void BM_AnalysisLiteral(benchmark::State &state) {
  for (auto _ : state) {
    run_default(egm::line_decision::literal, 1);
  }
}

void BM_AnalysisFast(benchmark::State &state) {
  for (auto _ : state) {
    run_default(egm::line_decision::runs, static_cast<int>(state.range(0)));
  }
}

void BM_AnalysisCoincident(benchmark::State &state) {
  for (auto _ : state) {
    run_default(egm::line_decision::runs, 1, true);
  }
}

// The built-in tower over the same grid by the exact construction: capture
// intervals instead of stroke lines.
void BM_AnalysisExact(benchmark::State &state) {
  egm::study s = egm::study_of_inputs(egm::default_inputs());
  s.construction = egm::construction_kind::exact;
  for (auto _ : state) {
    benchmark::DoNotOptimize(egm::analyse_study(s, 1).rate[0]);
  }
}

// Towers of studies, stroke lines decided in runs and by the literal search
// side by side: the single-circuit example (four conductors, ieee-1243 at
// each phase's height, lines 0.01 m apart) and the built-in tower with
// Love's distances and cos^3 angles in 3-degree steps.
const egm::study &bench_study(int which) {
  static const egm::study single = [] {
    egm::study s;
    if (egm::read_study_file(EGMSHIELD_SOURCE_DIR "/examples/single-circuit.toml", s) != 0) {
      std::fprintf(stderr, "egm_bench: examples/single-circuit.toml unreadable\n");
      std::exit(1);
    }
    return s;
  }();
  static const egm::study love = [] {
    egm::study s = egm::study_of_inputs(egm::default_inputs());
    s.distance_model.kind = egm::distance_kind::love;
    s.angles.kind = egm::angle_kind::cos_power;
    s.angles.step_degrees = 3.0;
    return s;
  }();
  return which == 0 ? single : love;
}

void BM_Study(benchmark::State &state) {
  const egm::study &s = bench_study(static_cast<int>(state.range(0)));
  const auto decision = state.range(1) == 0 ? egm::line_decision::literal : egm::line_decision::runs;
  for (auto _ : state) {
    benchmark::DoNotOptimize(egm::analyse_study(s, 1, nullptr, decision).rate[0]);
  }
}

// The towers over a profile of 50 points (a valley side rising across the
// line, with bumps: z = 0.15 x + 3 sin(x / 7), x from -120 to 120 m, the
// foot at 0) against the same tower on level ground, each by the sweep
// (kind 0) and by the exact construction (kind 1): the built-in tower
// (tower 0) and a tower of one shield wire and one phase over 3,000
// currents (tower 1), where the profile's cost per current and angle weighs
// most against the few conductors.
const char *const terrain_towers[] = {"built-in tower", "one shield, one phase, 3,000 currents"};
const char *const terrain_tower_keys[] = {"built_in", "small"};

egm::study terrain_tower(int tower) {
  if (tower == 0) {
    return egm::study_of_inputs(egm::default_inputs());
  }
  static const char *const text = R"(
[tower]
conductors = [
  { name = "S", role = "shield", x = 0.0, y = 30.0 },
  { name = "A", role = "phase", group = "A", x = 4.0, y = 25.0, radius = 0.0127 },
]

[currents]
lowest_kA = 5.0
step_kA = 0.1
count = 3000

[flashover]
cfo_kV = 650.0
)";
  egm::study s;
  if (egm::read_study_text(text, "small-tower", s) != 0) {
    std::fprintf(stderr, "egm_bench: the small tower's study is refused\n");
    std::exit(1);
  }
  return s;
}

egm::study terrain_study(bool profile, int kind, int tower = 0) {
  egm::study s = terrain_tower(tower);
  s.construction = kind == 0 ? egm::construction_kind::sweep : egm::construction_kind::exact;
  if (profile) {
    for (int i = 0; i < 50; ++i) {
      const double x = -120.0 + 240.0 * i / 49.0;
      s.profile.x.push_back(x);
      s.profile.z.push_back(0.15 * x + 3.0 * std::sin(x / 7.0));
    }
  }
  return s;
}

void BM_Terrain(benchmark::State &state) {
  const egm::study s =
      terrain_study(state.range(0) != 0, static_cast<int>(state.range(1)), static_cast<int>(state.range(2)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(egm::analyse_study(s, 1).rate[0]);
  }
}

// The machine's own ceiling: as many complete one-thread runs at once as
// there are threads, nothing shared between them. Time per iteration is the
// time for all of them; a machine whose cores slow down under full load
// shows it here.
void BM_AnalysisCopies(benchmark::State &state) {
  const int copies = static_cast<int>(state.range(0));
  for (auto _ : state) {
#pragma omp parallel num_threads(copies)
    run_default(egm::line_decision::runs, 1);
  }
}

// Collects the real time per iteration of every run for the ratios.
using timings = std::map<std::string, double>;
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  timings seconds;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      if (r.run_type == Run::RT_Iteration) {
        seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

// Each measurement registers its benchmarks and returns what prints its
// ratios from the seconds per iteration once every benchmark has run; a
// ratio whose runs were filtered out is left out.
using ratio_printer = std::function<void(const timings &)>;

bool has(const timings &t, const std::string &name) { return t.count(name) != 0; }

const std::string literal_run = "analysis/literal/threads:1/iterations:1";
const std::string fast_run = "analysis/fast/threads:1/min_time:1.000/real_time";

std::string threaded_run(int cores) {
  return "analysis/fast/threads:" + std::to_string(cores) + "/min_time:1.000/real_time";
}

std::string copies_run(int cores) {
  return "analysis/independent_copies/copies:" + std::to_string(cores) + "/min_time:1.000/real_time";
}

// The per-line search over every line at 31 kA, literal and fast.
ratio_printer line_search() {
  benchmark::RegisterBenchmark("line_search/literal", BM_LineSearchLiteral)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("line_search/fast", BM_LineSearchFast)
      ->Unit(benchmark::kMillisecond);
  return [](const timings &t) {
    std::printf("stroke lines: %lld in the default run, %lld at 31 kA\n", default_run_lines(),
                lines_at_31kA().lines);
    if (has(t, "line_search/literal") && has(t, "line_search/fast")) {
      std::printf("per-line search, literal / fast:            %6.1f x\n",
                  t.at("line_search/literal") / t.at("line_search/fast"));
    }
  };
}

// The default run: literal on one thread, fast on 1, 2, 4, ... and all
// hardware threads.
ratio_printer default_run(int cores) {
  benchmark::RegisterBenchmark("analysis/literal/threads:1", BM_AnalysisLiteral)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  auto *fast = benchmark::RegisterBenchmark("analysis/fast", BM_AnalysisFast)
                   ->Unit(benchmark::kMillisecond)
                   ->ArgName("threads")
                   ->UseRealTime()
                   ->MinTime(1.0);
  for (int threads = 1; threads < cores; threads *= 2) {
    fast->Arg(threads);
  }
  fast->Arg(cores);
  return [cores](const timings &t) {
    if (has(t, literal_run) && has(t, fast_run)) {
      std::printf("default run, literal / fast, one thread:    %6.1f x\n",
                  t.at(literal_run) / t.at(fast_run));
    }
    const std::string all = threaded_run(cores);
    if (has(t, fast_run) && has(t, all)) {
      const double speedup = t.at(fast_run) / t.at(all);
      std::printf("default run, one thread / %2d threads:       %6.1f x (%.2f per thread)\n", cores,
                  speedup, speedup / cores);
    }
  };
}

// The built-in tower with every conductor at one point, against the
// built-in tower itself.
ratio_printer coincident_run() {
  benchmark::RegisterBenchmark("analysis/fast_coincident/threads:1", BM_AnalysisCoincident)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  return [](const timings &t) {
    const std::string coincident = "analysis/fast_coincident/threads:1/min_time:1.000/real_time";
    if (has(t, fast_run) && has(t, coincident)) {
      std::printf("coincident conductors / built-in tower, one thread: %4.2f x\n",
                  t.at(coincident) / t.at(fast_run));
    }
  };
}

// The default grid by the exact construction, against the literal lines.
ratio_printer exact_run() {
  benchmark::RegisterBenchmark("analysis/exact/threads:1", BM_AnalysisExact)
      ->Unit(benchmark::kMillisecond)
      ->UseRealTime()
      ->MinTime(1.0);
  return [](const timings &t) {
    const std::string exact = "analysis/exact/threads:1/min_time:1.000/real_time";
    if (has(t, literal_run) && has(t, exact)) {
      std::printf("default grid, literal lines / exact construction, one thread: %5.1f x\n",
                  t.at(literal_run) / t.at(exact));
    }
  };
}

// The wall time (s) of one call of work, and the median of such times.
template <class Work>
double seconds_of(Work &&work) {
  const auto t0 = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// The same two studies in interleaved rounds, level ground then the
// profile, so that a drift of the shared machine weighs on both alike: the
// ratio of their median times.
void terrain_rounds(int kind, int tower) {
  constexpr int rounds = 15;
  const egm::study level = terrain_study(false, kind, tower), profile = terrain_study(true, kind, tower);
  std::vector<double> flat, rough;
  const auto analysis_of = [](const egm::study &s) {
    return [&s] { benchmark::DoNotOptimize(egm::analyse_study(s, 1).rate[0]); };
  };
  for (int r = 0; r < rounds; ++r) {
    flat.push_back(seconds_of(analysis_of(level)));
    rough.push_back(seconds_of(analysis_of(profile)));
  }
  std::printf("  in %d interleaved rounds (medians): %.1f ms / %.1f ms, %5.2f x\n", rounds, 1e3 * median(rough),
              1e3 * median(flat), median(rough) / median(flat));
}

// A 50-point profile against level ground, sweep and exact construction,
// for both towers.
ratio_printer terrain() {
  static const char *const kinds[] = {"sweep", "exact"};
  for (int tower = 0; tower < 2; ++tower) {
    for (int kind = 0; kind < 2; ++kind) {
      for (int profile = 0; profile < 2; ++profile) {
        const std::string name = std::string("terrain/") + terrain_tower_keys[tower] + "/" + kinds[kind] +
                                 (profile != 0 ? "/profile_50" : "/level");
        benchmark::RegisterBenchmark(name.c_str(), BM_Terrain)
            ->Args({profile, kind, tower})
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->MinTime(1.0);
      }
    }
  }
  return [](const timings &t) {
    for (int tower = 0; tower < 2; ++tower) {
      for (int kind = 0; kind < 2; ++kind) {
        const std::string head = std::string("terrain/") + terrain_tower_keys[tower] + "/" + kinds[kind];
        const std::string level = head + "/level/";
        const std::string profile = head + "/profile_50/";
        double a = 0.0, b = 0.0;
        for (const auto &[n, seconds] : t) {
          a = n.rfind(level, 0) == 0 ? seconds : a;
          b = n.rfind(profile, 0) == 0 ? seconds : b;
        }
        if (a > 0.0 && b > 0.0) {
          std::printf("%s, %s, 50-point profile / level ground, one thread: %5.2f x\n", terrain_towers[tower],
                      kinds[kind], b / a);
          terrain_rounds(kind, tower);
        }
      }
    }
  };
}

// One analysis of one terrain study, for counting its instructions
// (valgrind --tool=callgrind ./build/bench/egm_bench --once
// terrain/small/exact/profile_50): the name as the benchmark's, without
// its options. Returns 1 for a name that is none of them.
int terrain_once(const std::string &name) {
  static const char *const kinds[] = {"sweep", "exact"};
  for (int tower = 0; tower < 2; ++tower) {
    for (int kind = 0; kind < 2; ++kind) {
      for (int profile = 0; profile < 2; ++profile) {
        if (name == std::string("terrain/") + terrain_tower_keys[tower] + "/" + kinds[kind] +
                        (profile != 0 ? "/profile_50" : "/level")) {
          const egm::study s = terrain_study(profile != 0, kind, tower);
          std::printf("%.17g\n", egm::analyse_study(s, 1).rate[0]);
          return 0;
        }
      }
    }
  }
  // dense/<sweep|exact>/<points>: the built-in tower over 10 currents
  // (5 to 14 kA) above a surveyed-looking profile of that many points, 0.5
  // m apart: a valley side (z = 0.1 x + 2 sin(x / 15)) with a roughness of
  // +-0.3 m from a fixed sequence.
  for (int kind = 0; kind < 2; ++kind) {
    const std::string head = std::string("dense/") + kinds[kind] + "/";
    if (name.rfind(head, 0) == 0) {
      const int points = std::atoi(name.c_str() + head.size());
      if (points < 2) {
        break;
      }
      egm::study s = terrain_study(false, kind, 0);
      s.count = 10;
      unsigned long long state = 20261219;
      for (int i = 0; i < points; ++i) {
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        const double rough = 0.6 * (static_cast<double>(state >> 11) / 9007199254740992.0 - 0.5);
        const double x = 0.5 * (i - points / 2);
        s.profile.x.push_back(x);
        s.profile.z.push_back(0.1 * x + 2.0 * std::sin(x / 15.0) + rough);
      }
      std::printf("%.17g\n", egm::analyse_study(s, 1).rate[0]);
      return 0;
    }
  }
  std::fprintf(stderr, "egm_bench: no study %s\n", name.c_str());
  return 1;
}

// The two studies, lines decided by the literal search and in runs.
ratio_printer studies() {
  static const char *const study_names[] = {"single_circuit", "built_in_love"};
  for (int which = 0; which < 2; ++which) {
    const std::string name = std::string("study/") + study_names[which];
    benchmark::RegisterBenchmark((name + "/literal").c_str(), BM_Study)
        ->Args({which, 0})
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RegisterBenchmark((name + "/runs").c_str(), BM_Study)
        ->Args({which, 1})
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->MinTime(1.0);
  }
  return [](const timings &t) {
    for (const char *name : study_names) {
      std::string literal_name, runs_name;
      const std::string prefix = std::string("study/") + name + "/";
      for (const auto &[n, seconds] : t) {
        if (n.rfind(prefix + "literal", 0) == 0) {
          literal_name = n;
        } else if (n.rfind(prefix + "runs", 0) == 0) {
          runs_name = n;
        }
      }
      if (!literal_name.empty() && !runs_name.empty()) {
        std::printf("study %-15s literal / runs, one thread: %6.1f x\n", name,
                    t.at(literal_name) / t.at(runs_name));
      }
    }
  };
}

// The threaded run against the ceiling once more, measured in rounds that
// take the one-thread run, the threaded run and the independent copies in
// turn, so that a machine whose speed drifts weighs on all three alike.
void interleaved_rounds(int cores) {
  constexpr int rounds = 15;
  std::vector<double> single, threaded, together;
  for (int r = 0; r < rounds; ++r) {
    single.push_back(seconds_of([] { run_default(egm::line_decision::runs, 1); }));
    threaded.push_back(seconds_of([&] { run_default(egm::line_decision::runs, cores); }));
    together.push_back(seconds_of([&] {
#pragma omp parallel num_threads(cores)
      run_default(egm::line_decision::runs, 1);
    }));
  }
  const double speedup = median(single) / median(threaded);
  const double ceiling = cores * median(single) / median(together);
  std::printf("in %d interleaved rounds (medians): %2d threads %4.1f x, ceiling %4.1f x, "
              "against the ceiling %4.2f\n",
              rounds, cores, speedup, ceiling, speedup / ceiling);
}

// The machine's ceiling (independent one-thread copies at once) and the
// threaded default run against it, once from the benchmark and once in
// interleaved rounds.
ratio_printer ceiling(int cores) {
  benchmark::RegisterBenchmark("analysis/independent_copies", BM_AnalysisCopies)
      ->Unit(benchmark::kMillisecond)
      ->ArgName("copies")
      ->UseRealTime()
      ->MinTime(1.0)
      ->Arg(cores);
  return [cores](const timings &t) {
    const std::string all = threaded_run(cores);
    const std::string copies = copies_run(cores);
    if (!has(t, fast_run) || !has(t, copies)) {
      return;
    }
    const double machine = cores * t.at(fast_run) / t.at(copies);
    std::printf("machine ceiling, %2d independent one-thread runs at once: %5.1f x (%.2f per core)\n",
                cores, machine, machine / cores);
    if (has(t, all)) {
      const double speedup = t.at(fast_run) / t.at(all);
      std::printf("default run on %2d threads against the ceiling: %4.2f\n", cores, speedup / machine);
      interleaved_rounds(cores);
    }
  };
}

}  // namespace

int main(int argc, char **argv) {
  if (argc == 3 && std::string(argv[1]) == "--once") {
    return terrain_once(argv[2]);
  }
  const int cores = omp_get_max_threads();
  const std::vector<ratio_printer> ratios = {line_search(), default_run(cores), coincident_run(),
                                             exact_run(),   studies(),          terrain(),
                                             ceiling(cores)};
  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  std::printf("\nhardware threads: %d\n", cores);
  for (const ratio_printer &print : ratios) {
    print(reporter.seconds);
  }
  benchmark::Shutdown();
  return 0;
}
