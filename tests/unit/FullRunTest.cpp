// The full run (temporal blocking, band workers) against the plain run of
// the iterations, byte for byte in both buffers, with the result's place,
// the random source's state afterwards and the progress calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "entry/PluginMain.h"
#include "host/HostMemory.h"
#include "host/HostState.h"
#include "imaging/FullRun.h"
#include "imaging/FullRunPlan.h"
#include "imaging/LightDarkPasses.h"
#include "imaging/PixelMemory.h"
#include "imaging/RandomSource.h"
#include "imaging/WorkerCount.h"
#include "imaging/WorkerThreads.h"
#include "run/WorkerCountSetting.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "run/HostMemorySource.h"
#include "run/PreviewComputation.h"
#include "tests/support/DialogStub.h"
#include "tests/support/PassPaths.h"
#include "tests/support/PluginRun.h"
#include "tests/support/ReferencePasses.h"
#include "tools/hostsim/HostSimulator.h"

namespace {

// An image over a vector of the test's own; every byte of every pixel
// random, byte 3 included.
struct Image {
    std::vector<uint32_t> pixels;
    PixelBuffer buffer{};

    Image() = default;
    Image(const Image& other) : pixels(other.pixels), buffer(other.buffer) { lend(); }
    Image& operator=(const Image& other) {
        pixels = other.pixels;
        buffer = other.buffer;
        lend();
        return *this;
    }

    void lend() { buffer.pixels = pixels.data(); }
    PixelRows rows() { return fourByteRows(pixels.data(), buffer.width); }
    void make(uint32_t w, uint32_t h, std::mt19937& rng) {
        pixels.resize(size_t(w) * h);
        for (uint32_t& p : pixels) {
            p = static_cast<uint32_t>(rng());
        }
        buffer = PixelBuffer{w, h, w * h, nullptr};
        lend();
    }
};

// The monitor's calls, and whether every one came on the thread that made
// them. It raises at the Nth report or the Nth check, when asked to.
struct ProgressLog {
    std::vector<int32_t> done;
    int32_t total = -1;
    bool sameTotal = true;
    int checks = 0;
    bool onCaller = true;
    std::thread::id caller = std::this_thread::get_id();
    size_t throwAtReport = 0;  // 1-based; 0: never
    int cancelAtCheck = 0;     // 1-based; 0: never

    static void report(void* context, int32_t done, int32_t total) {
        ProgressLog& log = *static_cast<ProgressLog*>(context);
        log.done.push_back(done);
        log.sameTotal = log.sameTotal && (log.total < 0 || log.total == total);
        log.total = total;
        log.onCaller = log.onCaller && std::this_thread::get_id() == log.caller;
        if (log.done.size() == log.throwAtReport) {
            throw std::runtime_error("progress");
        }
    }
    static void check(void* context) {
        ProgressLog& log = *static_cast<ProgressLog*>(context);
        ++log.checks;
        log.onCaller = log.onCaller && std::this_thread::get_id() == log.caller;
        if (log.checks == log.cancelAtCheck) {
            throw std::logic_error("cancel");
        }
    }
    FullRunMonitor monitor() { return FullRunMonitor{report, check, this}; }
};

// Reports that move: the first (0, total) with total fixed at 32 per
// iteration, then rising, below the total, at most 1/32 of the run apart
// and reaching its last 1/32 (or one pixel iteration apart, for runs of
// fewer than 32); none for a run without iterations. A plain run (nothing
// to split) reports before each iteration.
::testing::AssertionResult soundProgress(const ProgressLog& log, int32_t iterations,
                                         uint64_t pixels, bool plain) {
    const int32_t total = kProgressPerIteration * iterations;
    if (iterations == 0) {
        return log.done.empty() ? ::testing::AssertionSuccess()
                                : ::testing::AssertionFailure() << "a run of none reported";
    }
    if (log.done.empty() || log.done[0] != 0 || log.total != total || !log.sameTotal) {
        return ::testing::AssertionFailure() << "the first report is not (0, " << total << ")";
    }
    const uint64_t work = pixels * uint64_t(iterations);
    const int32_t perPixelIteration =
        work == 0 ? total : static_cast<int32_t>((uint64_t(total) + work - 1) / work);
    const int32_t gap = plain ? kProgressPerIteration : std::max(total / 32 + 1, perPixelIteration);
    for (size_t i = 1; i < log.done.size(); ++i) {
        if (log.done[i] <= log.done[i - 1] || log.done[i] >= total ||
            log.done[i] - log.done[i - 1] > gap) {
            return ::testing::AssertionFailure()
                   << "report " << i << " is " << log.done[i] << " after " << log.done[i - 1];
        }
    }
    if (total - log.done.back() > gap) {
        return ::testing::AssertionFailure() << "the last report is " << log.done.back();
    }
    return ::testing::AssertionSuccess();
}

// A memory source of the test's own: counts, checks the thread, refuses
// from a given allocation on.
struct TestMemory {
    int allocations = 0;
    int releases = 0;
    int refuseFrom = -1;  // the 0-based allocation from which on it refuses; -1: never
    bool onCaller = true;
    std::thread::id caller = std::this_thread::get_id();

