// The full run (temporal blocking, band workers) against the plain run of
// the iterations, byte for byte in both buffers, with the result's place,
// the random source's state afterwards and the progress calls.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "host/HostState.h"
#include "imaging/FullRun.h"
#include "imaging/LightDarkPasses.h"
#include "imaging/RandomSource.h"
#include "imaging/WorkerCount.h"
#include "imaging/WorkerThreads.h"
#include "run/DocumentBuffer.h"
#include "run/FilterWorkspace.h"
#include "tests/support/PassPaths.h"
#include "tests/support/ReferencePasses.h"
#include "tools/hostsim/HostSimulator.h"

namespace {

// Two buffers of one size over vectors of the test's own.
struct Pair {
    std::vector<uint32_t> first, second;
    PixelBuffer firstBuffer{}, secondBuffer{};

    Pair() = default;
    Pair(const Pair& other)
        : first(other.first),
          second(other.second),
          firstBuffer(other.firstBuffer),
          secondBuffer(other.secondBuffer) {
        lend();
    }

    void lend() {
        firstBuffer.pixels = first.data();
        secondBuffer.pixels = second.data();
    }
    void make(uint32_t w, uint32_t h, std::mt19937& rng) {
        first.resize(size_t(w) * h);
        second.resize(size_t(w) * h);
        for (uint32_t& p : first) {
            p = static_cast<uint32_t>(rng());
        }
        for (uint32_t& p : second) {
            p = static_cast<uint32_t>(rng());
        }
        firstBuffer = PixelBuffer{w, h, w * h, nullptr};
        secondBuffer = firstBuffer;
        lend();
    }
    Pair& operator=(const Pair& other) {
        first = other.first;
        second = other.second;
        firstBuffer = other.firstBuffer;
        secondBuffer = other.secondBuffer;
        lend();
        return *this;
    }
};

// Progress calls, and whether every one came on the thread that made it.
struct ProgressLog {
    std::vector<int32_t> done;
    int32_t total = -1;
    bool onCaller = true;
    std::thread::id caller = std::this_thread::get_id();
    int32_t throwAt = -1;

    static void report(void* context, int32_t iterationsDone, int32_t iterations) {
        ProgressLog& log = *static_cast<ProgressLog*>(context);
        log.done.push_back(iterationsDone);
        log.total = iterations;
        log.onCaller = log.onCaller && std::this_thread::get_id() == log.caller;
        if (iterationsDone == log.throwAt) {
            throw std::runtime_error("progress");
        }
    }
};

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
    Pair buffers;
    bool inSecond = false;
    RandomState random{};
    std::vector<int32_t> progress;
    bool progressOnCaller = true;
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

Outcome runPlain(const Case& c, const Pair& start, RandomState random) {
    Outcome out;
    out.buffers = start;
    setRandomState(random);
    ProgressLog log;
    const PassProgress progress{ProgressLog::report, &log};
    PixelBuffer& result = runLightDarkIterations(out.buffers.firstBuffer, out.buffers.secondBuffer,
                                                 regionOf(c), c.light, c.dark, c.method, &progress);
    out.inSecond = &result == &out.buffers.secondBuffer;
    out.random = randomState();
    out.progress = log.done;
    return out;
}

Outcome runFull(const Case& c, const Pair& start, RandomState random, unsigned workers,
                TestMemory& memory) {
    Outcome out;
    out.buffers = start;
    setRandomState(random);
    ProgressLog log;
    const PassProgress progress{ProgressLog::report, &log};
    const MemorySource source = memory.source();
    PixelBuffer& result =
        runFullPasses(out.buffers.firstBuffer, out.buffers.secondBuffer, regionOf(c), c.light,
                      c.dark, c.method, &progress, source, workers);
    out.inSecond = &result == &out.buffers.secondBuffer;
    out.random = randomState();
    out.progress = log.done;
    out.progressOnCaller = log.onCaller;
    return out;
}

::testing::AssertionResult sameOutcome(const Outcome& expected, const Outcome& actual) {
    for (int b = 0; b < 2; ++b) {
        const std::vector<uint32_t>& e = b == 0 ? expected.buffers.first : expected.buffers.second;
        const std::vector<uint32_t>& a = b == 0 ? actual.buffers.first : actual.buffers.second;
        for (size_t i = 0; i < e.size(); ++i) {
            if (e[i] != a[i]) {
                const uint32_t w = expected.buffers.firstBuffer.width;
                return ::testing::AssertionFailure()
                       << (b == 0 ? "first" : "second") << " buffer differs at (" << i % w << ", "
                       << i / w << "): expected " << std::hex << e[i] << ", got " << a[i];
            }
        }
    }
    if (expected.inSecond != actual.inSecond) {
        return ::testing::AssertionFailure() << "result in the wrong buffer";
    }
    if (expected.random.upper != actual.random.upper ||
        expected.random.lower != actual.random.lower) {
        return ::testing::AssertionFailure() << "random state differs";
    }
    if (expected.progress != actual.progress) {
        return ::testing::AssertionFailure() << "progress calls differ";
    }
    if (!actual.progressOnCaller) {
        return ::testing::AssertionFailure() << "a progress call came on another thread";
    }
    return ::testing::AssertionSuccess();
}

using testpaths::availablePaths;
using testpaths::pathName;

unsigned allWorkers() {
    const unsigned n = availableProcessors();
    return n < kMaxWorkers ? n : kMaxWorkers;
}

class FullRunTest : public ::testing::Test {
  protected:
    RandomState savedRandom{};
    PassPath savedPath = PassPath::scalar;
    FullRunTuning savedTuning{};
    std::mt19937 rng{4321};

