// Speed of the analysis: the per-line capture search and the whole default
// run, literal form against fast form, on one thread and on many, with the
// ratios printed at the end. Run: ./build/bench/egm_bench
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "analysis/EGM_double_x.h"
#include "analysis/get_EGM_expose_arc_section.h"
#include "app/load_inputs.h"
#include "geometry/sweep_capture.h"
#include "numeric/Dqtrans_initialize.h"
#include "tests/support/reference_section.h"

namespace {

constexpr double pi = 3.141592653589793;

// Every stroke line of the built-in tower at 31 kA, all 179 angles.
struct line_set {
  std::vector<egm::conductor_table> tables;
  std::vector<egm::sweep_setup> setups;
  std::vector<std::vector<double>> positions;
  std::vector<double> thetas;
  double ground = 0.0;
  long long lines = 0;
};

const line_set &lines_at_31kA() {
  static line_set set = [] {
    line_set s;
    const egm::conductor_xy xy = egm::default_inputs().xy;
    const egm::striking_distances d = egm::egm_striking_distances(31.0, xy[14]);
    s.ground = d.ground;
    s.tables.resize(179);
    s.setups.resize(179);
    for (int l = 1; l <= 179; ++l) {
      const double theta = l / 180.0 * pi;
      s.tables[static_cast<std::size_t>(l - 1)] = egm::egm_rotated_table(xy, 0.0, d);
      const egm::sweep_window w =
          egm::egm_sweep_window(s.tables[static_cast<std::size_t>(l - 1)], theta, d);
      std::vector<double> g;
      for (int i = 0; i < w.count; ++i) {
        g.push_back(static_cast<double>(i) * w.step + w.start);
      }
      egm::sweep_prepare(s.tables[static_cast<std::size_t>(l - 1)], theta, d.ground, 1e4,
                         s.setups[static_cast<std::size_t>(l - 1)]);
      s.lines += w.count;
      s.positions.push_back(g);
      s.thetas.push_back(theta);
    }
    return s;
  }();
  return set;
}

void BM_LineSearchLiteral(benchmark::State &state) {
  const line_set &s = lines_at_31kA();
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t l = 0; l < s.thetas.size(); ++l) {
      for (double g : s.positions[l]) {
        sum += egm::sweep_capture_literal(s.tables[l], s.thetas[l], s.ground, g);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * s.lines);
}

void BM_LineSearchFast(benchmark::State &state) {
  const line_set &s = lines_at_31kA();
  for (auto _ : state) {
    double sum = 0.0;
    for (std::size_t l = 0; l < s.thetas.size(); ++l) {
      int hint = -1;
      for (double g : s.positions[l]) {
        sum += egm::sweep_capture(s.setups[l], g, hint);
      }
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * s.lines);
}

void run_default(egm::section_routine section, int threads) {
  const egm::run_inputs in = egm::default_inputs();
  const egm::parameter_set &p = in.parameters;
  double g1 = 0, g2 = 0, g3 = 0, total = 0;
  egm::egm_integrate(section, threads, p[0], p[1], p[2], p[3], in.xy, p[4], p[5], g1, g2, g3,
                     total);
  benchmark::DoNotOptimize(total);
}

void BM_AnalysisLiteral(benchmark::State &state) {
  for (auto _ : state) {
    run_default(egm_test::reference_expose_arc_section, 1);
  }
}

void BM_AnalysisFast(benchmark::State &state) {
  for (auto _ : state) {
    run_default(egm::get_EGM_expose_arc_section, static_cast<int>(state.range(0)));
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
    run_default(egm::get_EGM_expose_arc_section, 1);
  }
}

// Collects the real time per iteration of every run for the ratios.
class ratio_reporter : public benchmark::ConsoleReporter {
 public:
  std::map<std::string, double> seconds;
  void ReportRuns(const std::vector<Run> &runs) override {
    for (const Run &r : runs) {
      if (r.run_type == Run::RT_Iteration) {
        seconds[r.benchmark_name()] = r.real_accumulated_time / static_cast<double>(r.iterations);
      }
    }
    ConsoleReporter::ReportRuns(runs);
  }
};

}  // namespace

int main(int argc, char **argv) {
  egm::Dqtrans_initialize();
  const int cores = omp_get_max_threads();
  benchmark::RegisterBenchmark("line_search/literal", BM_LineSearchLiteral)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("line_search/fast", BM_LineSearchFast)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("analysis/literal/threads:1", BM_AnalysisLiteral)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  auto *fast = benchmark::RegisterBenchmark("analysis/fast", BM_AnalysisFast)
                   ->Unit(benchmark::kMillisecond)
                   ->ArgName("threads")
                   ->UseRealTime()
                   ->MinTime(1.0);
  for (int t = 1; t < cores; t *= 2) {
    fast->Arg(t);
  }
  fast->Arg(cores);
  benchmark::RegisterBenchmark("analysis/independent_copies", BM_AnalysisCopies)
      ->Unit(benchmark::kMillisecond)
      ->ArgName("copies")
      ->UseRealTime()
      ->MinTime(1.0)
      ->Arg(cores);

  benchmark::Initialize(&argc, argv);
  ratio_reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);

  const auto has = [&](const std::string &n) { return reporter.seconds.count(n) != 0; };
  std::printf("\nhardware threads: %d\n", cores);
  if (has("line_search/literal") && has("line_search/fast")) {
    std::printf("per-line search, literal / fast:            %6.1f x\n",
                reporter.seconds["line_search/literal"] / reporter.seconds["line_search/fast"]);
  }
  const std::string literal = "analysis/literal/threads:1/iterations:1";
  const std::string one = "analysis/fast/threads:1/min_time:1.000/real_time";
  if (has(literal) && has(one)) {
    std::printf("default run, literal / fast, one thread:    %6.1f x\n",
                reporter.seconds[literal] / reporter.seconds[one]);
  }
  const std::string all =
      "analysis/fast/threads:" + std::to_string(cores) + "/min_time:1.000/real_time";
  if (has(one) && has(all)) {
    const double speedup = reporter.seconds[one] / reporter.seconds[all];
    std::printf("default run, one thread / %2d threads:       %6.1f x (%.2f per thread)\n", cores,
                speedup, speedup / cores);
  }
  const std::string copies =
      "analysis/independent_copies/copies:" + std::to_string(cores) + "/min_time:1.000/real_time";
  if (has(one) && has(copies)) {
    const double ceiling = cores * reporter.seconds[one] / reporter.seconds[copies];
    std::printf("machine ceiling, %2d independent one-thread runs at once: %5.1f x (%.2f per core)\n",
                cores, ceiling, ceiling / cores);
  }
  benchmark::Shutdown();
  return 0;
}