    static void* allocate(void* context, std::size_t bytes) {
        TestMemory& m = *static_cast<TestMemory*>(context);
        m.onCaller = m.onCaller && std::this_thread::get_id() == m.caller;
        if (m.refuseFrom >= 0 && m.allocations >= m.refuseFrom) {
            throw std::bad_alloc();
        }
        ++m.allocations;
        return std::malloc(bytes);
    }
    static void release(void* context, void* block) {
        TestMemory& m = *static_cast<TestMemory*>(context);
        m.onCaller = m.onCaller && std::this_thread::get_id() == m.caller;
        if (block != nullptr) {
            ++m.releases;
        }
        std::free(block);
    }
    MemorySource source() { return MemorySource{allocate, release, this}; }
};

struct Outcome {
    Image image;
    RandomState random{};
    FullRunShape shape{};
    ProgressLog log;
};

struct Case {
    const char* name;
    uint32_t width, height;
    PassRegion area;  // the filter area; empty: the whole image
    int32_t light, dark, method;
};

PassRegion regionOf(const Case& c) {
    const PassRegion area = c.area.empty() ? PassRegion{0, 0, c.width, c.height} : c.area;
    return fullRunRegion(area);
}

// The plain run over two copies of the image: its result buffer, and the
// module's source after it.
Outcome runPlain(const Case& c, const Image& start, RandomState random) {
    Outcome out;
    Image first = start, second = start;
    out.random = random;
    const PixelBuffer& result = runLightDarkIterations(
        first.buffer, second.buffer, regionOf(c), c.light, c.dark, c.method, out.random, nullptr);
    out.image = &result == &first.buffer ? first : second;
    out.shape = FullRunShape{true, 1, 1};
    return out;
}

Outcome runFull(const Case& c, const Image& start, RandomState random, unsigned workers,
                TestMemory& memory) {
    Outcome out;
    out.image = start;
    out.random = random;
    const FullRunMonitor monitor = out.log.monitor();
    const MemorySource source = memory.source();
    usePixelMemory(&source);
    runFullPasses(out.image.rows(), regionOf(c), c.light, c.dark, c.method, out.random, &monitor,
                  workers, &out.shape);
    usePixelMemory(nullptr);
    return out;
}

::testing::AssertionResult sameImage(const Image& expected, const Image& actual) {
    for (size_t i = 0; i < expected.pixels.size(); ++i) {
        if (expected.pixels[i] != actual.pixels[i]) {
            const uint32_t w = expected.buffer.width;
            return ::testing::AssertionFailure()
                   << "the image differs at (" << i % w << ", " << i / w << "): expected "
                   << std::hex << expected.pixels[i] << ", got " << actual.pixels[i];
        }
    }
    return ::testing::AssertionSuccess();
}

bool sameState(const RandomState& a, const RandomState& b) {
    return a.upper == b.upper && a.lower == b.lower;
}

::testing::AssertionResult sameOutcome(const Case& c, const Outcome& expected,
                                       const Outcome& actual) {
    const ::testing::AssertionResult image = sameImage(expected.image, actual.image);
    if (!image) {
        return image;
    }
    if (!sameState(expected.random, actual.random)) {
        return ::testing::AssertionFailure() << "random state differs";
    }
    if (!actual.log.onCaller) {
        return ::testing::AssertionFailure() << "a monitor call came on another thread";
    }
    const int32_t iterations = std::max(c.light, 0) + std::max(c.dark, 0);
    return soundProgress(actual.log, iterations, regionOf(c).pixelCount(), actual.shape.plain);
}

using testpaths::availablePaths;
using testpaths::pathName;

unsigned allWorkers() {
    const unsigned n = availableProcessors();
    return n < kMaxWorkers ? n : kMaxWorkers;
}

constexpr char kThreadsVariable[] = "KELVORIN_THREADS";

// Sets the variable, or removes it for null.
void setThreadsVariable(const char* value) {
#ifdef _WIN32
    _putenv((std::string(kThreadsVariable) + "=" + (value != nullptr ? value : "")).c_str());
#else
    if (value != nullptr) {
        setenv(kThreadsVariable, value, 1);
    } else {
        unsetenv(kThreadsVariable);
    }
#endif
}

// Every global the tests set, restored in TearDown whatever failed: the
// random source, the pass path, the tuning, the pixel memory, the worker
// count variable, the host state and the dialog's stand-in.
class FullRunTest : public ::testing::Test {
  protected:
    RandomState savedRandom{};
    PassPath savedPath = PassPath::scalar;
    FullRunTuning savedTuning{};
    const MemorySource* savedMemory = nullptr;
    bool hadThreads = false;
    std::string savedThreads;
    std::mt19937 rng{4321};