    void SetUp() override {
        savedRandom = randomState();
        savedPath = currentPassPath();
        savedTuning = fullRunTuning();
    }
    void TearDown() override {
        setRandomState(savedRandom);
        selectPassPath(savedPath);
        setFullRunTuning(savedTuning);
        forceWorkerCount(0);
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
        Pair start;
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
                    ASSERT_TRUE(sameOutcome(expected, actual))
                        << c.name << ", " << pathName(path) << ", " << workers << " workers, depth "
                        << b.depth << ", step " << b.stepRows;
                    ASSERT_EQ(memory.allocations, memory.releases);
                    ASSERT_TRUE(memory.onCaller);
                }
            }
        }
    }
}

// The table's larger cases really run in bands at depth: the team is as
// large as asked, and a pass holds the iterations asked for.
TEST_F(FullRunTest, ATallImageTakesEveryWorkerAndTheWholeDepth) {
    const Case c{"tall", 64, 400, {}, 8, 8, 2};
    Pair start;
    start.make(c.width, c.height, rng);
    const RandomState random{kUpperInitialState, kLowerInitialState};
    const Outcome expected = runPlain(c, start, random);
    for (unsigned workers : {2u, 7u}) {
        setFullRunTuning(FullRunTuning{8, 0, -1});
        TestMemory memory;
        ASSERT_TRUE(sameOutcome(expected, runFull(c, start, random, workers, memory)));
        EXPECT_FALSE(lastFullRunShape().plain);
        EXPECT_EQ(lastFullRunShape().workers, workers);
        EXPECT_EQ(lastFullRunShape().depth, 8u);
    }
}

// Scratch the memory source refuses, or threads that cannot be started,
// leave fewer workers and the same bytes; nothing is raised, every block
// goes back, all on the calling thread.
TEST_F(FullRunTest, RefusedScratchOrThreadsGiveFewerWorkersAndTheSameBytes) {
    const Case c{"refusals", 80, 150, {}, 5, 4, 2};
    Pair start;
    start.make(c.width, c.height, rng);
    const RandomState random =
        jumpRandomState(RandomState{kUpperInitialState, kLowerInitialState}, 99);
    const Outcome expected = runPlain(c, start, random);
    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        const bool needsScratch = path != PassPath::scalar;
        for (int refuseFrom : {0, 1, 3}) {
            TestMemory memory;
            memory.refuseFrom = refuseFrom;
            ASSERT_TRUE(sameOutcome(expected, runFull(c, start, random, 7, memory)))
                << pathName(path) << ", refusing from " << refuseFrom;
            EXPECT_EQ(lastFullRunShape().workers, needsScratch ? unsigned(refuseFrom) + 1 : 7u);
            EXPECT_EQ(memory.allocations, memory.releases);
            EXPECT_TRUE(memory.onCaller);
        }
        for (int limit : {0, 1, 4}) {
            setFullRunTuning(FullRunTuning{0, 0, limit});
            TestMemory memory;
            ASSERT_TRUE(sameOutcome(expected, runFull(c, start, random, 7, memory)))
                << pathName(path) << ", at most " << limit << " threads";
            EXPECT_EQ(lastFullRunShape().workers, unsigned(limit) + 1);
            EXPECT_EQ(memory.allocations, memory.releases);
        }
        setFullRunTuning(FullRunTuning{0, 0, -1});
    }
}

