// The benchmark table, natively: our cases and OpenCV's single-threaded
// 3 x 3 dilate of the same 6000 x 4000 image, with Google Benchmark.
#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "bench/BenchCases.h"

namespace {

// Takes a case through its whole life. Google Benchmark may call this several times while it
// searches for an iteration count, so a set-up must be repeatable after its tearDown.
void runCase(benchmark::State& state, const bench::Case& c) {
    std::string label;
    if (!c.setUp(label)) {
        state.SkipWithError("not available here");
        return;
    }
    for (auto _ : state) {
        c.run();
        // Makes the compiler assume that memory is read here, so the writes of the run are not
        // optimized away.
        benchmark::ClobberMemory();
    }
    state.SetLabel(label);
    c.tearDown();
}

void openCvDilate(benchmark::State& state) {
    cv::setNumThreads(1);
    cv::Mat source(bench::kImageHeight, bench::kImageWidth, CV_8UC4);
    cv::randu(source, cv::Scalar::all(0), cv::Scalar::all(255));
    cv::Mat result(source.size(), source.type());
    const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(3, 3));
    for (auto _ : state) {
        cv::dilate(source, result, kernel);
        benchmark::ClobberMemory();
    }
    state.SetLabel("6000 x 4000 1 thread");
}

}  // namespace

int main(int argc, char** argv) {
    static const std::vector<bench::Case> cases = bench::cases();
    // Registered by hand so that memcpy and the OpenCV dilate head the table; the loop below
    // therefore starts at 1.
    benchmark::RegisterBenchmark("memcpy", runCase, cases[0])
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    benchmark::RegisterBenchmark("cv::dilate 3x3", openCvDilate)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime();
    // Real time is reported because a run with several workers spends processor time outside the
    // calling thread.
    for (size_t i = 1; i < cases.size(); ++i) {
        benchmark::RegisterBenchmark(cases[i].name.c_str(), runCase, cases[i])
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    }
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