    void SetUp() override {
        savedRandom = randomState();
        savedPath = currentPassPath();
        savedTuning = fullRunTuning();
        savedMemory = pixelMemory();
        const char* threads = std::getenv(kThreadsVariable);
        hadThreads = threads != nullptr;
        savedThreads = hadThreads ? threads : "";
    }
    void TearDown() override {
        setRandomState(savedRandom);
        selectPassPath(savedPath);
        setFullRunTuning(savedTuning);
        usePixelMemory(savedMemory);
        setThreadsVariable(hadThreads ? savedThreads.c_str() : nullptr);
        documentBuffer.init();
        currentFilterRecord = nullptr;
        basicSuite = nullptr;
        teststub::dialogBehaviour = nullptr;
    }
};

// Tiny images, heights that do not split evenly among the workers, a
// selection, light or dark alone, odd and even counts, no iterations.
const Case kCases[] = {
    {"1 x 1", 1, 1, {}, 2, 1, 2},
    {"2 x 6", 2, 6, {}, 1, 2, 1},
    {"3 x 3", 3, 3, {}, 3, 0, 2},
    {"5 x 4", 5, 4, {}, 1, 1, 1},
    {"9 x 40", 9, 40, {}, 4, 3, 2},
    {"37 x 29", 37, 29, {}, 2, 3, 1},
    {"37 x 29 method 2", 37, 29, {}, 3, 2, 2},
    {"61 x 97 light only", 61, 97, {}, 5, 0, 1},
    {"61 x 97 dark only", 61, 97, {}, 0, 7, 2},
    {"130 x 211", 130, 211, {}, 8, 8, 1},
    {"130 x 211 method 2", 130, 211, {}, 8, 8, 2},
    {"selection", 100, 87, {13, 9, 81, 77}, 6, 3, 1},
    {"selection method 2", 100, 87, {13, 9, 81, 77}, 4, 5, 2},
    {"33 iterations", 50, 170, {}, 17, 16, 1},
    {"none", 40, 30, {}, 0, 0, 2},
    {"negative light", 40, 30, {}, -2, 3, 2},
};

TEST_F(FullRunTest, MatchesThePlainRunOnEveryPathWorkerCountAndDepth) {
    struct Blocking {
        unsigned depth, stepRows;
    };
    const Blocking blockings[] = {{0, 0}, {1, 0}, {2, 0}, {3, 1}, {8, 0}, {8, 3}, {32, 0}};
    const unsigned workerCounts[] = {1, 2, 3, 7, allWorkers()};
    uint64_t jump = 1;
    for (const Case& c : kCases) {
        Image start;
        start.make(c.width, c.height, rng);
        // A different place in the sequence for each case.
        jump = jump * 7919 + 12345;
        const RandomState random =
            jumpRandomState(RandomState{kUpperInitialState, kLowerInitialState}, jump);
        const Outcome expected = runPlain(c, start, random);
        for (PassPath path : availablePaths()) {
            ASSERT_TRUE(selectPassPath(path));
            for (unsigned workers : workerCounts) {
                for (const Blocking& b : blockings) {
                    setFullRunTuning(FullRunTuning{b.depth, b.stepRows, -1});
                    TestMemory memory;
                    const Outcome actual = runFull(c, start, random, workers, memory);
                    ASSERT_TRUE(sameOutcome(c, expected, actual))
                        << c.name << ", " << pathName(path) << ", " << workers << " workers, depth "
                        << b.depth << ", step " << b.stepRows;
                    ASSERT_EQ(memory.allocations, memory.releases);
                    ASSERT_TRUE(memory.onCaller);
                }
            }
        }
    }
}

// Three bytes a pixel, in rows a byte longer than the image: the plain run's
// colour bytes over four-byte pixels, the same state afterwards, and the
// rows' last bytes untouched, on every path that takes three bytes.
TEST_F(FullRunTest, ThreeBytePixelsMatchThePlainRunsColours) {
    struct Blocking {
        unsigned depth, stepRows;
    };
    const Blocking blockings[] = {{0, 0}, {3, 1}, {8, 3}};
    const unsigned workerCounts[] = {1, 3, allWorkers()};
    constexpr uint8_t kPad = 0x5A;
    uint64_t jump = 5;
    for (const Case& c : kCases) {
        Image start;
        start.make(c.width, c.height, rng);
        jump = jump * 7919 + 54321;
        const RandomState random =
            jumpRandomState(RandomState{kUpperInitialState, kLowerInitialState}, jump);
        const Outcome expected = runPlain(c, start, random);
        const size_t stride = size_t(c.width) * 3 + 1;
        std::vector<uint8_t> three(stride * c.height, kPad);
        for (size_t i = 0; i < start.pixels.size(); ++i) {
            std::memcpy(&three[(i / c.width) * stride + (i % c.width) * 3], &start.pixels[i], 3);
        }
        for (PassPath path : availablePaths()) {
            if (!passPathTakesThreeBytes(path)) {
                continue;
            }
            ASSERT_TRUE(selectPassPath(path));
            for (unsigned workers : workerCounts) {
                for (const Blocking& b : blockings) {
                    setFullRunTuning(FullRunTuning{b.depth, b.stepRows, -1});
                    std::vector<uint8_t> rows = three;
                    RandomState state = random;
                    TestMemory memory;
                    const MemorySource source = memory.source();
                    usePixelMemory(&source);
                    runFullPasses(PixelRows{rows.data(), stride, PixelFormat::threeBytes},
                                  regionOf(c), c.light, c.dark, c.method, state, nullptr, workers);
                    usePixelMemory(nullptr);
                    std::vector<uint8_t> wanted(three.size(), kPad);
                    for (size_t i = 0; i < start.pixels.size(); ++i) {
                        std::memcpy(&wanted[(i / c.width) * stride + (i % c.width) * 3],
                                    &expected.image.pixels[i], 3);
                    }
                    ASSERT_TRUE(rows == wanted && sameState(state, expected.random))
                        << c.name << ", " << pathName(path) << ", " << workers << " workers, depth "
                        << b.depth << ", step " << b.stepRows;
                    ASSERT_EQ(memory.allocations, memory.releases);
                }
            }
        }
    }
}

// The table's larger cases really run in bands at depth: the team is as
// large as asked, and a pass holds the iterations asked for.
TEST_F(FullRunTest, ATallImageTakesEveryWorkerAndTheWholeDepth) {
    const Case c{"tall", 64, 400, {}, 8, 8, 2};
    Image start;
    start.make(c.width, c.height, rng);
    const RandomState random{kUpperInitialState, kLowerInitialState};
    const Outcome expected = runPlain(c, start, random);
    for (unsigned workers : {2u, 7u}) {
        setFullRunTuning(FullRunTuning{8, 0, -1});
        TestMemory memory;
        const Outcome full = runFull(c, start, random, workers, memory);
        ASSERT_TRUE(sameOutcome(c, expected, full));
        EXPECT_FALSE(full.shape.plain);
        EXPECT_EQ(full.shape.workers, workers);
        EXPECT_EQ(full.shape.depth, 8u);
    }
}

// Scratch the memory source refuses, or threads that cannot be started,
// leave fewer workers and the same bytes; nothing is raised, every block
// goes back, all on the calling thread. (The image is small: a band per
// worker, one block each, since each band is at least twice the depth
// high.)
TEST_F(FullRunTest, RefusedScratchOrThreadsGiveFewerWorkersAndTheSameBytes) {
    const Case c{"refusals", 80, 150, {}, 5, 4, 2};
    Image start;
    start.make(c.width, c.height, rng);
    const RandomState random =
        jumpRandomState(RandomState{kUpperInitialState, kLowerInitialState}, 99);
    const Outcome expected = runPlain(c, start, random);
    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        for (int refuseFrom : {1, 3}) {
            TestMemory memory;
            memory.refuseFrom = refuseFrom;
            const Outcome full = runFull(c, start, random, 7, memory);
            ASSERT_TRUE(sameOutcome(c, expected, full))
                << pathName(path) << ", refusing from " << refuseFrom;
            EXPECT_EQ(full.shape.workers, unsigned(refuseFrom));
            EXPECT_EQ(memory.allocations, memory.releases);
            EXPECT_TRUE(memory.onCaller);
        }
        // Not even the first band's rows: the refusal comes out before any
        // work, and the generator stands where the run would have left it.
        {
            TestMemory memory;
            memory.refuseFrom = 0;
            const MemorySource source = memory.source();
            Image image = start;
            RandomState state = random;
            usePixelMemory(&source);
            EXPECT_THROW(runFullPasses(image.rows(), regionOf(c), c.light, c.dark, c.method, state,
                                       nullptr, 7),
                         std::bad_alloc);
            usePixelMemory(nullptr);
            EXPECT_EQ(image.pixels, start.pixels);
            EXPECT_TRUE(sameState(state, expected.random));
            EXPECT_EQ(memory.releases, 0);
        }
        for (int limit : {0, 1, 4}) {
            setFullRunTuning(FullRunTuning{0, 0, limit});
            TestMemory memory;
            const Outcome full = runFull(c, start, random, 7, memory);
            ASSERT_TRUE(sameOutcome(c, expected, full))
                << pathName(path) << ", at most " << limit << " threads";
            EXPECT_EQ(full.shape.workers, unsigned(limit) + 1);
            EXPECT_EQ(memory.allocations, memory.releases);
        }
        setFullRunTuning(FullRunTuning{0, 0, -1});
    }
}