// Method 2 from a state outside the jumpable range cannot be cut into
// pieces: the plain run does it, exactly.
TEST_F(FullRunTest, AStateThatCannotJumpTakesThePlainRun) {
    const Case c{"odd state", 50, 60, {}, 2, 1, 2};
    Pair start;
    start.make(c.width, c.height, rng);
    for (RandomState odd : {RandomState{0xFFFFFFFFu, 0xFFFFFFFFu}, RandomState{7, 0}}) {
        const Outcome expected = runPlain(c, start, odd);
        TestMemory memory;
        ASSERT_TRUE(sameOutcome(expected, runFull(c, start, odd, 7, memory)));
        EXPECT_TRUE(lastFullRunShape().plain);
    }
}

// A progress call that raises: the workers all end first, then the error
// comes out of the run.
TEST_F(FullRunTest, AnErrorFromProgressComesOutAfterTheWorkersEnd) {
    const Case c{"raising progress", 40, 120, {}, 4, 4, 1};
    Pair start;
    start.make(c.width, c.height, rng);
    for (unsigned depth : {1u, 3u}) {
        setFullRunTuning(FullRunTuning{depth, 0, -1});
        Pair buffers = start;
        ProgressLog log;
        log.throwAt = 2;
        const PassProgress progress{ProgressLog::report, &log};
        TestMemory memory;
        const MemorySource source = memory.source();
        EXPECT_THROW(runFullPasses(buffers.firstBuffer, buffers.secondBuffer, regionOf(c), c.light,
                                   c.dark, c.method, &progress, source, 4),
                     std::runtime_error);
        EXPECT_EQ(log.done, (std::vector<int32_t>{0, 1, 2}));
    }
}

TEST(WorkerCountTest, TheVariableAndTheSeamFixTheCount) {
    struct Text {
        const char* text;
        unsigned count;
    };
    for (const Text& t : {Text{"1", 1}, Text{" 4 ", 4}, Text{"32", 32}, Text{"33", kMaxWorkers},
                          Text{"99999999999999999999", kMaxWorkers}, Text{"0", 0}, Text{"-2", 0},
                          Text{"3x", 0}, Text{"", 0}, Text{"two", 0}}) {
        EXPECT_EQ(parseWorkerCount(t.text), t.count) << t.text;
    }
    forceWorkerCount(5);
    EXPECT_EQ(chooseWorkerCount().count, 5u);
    EXPECT_TRUE(chooseWorkerCount().forced);
    forceWorkerCount(0);
    const char* saved = std::getenv("KELVORIN_THREADS");
    const std::string before = saved != nullptr ? saved : "";
#ifdef _WIN32
    _putenv("KELVORIN_THREADS=3");
#else
    setenv("KELVORIN_THREADS", "3", 1);
#endif
    EXPECT_EQ(chooseWorkerCount().count, 3u);
    EXPECT_TRUE(chooseWorkerCount().forced);
#ifdef _WIN32
    _putenv(("KELVORIN_THREADS=" + before).c_str());
#else
    if (saved != nullptr) {
        setenv("KELVORIN_THREADS", before.c_str(), 1);
    } else {
        unsetenv("KELVORIN_THREADS");
    }
#endif
    const unsigned processors = availableProcessors();
    EXPECT_GE(processors, 1u);
    if (saved == nullptr) {
        EXPECT_EQ(chooseWorkerCount().count, processors < kMaxWorkers ? processors : kMaxWorkers);
        EXPECT_FALSE(chooseWorkerCount().forced);
    }
}

