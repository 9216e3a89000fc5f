// The command where its surroundings fail it: standard error closed under
// it, threads the system refuses, a file of several pages, two damaged
// files failing at once (each line naming a file in its message alone),
// their decoders' warnings while the progress bar is shown, and a fatal
// signal in the middle of a write.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/command/CommandFolder.h"
#include "tests/command/CommandRun.h"
#include "tests/command/TestImages.h"

namespace fs = std::filesystem;

namespace {

using MorvaneFailures = CommandFolder;

// The line of errors (after the bar's clearing, on a terminal) that holds
// text, or "".
std::string lineWith(const std::string& errors, const std::string& text) {
    const size_t at = errors.find(text);
    if (at == std::string::npos) {
        return "";
    }
    const size_t end = errors.find('\n', at);
    return errors.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(MorvaneFailures, AClosedStandardErrorEndsNothingHalfWay) {
    ASSERT_TRUE(saveImage(noiseImage(300, 200, 3, 1), path("a.png")));
    fs::create_directory(path("out"));
    // The missing file's message goes to the closed pipe.
    const CommandResult run =
        runMorvaneIntoClosedPipe({"a.png", "missing.png", "--out-dir", "out"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(filesIn(path("out")), std::vector<std::string>{"a.png"});
}

TEST_F(MorvaneFailures, ThreadsTheSystemRefusesFailTheRunCleanly) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root, to run the command as a user of no other processes";
    }
    ASSERT_TRUE(saveImage(noiseImage(200, 150, 3, 1), path("a.png")));
    ASSERT_TRUE(saveImage(noiseImage(200, 150, 3, 2), path("b.png")));
    fs::create_directory(path("out"));
    chmod(folder.c_str(), 0777);
    chmod(path("out").c_str(), 0777);
    struct Case {
        unsigned tasks;
        std::vector<std::string> lines;  // in the errors
    };
    // One task: not even the thread that watches for Ctrl-C, so nothing
    // starts. Two: that thread, and no other (the batch's or libvips').
    const Case cases[] = {
        {1, {"morvane: cannot start: "}},
        {2,
         {"of 2 files at once", "morvane: a.png: cannot write out/a.png: ",
          "morvane: b.png: cannot write out/b.png: ", "2 of 2 files failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tasks);
        const CommandResult run =
            runMorvaneWithTasks({"a.png", "b.png", "--out-dir", "out"}, folder, c.tasks);
        EXPECT_EQ(run.status, 1) << run.errors;
        for (const std::string& line : c.lines) {
            EXPECT_NE(run.errors.find(line), std::string::npos) << line << " in " << run.errors;
        }
        EXPECT_TRUE(fs::is_empty(path("out")));
    }
}

TEST_F(MorvaneFailures, AFileOfSeveralPagesIsRefused) {
    ASSERT_TRUE(saveMultiPageTiff(noiseImage(40, 30, 3, 1), 3, path("pages.tif")));
    const CommandResult run = runMorvane({"pages.tif", "-o", "out.tif"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("pages.tif: cannot read: the file holds 3 pages"), std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(path("out.tif")));
}

// libvips keeps one error buffer for the process. A line that names a file
// goes to that file's message whenever it fails; a line that names none
// goes to the file that takes the buffer first, which for two failures at
// the same moment may be either, or neither when it comes after both took
// (the file is then "damaged", without the decoder's words).
TEST_F(MorvaneFailures, TwoDamagedFilesAtOnceEachKeepTheirOwnMessage) {
    std::ofstream(path("not-a.png")) << "no image";
    std::ofstream(path("not-b.jpg")) << "no image either";
    // Cut where their pixels are, so that both fail as they stream, at
    // about the same moment; and warnings with the bar on a terminal.
    ASSERT_TRUE(saveImage(noiseImage(400, 300, 3, 1), path("whole.png")));
    ASSERT_TRUE(saveImage(noiseImage(400, 300, 3, 2), path("whole.jpg")));
    ASSERT_TRUE(cutFile(path("whole.png"), path("cut.png"), 0.7));
    ASSERT_TRUE(cutFile(path("whole.jpg"), path("cut.jpg"), 0.7));
    fs::create_directory(path("out"));
    for (const bool terminal : {false, true}) {
        SCOPED_TRACE(terminal ? "on a terminal" : "to a file");
        RunningCommand named = startMorvane(
            {"--threads", "2", "not-a.png", "not-b.jpg", "--out-dir", "out"}, folder, terminal);
        const CommandResult both = finishMorvane(named);
        EXPECT_EQ(both.status, 1);
        const std::string a = lineWith(both.errors, "morvane: not-a.png: cannot read: ");
        const std::string b = lineWith(both.errors, "morvane: not-b.jpg: cannot read: ");
        EXPECT_NE(a.find("\"not-a.png\""), std::string::npos) << both.errors;
        EXPECT_NE(b.find("\"not-b.jpg\""), std::string::npos) << both.errors;
        EXPECT_EQ(a.find("not-b.jpg"), std::string::npos) << a;
        EXPECT_EQ(b.find("not-a.png"), std::string::npos) << b;

        RunningCommand running = startMorvane(
            {"--threads", "2", "cut.png", "cut.jpg", "--out-dir", "out"}, folder, terminal);
        const CommandResult run = finishMorvane(running);
        EXPECT_EQ(run.status, 1);
        const std::string png = lineWith(run.errors, "morvane: cut.png: cannot read: ");
        const std::string jpeg = lineWith(run.errors, "morvane: cut.jpg: cannot read: ");
        EXPECT_FALSE(png.empty()) << run.errors;
        EXPECT_FALSE(jpeg.empty()) << run.errors;
        // The decoders' warnings come in their files' messages, never raw
        // nor on lines of their own.
        EXPECT_EQ(run.errors.find("VIPS-WARNING"), std::string::npos) << run.errors;
        EXPECT_EQ(run.errors.find("libvips warning"), std::string::npos) << run.errors;
        EXPECT_TRUE(fs::is_empty(path("out")));
    }
}

// An assertion's abort or a fault on any thread, here sent from outside
// while the outputs are being written: the temporary files go, and the
// status is the signal's.
TEST_F(MorvaneFailures, AFatalSignalLeavesNoTemporaryAndEndsTheRunByIt) {
    // Long enough to be at work when the signal comes: the heaviest
    // settings on one thread a file.
    ASSERT_TRUE(saveImage(noiseImage(4000, 3000, 3, 3), path("big.png")));
    fs::copy_file(path("big.png"), path("big2.png"));
    const struct {
        int signal;
        bool batch;  // two files at once
    } cases[] = {
        {SIGABRT, false}, {SIGSEGV, true}, {SIGBUS, false}, {SIGFPE, false}, {SIGILL, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(strsignal(c.signal)) + (c.batch ? ", batch" : ""));
        fs::create_directory(path("out"));
        std::vector<std::string> args = {"--light", "32", "--dark", "32", "--method", "2"};
        if (c.batch) {
            args.insert(args.end(), {"--threads", "2", "big.png", "big2.png", "--out-dir", "out"});
        } else {
            args.insert(args.end(), {"--threads", "1", "big.png", "-o", "out/big.png"});
        }
        RunningCommand running = startMorvane(args, folder, false);
        // Once every temporary file is being written (a generous bound,
        // against a hang only): a file that exists may not be registered
        // yet, one that holds bytes is.
        const size_t temporaries = c.batch ? 2 : 1;
        const auto written = [&] {
            const std::vector<std::string> files = filesIn(path("out"));
            return files.size() == temporaries &&
                   std::all_of(files.begin(), files.end(), [&](const std::string& name) {
                       std::error_code failure;
                       const auto size = fs::file_size(path("out/" + name), failure);
                       return !failure && size > 0;
                   });
        };
        const auto start = std::chrono::steady_clock::now();
        while (!written() && std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(written());
        kill(running.pid, c.signal);
        const CommandResult run = finishMorvane(running);
        EXPECT_EQ(run.status, 128 + c.signal) << run.errors;
        EXPECT_EQ(filesIn(path("out")), std::vector<std::string>{});
        fs::remove_all(path("out"));
    }
}

}  // namespace