// Method 2 from a state outside the jumpable range cannot be cut into
// pieces: the plain run does it, exactly.
TEST_F(FullRunTest, AStateThatCannotJumpTakesThePlainRun) {
    const Case c{"odd state", 50, 60, {}, 2, 1, 2};
    Image start;
    start.make(c.width, c.height, rng);
    for (RandomState odd : {RandomState{0xFFFFFFFFu, 0xFFFFFFFFu}, RandomState{7, 0}}) {
        const Outcome expected = runPlain(c, start, odd);
        TestMemory memory;
        const Outcome full = runFull(c, start, odd, 7, memory);
        ASSERT_TRUE(sameOutcome(c, expected, full));
        EXPECT_TRUE(full.shape.plain);
    }
}

// A progress call that raises: every worker stops, all end, every block
// goes back, and the error comes out of the run; no call follows it, and
// the generator stands where the completed run leaves it.
TEST_F(FullRunTest, AnErrorFromProgressStopsTheWorkers) {
    const Case c{"raising progress", 40, 120, {}, 4, 4, 2};
    Image start;
    start.make(c.width, c.height, rng);
    const Outcome completed =
        runPlain(c, start, RandomState{kUpperInitialState, kLowerInitialState});
    for (unsigned workers : {1u, 4u}) {
        for (unsigned depth : {1u, 3u}) {
            setFullRunTuning(FullRunTuning{depth, 0, -1});
            Image image = start;
            RandomState random{kUpperInitialState, kLowerInitialState};
            ProgressLog log;
            log.throwAtReport = 3;
            const FullRunMonitor monitor = log.monitor();
            TestMemory memory;
            const MemorySource source = memory.source();
            usePixelMemory(&source);
            EXPECT_THROW(runFullPasses(image.rows(), regionOf(c), c.light, c.dark, c.method, random,
                                       &monitor, workers),
                         std::runtime_error);
            usePixelMemory(nullptr);
            EXPECT_EQ(log.done.size(), 3u);
            EXPECT_EQ(log.checks, 2);
            EXPECT_EQ(memory.allocations, memory.releases);
            EXPECT_TRUE(sameState(random, completed.random));
        }
    }
}