// The workspace: previews on the calling thread, then the full run with
// method 2 on a team, its scratch from host memory; the random state that
// the previews left is where the full run goes on.
TEST_F(FullRunTest, AFullRunRightAfterPreviewsCarriesTheRandomStateOver) {
    const uint32_t w = 260, h = 230;
    FilterWorkspace ws{};
    std::vector<uint32_t> backup(size_t(w) * h), work(size_t(w) * h), document(size_t(w) * h);
    for (uint32_t& p : backup) {
        p = static_cast<uint32_t>(rng());
    }
    for (uint32_t& p : work) {
        p = static_cast<uint32_t>(rng());
    }
    auto lend = [w, h](PixelBuffer& b, std::vector<uint32_t>& v) {
        b = PixelBuffer{w, h, w * h, v.data()};
    };
    const std::vector<uint32_t> initialWork = work;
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

    // The reference, step by step.
    std::vector<uint32_t> refDocument(backup.size()), refWork = initialWork;
    PixelBuffer refBackupBuffer{}, refDocumentBuffer{}, refWorkBuffer{};
    lend(refBackupBuffer, backup);
    lend(refDocumentBuffer, refDocument);
    lend(refWorkBuffer, refWork);
    struct Expected {
        std::vector<uint32_t> document, work;
        RandomState random;
        std::vector<hostsim::ProgressCall> progress;
    };
    std::vector<Expected> expected;
    for (const Step& s : steps) {
        reference::Run r;
        r.light = s.light;
        r.dark = s.dark;
        r.method = s.method;
        r.preview = s.preview;
        r.previewLeft = s.left;
        r.previewTop = s.top;
        std::vector<reference::Progress> progress;
        reference::runPasses(r, refBackupBuffer, refDocumentBuffer, refWorkBuffer, &progress);
        Expected e{refDocument, refWork, randomState(), {}};
        for (const reference::Progress& p : progress) {
            e.progress.push_back(hostsim::ProgressCall{p.done, p.total});
        }
        expected.push_back(e);
    }

    for (PassPath path : availablePaths()) {
        ASSERT_TRUE(selectPassPath(path));
        for (unsigned workers : {1u, 3u, allWorkers()}) {
            forceWorkerCount(workers);
            work = initialWork;
            document = backup;
            lend(ws.backupBuffer, backup);
            lend(ws.workBuffer, work);
            ws.previewBuffer.width = kPreviewSize;  // the window's size, no pixels
            ws.previewBuffer.height = kPreviewSize;
            lend(documentBuffer, document);
            currentFilterRecord = &host.record();
            basicSuite = host.record().sSPBasic;
            ws.restore.forget();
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
                PixelBuffer& result =
                    ws.runPasses(s.preview ? PassScope::previewWindow : PassScope::wholeImage);
                const std::string name = std::string(pathName(path)) + ", " +
                                         std::to_string(workers) + " workers, step " +
                                         std::to_string(i);
                const Expected& e = expected[i];
                ASSERT_EQ(document, e.document) << name;
                ASSERT_EQ(work, e.work) << name;
                ASSERT_EQ(randomState().upper, e.random.upper) << name;
                ASSERT_EQ(randomState().lower, e.random.lower) << name;
                const bool odd = (s.light + s.dark) % 2 != 0;
                ASSERT_EQ(&result == &ws.workBuffer, odd) << name;
                ASSERT_EQ(host.progressCalls.size(), e.progress.size()) << name;
                for (size_t p = 0; p < e.progress.size(); ++p) {
                    EXPECT_EQ(host.progressCalls[p].done, e.progress[p].done) << name;
                    EXPECT_EQ(host.progressCalls[p].total, e.progress[p].total) << name;
                }
                if (!s.preview) {
                    // Scratch for each worker but the calling thread, from
                    // the host, all given back.
                    const int scratch = path == PassPath::scalar ? 0 : int(workers) - 1;
                    EXPECT_EQ(host.allocationCalls - allocationsBefore, scratch) << name;
                    EXPECT_EQ(lastFullRunShape().workers, workers) << name;
                }
                EXPECT_EQ(host.outstandingBlocks(), 0u) << name;
            }
        }
    }
    documentBuffer.init();
    currentFilterRecord = nullptr;
    basicSuite = nullptr;
    ws.restore.forget();
}

}  // namespace