// A cancel (the check raising) at every check of a run: the first, before
// any work; those passed as the calling thread's own rows are done, in the
// sweeps and at the boundaries; those passed while it waits for the others;
// the last ones, once all work is done. For each method, team size and a
// state that cannot jump (the plain run): the error comes out, no check
// follows it, every block goes back, every call came on the calling thread,
// no worker writes after the run has returned, and method 2's generator
// stands where the completed run leaves it. How many checks a run makes
// depends on its size only.
TEST_F(FullRunTest, ACancelAtAnyCheckStopsEveryWorker) {
    struct Start {
        int32_t method;
        RandomState random;
        const char* name;
    };
    const RandomState jumpable =
        jumpRandomState(RandomState{kUpperInitialState, kLowerInitialState}, 4242);
    for (const Start& s : {Start{1, jumpable, "method 1"}, Start{2, jumpable, "method 2"},
                           Start{2, RandomState{7, 0xFFFF0000u}, "method 2, plain"}}) {
        const Case c{"cancel", 80, 120, {}, 5, 4, s.method};
        Image start;
        start.make(c.width, c.height, rng);
        const Outcome completed = runPlain(c, start, s.random);
        int checks = -1;
        for (unsigned workers : {1u, 3u, allWorkers()}) {
            setFullRunTuning(FullRunTuning{4, 0, -1});
            TestMemory fullMemory;
            const Outcome full = runFull(c, start, s.random, workers, fullMemory);
            ASSERT_TRUE(sameOutcome(c, completed, full));
            ASSERT_GE(full.log.checks, 32);
            if (checks >= 0) {
                ASSERT_EQ(full.log.checks, checks) << workers << " workers";
            }
            checks = full.log.checks;
            for (int n = 1; n <= checks; ++n) {
                const std::string name = std::string(s.name) + ", " + std::to_string(workers) +
                                         " workers, check " + std::to_string(n);
                Image image = start;
                RandomState state = s.random;
                ProgressLog log;
                log.cancelAtCheck = n;
                const FullRunMonitor monitor = log.monitor();
                TestMemory memory;
                const MemorySource source = memory.source();
                usePixelMemory(&source);
                EXPECT_THROW(runFullPasses(image.rows(), regionOf(c), c.light, c.dark, c.method,
                                           state, &monitor, workers),
                             std::logic_error)
                    << name;
                usePixelMemory(nullptr);
                ASSERT_EQ(log.checks, n) << name;
                ASSERT_EQ(memory.allocations, memory.releases) << name;
                ASSERT_TRUE(memory.onCaller && log.onCaller) << name;
                ASSERT_TRUE(sameState(state, completed.random)) << name;
                if (n == 1) {
                    // Asked before any work: nothing was written.
                    ASSERT_EQ(image.pixels, start.pixels) << name;
                }
                const Image after = image;
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
                ASSERT_EQ(after.pixels, image.pixels) << name;
            }
        }
    }
}

// A memory source that any thread may call: counts what it hands out.
struct SharedMemory {
    std::atomic<int> allocations{0};
    std::atomic<int> releases{0};

    static void* allocate(void* context, std::size_t bytes) {
        ++static_cast<SharedMemory*>(context)->allocations;
        return ::operator new(bytes);
    }
    static void release(void* context, void* block) {
        if (block != nullptr) {
            ++static_cast<SharedMemory*>(context)->releases;
        }
        ::operator delete(block);
    }
};

// Two runs at once on two threads, over different images, each with a team
// and on each path: each leaves the plain run's bytes and state, and
// neither touches the module's own random source (under ThreadSanitizer,
// no data is shared either).
TEST_F(FullRunTest, TwoRunsAtOnceOnTwoThreadsShareNothing) {
    struct Run {
        Case c;
        unsigned workers;
        Image start;
        Outcome expected;
        Image image;
        RandomState random;
    };
    Run runs[2] = {{{"first", 90, 130, {}, 5, 4, 2}, 3, {}, {}, {}, {}},
                   {{"second", 70, 150, {}, 6, 3, 2}, 2, {}, {}, {}, {}}};
    for (Run& r : runs) {
        r.start.make(r.c.width, r.c.height, rng);
    }
    runs[0].random = jumpRandomState(RandomState{kUpperInitialState, kLowerInitialState}, 77);
    runs[1].random = jumpRandomState(RandomState{kUpperInitialState, kLowerInitialState}, 5000);
    for (Run& r : runs) {
        r.expected = runPlain(r.c, r.start, r.random);
    }
    SharedMemory memory;
    const MemorySource source{SharedMemory::allocate, SharedMemory::release, &memory};
    const RandomState module{kUpperInitialState + 1, kLowerInitialState + 1};
    setRandomState(module);
    usePixelMemory(&source);
    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        const auto run = [](Run& r, RandomState start) {
            r.image = r.start;
            r.random = start;
            runFullPasses(r.image.rows(), regionOf(r.c), r.c.light, r.c.dark, r.c.method, r.random,
                          nullptr, r.workers);
        };
        const RandomState starts[2] = {runs[0].random, runs[1].random};
        std::thread other([&] { run(runs[1], starts[1]); });
        run(runs[0], starts[0]);
        other.join();
        for (Run& r : runs) {
            EXPECT_TRUE(sameImage(r.expected.image, r.image)) << r.c.name << ", " << pathName(path);
            EXPECT_TRUE(sameState(r.expected.random, r.random)) << r.c.name;
        }
        runs[0].random = starts[0];
        runs[1].random = starts[1];
    }
    usePixelMemory(nullptr);
    EXPECT_TRUE(sameState(randomState(), module));
    EXPECT_EQ(memory.allocations.load(), memory.releases.load());
}

// Through the entry point, in a host with the basic suite and in an
// older-style one: the abort test says yes during the full run after OK.
// The result is userCanceledErr, the write pass does not run, the document
// is exactly as read and every block has gone back.
TEST_F(FullRunTest, ACancelInTheFullRunLeavesTheDocumentAsRead) {
    for (bool older : {false, true}) {
        for (const char* threads : {"1", "4"}) {
            setThreadsVariable(threads);
            const hostsim::HostOptions options =
                older ? hostsim::olderStyleHost() : hostsim::HostOptions{};
            const hostsim::Document original = testrun::patternDocument(300, 200);
            // A run to its end first: the abort tests and advanceState calls
            // of the read pass, and how many the full run adds.
            hostsim::HostSimulator* active = nullptr;
            int readTests = 0, readAdvances = 0;
            teststub::dialogBehaviour = [&](FilterWorkspace& ws) {
                ws.light = 6;
                ws.dark = 5;
                ws.method = 2;
                readTests = active->abortTests;
                readAdvances = active->advanceCalls;
                return intptr_t(0);
            };
            int fullRunTests = 0;
            {
                hostsim::Document document = original;
                hostsim::HostSimulator host(document, options);
                active = &host;
                ASSERT_EQ(host.runFilter(PluginMain), noErr);
                const int writeTests = readTests;  // both passes walk one grid
                fullRunTests = host.abortTests - readTests - writeTests;
                ASSERT_GE(fullRunTests, 32);
            }
            for (int n : {1, 2, fullRunTests / 2, fullRunTests}) {
                const std::string name = std::string(older ? "older-style" : "basic suite") + ", " +
                                         threads + " workers, check " + std::to_string(n);
                hostsim::Document document = original;
                hostsim::HostOptions cancelling = options;
                cancelling.cancelAtAbortTest = readTests + n;
                hostsim::HostSimulator host(document, cancelling);
                active = &host;
                EXPECT_EQ(host.runFilter(PluginMain), userCanceledErr) << name;
                EXPECT_EQ(host.abortTests, readTests + n) << name;
                EXPECT_EQ(host.advanceCalls, readAdvances) << name;
                EXPECT_TRUE(document == original) << name;
                EXPECT_EQ(host.outstandingBlocks(), 0u) << name;
                EXPECT_EQ(heldOlderStyleBlocks(), 0u) << name;
            }
        }
    }
}

TEST(WorkerCountTest, TheVariableReadsAsAPositiveNumber) {
    struct Text {
        const char* text;
        unsigned count;
    };
    for (const Text& t : {Text{"1", 1}, Text{" 4 ", 4}, Text{"32", 32}, Text{"33", kMaxWorkers},
                          Text{"99999999999999999999", kMaxWorkers}, Text{"0", 0}, Text{"-2", 0},
                          Text{"3x", 0}, Text{"", 0}, Text{"two", 0}}) {
        EXPECT_EQ(parseWorkerCount(t.text), t.count) << t.text;
    }
    EXPECT_EQ(parseWorkerCount(nullptr), 0u);
}

// The variable fixes the full run to its count, even on an image
// too small to be worth them; unset, the run takes one worker per processor
// on an image large enough.
TEST_F(FullRunTest, TheVariableFixesTheTeamAndUnsetEveryProcessorWorks) {
    setThreadsVariable("3");
    EXPECT_EQ(workerCountSetting(), 3u);
    const Case small{"small", 40, 60, {}, 1, 0, 1};
    Image start;
    start.make(small.width, small.height, rng);
    TestMemory memory;
    EXPECT_EQ(runFull(small, start, randomState(), workerCountSetting(), memory).shape.workers, 3u);

    setThreadsVariable(nullptr);
    EXPECT_EQ(workerCountSetting(), 0u);
    // Over 2^26 pixel iterations of method 2: work enough for some twenty
    // workers.
    const Case large{"large", 600, 600, {}, 32, 32, 2};
    start.make(large.width, large.height, rng);
    const Outcome full = runFull(large, start, randomState(), workerCountSetting(), memory);
    // The processors the process may use: all of the machine's, or fewer
    // under an affinity mask (taskset, a job object).
    const unsigned processors = availableProcessors();
    const unsigned machine = std::thread::hardware_concurrency();
    EXPECT_GE(processors, 1u);
    if (machine >= 1) {
        EXPECT_LE(processors, machine);
    }
    if (processors <= 20) {
        EXPECT_EQ(full.shape.workers, processors);
    }
    EXPECT_LE(full.shape.workers, kMaxWorkers);
}

// The workspace: previews on the calling thread, then the full run with
// method 2 on a team, its scratch from host memory; the random state that
// the previews left is where the full run goes on.
TEST_F(FullRunTest, AFullRunRightAfterPreviewsCarriesTheRandomStateOver) {
    usePixelMemory(&hostMemorySource());
    const uint32_t w = 260, h = 230;
    FilterWorkspace ws{};
    std::vector<uint32_t> initial(size_t(w) * h), document;
    std::vector<uint32_t> preview(size_t(kPreviewSize) * kPreviewSize);
    for (uint32_t& p : initial) {
        p = static_cast<uint32_t>(rng());
    }
    auto lend = [&](PixelBuffer& b, std::vector<uint32_t>& v) {
        b = PixelBuffer{w, h, v.size(), v.data()};
    };
    hostsim::Document doc(int32_t(w), int32_t(h), 3);
    hostsim::HostSimulator host(doc, hostsim::HostOptions{});
    struct Step {
        bool preview;
        int32_t light, dark, method;
        uint32_t left, top;
    };
    const Step steps[] = {{true, 3, 2, 2, 10, 20},
                          {true, 1, 0, 2, 68, 38},
                          {false, 8, 8, 2, 0, 0},
                          {true, 2, 2, 2, 0, 0},
                          {false, 3, 4, 2, 0, 0}};
    const RandomState start = randomState();

    // The reference, step by step: a full run changes the document, a
    // preview only moves the random source, 8 values for each pixel of the
    // window's own run region and iteration.
    std::vector<uint32_t> refBackup, refDocument(initial.size()), refWork;
    std::vector<uint32_t> current = initial;
    struct Expected {
        std::vector<uint32_t> document;
        RandomState random;
    };
    std::vector<Expected> expected;
    for (const Step& s : steps) {
        if (s.preview) {
            const PassRegion counted =
                previewRunRegion(PassRegion{0, 0, w, h}, s.left, s.top, kPreviewSize, kPreviewSize);
            setRandomState(jumpRandomState(randomState(),
                                           8 * counted.pixelCount() * uint64_t(s.light + s.dark)));
        } else {
            reference::Run r;
            r.light = s.light;
            r.dark = s.dark;
            r.method = s.method;
            refBackup = current;
            refWork = current;
            PixelBuffer refBackupBuffer{}, refDocumentBuffer{}, refWorkBuffer{};
            lend(refBackupBuffer, refBackup);
            lend(refDocumentBuffer, refDocument);
            lend(refWorkBuffer, refWork);
            const PixelBuffer* written =
                reference::runPasses(r, refBackupBuffer, refDocumentBuffer, refWorkBuffer, nullptr);
            current = written->pixels == refWork.data() ? refWork : refDocument;
        }
        expected.push_back(Expected{current, randomState()});
    }

    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        for (unsigned workers : {1u, 3u, allWorkers()}) {
            setThreadsVariable(std::to_string(workers).c_str());
            document = initial;
            lend(documentBuffer, document);
            ws.previewBuffer =
                PixelBuffer{kPreviewSize, kPreviewSize, preview.size(), preview.data()};
            currentFilterRecord = &host.record();
            basicSuite = host.record().sSPBasic;
            setRandomState(start);
            for (size_t i = 0; i < sizeof steps / sizeof steps[0]; ++i) {
                const Step& s = steps[i];
                ws.light = s.light;
                ws.dark = s.dark;
                ws.method = s.method;
                ws.previewLeft = s.left;
                ws.previewTop = s.top;
                host.progressCalls.clear();
                const int allocationsBefore = host.allocationCalls;
                if (s.preview) {
                    computePreview(ws);
                } else {
                    ws.runFullPasses();
                }
                const std::string name = std::string(pathName(path)) + ", " +
                                         std::to_string(workers) + " workers, step " +
                                         std::to_string(i);
                const Expected& e = expected[i];
                ASSERT_EQ(document, e.document) << name;
                ASSERT_EQ(randomState().upper, e.random.upper) << name;
                ASSERT_EQ(randomState().lower, e.random.lower) << name;
                ProgressLog log;
                for (const hostsim::ProgressCall& p : host.progressCalls) {
                    ProgressLog::report(&log, p.done, p.total);
                }
                if (s.preview) {
                    EXPECT_TRUE(log.done.empty()) << name;
                    // One block of scratch, given back here (the dialog keeps
                    // it for the next preview).
                    EXPECT_EQ(host.allocationCalls - allocationsBefore, 1) << name;
                    ws.previewScratch.release();
                } else {
                    EXPECT_TRUE(
                        soundProgress(log, s.light + s.dark, uint64_t(w - 2) * (h - 2), false))
                        << name;
                    // A block of rows for each band, a few bands per
                    // worker, from the host, all given back.
                    const int blocks = host.allocationCalls - allocationsBefore;
                    EXPECT_GE(blocks, int(workers)) << name;
                    EXPECT_LE(blocks, int(workers * kBandsPerWorker)) << name;
                }
                EXPECT_EQ(host.outstandingBlocks(), 0u) << name;
            }
        }
    }
    documentBuffer.init();
    ws.previewBuffer.init();
}

}  // namespace
