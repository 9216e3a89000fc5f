// The morvane command on real files made here: each format in and out,
// gray, gray with alpha, RGBA, a selection, metadata kept, a batch with a
// damaged and a missing file, an unwritable folder, bad arguments, 16-bit
// input, Ctrl-C during a long file, and the progress bar on a terminal.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstdio>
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

using MorvaneCommand = CommandFolder;

// One conversion to try. The names may carry libvips save options in brackets, which are part of
// the name when saving but not of the file's name on disk. lossless speaks of the output: when
// false, the expected pixels must pass through the same coder before they can be compared.
struct FormatCase {
    const char* input;
    const char* output;
    int bands;
    bool lossless;
};

const FormatCase kFormats[] = {
    {"in.png", "out.png", 3, true},
    {"in.jpg", "out.png", 3, true},
    {"in.tif", "out.tif", 3, true},
    {"in.webp[lossless]", "out.webp[lossless]", 3, true},
    {"in.png", "out.jpg", 3, false},
    {"in.png", "out.webp", 3, false},
    {"gray.png", "out.png", 1, true},
    {"gray.jpg", "out.tif", 1, true},
    {"graya.png", "out.png", 2, true},
    {"rgba.png", "out.png", 4, true},
    {"rgba.tif", "out.webp[lossless]", 4, true},
    {"rgba.png", "out.tiff", 4, true},
};

// "in.webp[lossless]" gives "in.webp"; a name without a bracket comes back whole, since find then
// returns npos.
std::string withoutOptions(const std::string& name) {
    return name.substr(0, name.find('['));
}

// Each case saves an input, runs the command on it and compares the decoded output with what the
// library gives for the same decoded input and settings, so the command's own reading, options and
// writing are what is under test.
TEST_F(MorvaneCommand, EachFormatInAndOutGivesTheLibrarysResult) {
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(std::string(c.input) + " -> " + c.output);
        const std::string input = path(withoutOptions(c.input));
        const std::string output = path(withoutOptions(c.output));
        // Saved under the name with its options; the command gets the plain name. Cases that share
        // an input name overwrite it with an image of their own band count.
        ASSERT_TRUE(saveImage(noiseImage(61, 47, c.bands, 5), path(c.input)));
        // What the input decodes to (JPEG is lossy) is what is filtered.
        const Pixels decoded = loadImage(input);
        // The same three numbers as --light, --dark and --method below; the two must change
        // together.
        const kelvorin_settings settings = settingsOf(6, 5, 2);
        const CommandResult run = runMorvane(
            {"--light", "6", "--dark", "5", "--method", "2", input, "-o", path(c.output)}, folder);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(run.errors, "");  // no progress bar off a terminal
        const Pixels result = loadImage(output);
        EXPECT_EQ(result.bands, c.bands);  // gray stays gray, alpha stays
        Pixels expected = libraryResult(decoded, settings, nullptr);
        if (!c.lossless) {
            // A lossy output: the library's result through the same coder.
            const std::string name = "expected" + std::string(c.output).substr(3);
            ASSERT_TRUE(saveImage(expected, path(name)));
            expected = loadImage(path(withoutOptions(name)));
            fs::remove(path(withoutOptions(name)));
        }
        EXPECT_TRUE(result == expected);
        const std::string extension = fs::path(output).extension().string();
        const std::string loader = loaderOf(output);
        // The loader shows which format the bytes really have, whatever the extension says. Three
        // letters are compared, so ".tif" and ".tiff" both expect "tif" and ".webp" expects "web";
        // only ".jpg" needs a mapping, to "jpe".
        EXPECT_EQ(loader.substr(0, 3), extension == ".jpg" ? "jpe" : extension.substr(1, 3));
        fs::remove(output);
    }
    // Nothing else was left in the folder.
    for (const std::string& name : files()) {
        // The inputs stay in the folder, so the list cannot be compared whole; only a name with a
        // leading dot counts as a leftover.
        EXPECT_NE(name[0], '.') << name;
    }
}

TEST_F(MorvaneCommand, AlphaIsKeptAndASelectionFiltersOnlyItsInterior) {
    const Pixels input = noiseImage(80, 60, 4, 9);
    ASSERT_TRUE(saveImage(input, path("rgba.png")));
    const kelvorin_rect rect{10, 5, 40, 30};
    const CommandResult run =
        runMorvane({"--rect", "10,5,40,30", "--light", "9", "rgba.png", "-o", "out.png"}, folder);
    ASSERT_EQ(run.status, 0) << run.errors;
    const Pixels result = loadImage(path("out.png"));
    // Only --light is given, so the 8 and 1 here are the values the command must use by default
    // for --dark and --method.
    EXPECT_TRUE(result == libraryResult(input, settingsOf(9, 8, 1), &rect));
    size_t changed = 0;
    for (uint32_t y = 0; y < 60; ++y) {
        for (uint32_t x = 0; x < 80; ++x) {
            // Four bytes a pixel, row by row: x = 11, y = 6 starts at (6 * 80 + 11) * 4 = 1964,
            // and its alpha is byte 1967.
            const size_t i = (size_t(y) * 80 + x) * 4;
            EXPECT_EQ(result.bytes[i + 3], input.bytes[i + 3]);
            // The selection covers x 10 to 49 and y 5 to 34. Its outermost pixels must stay
            // unchanged too, which leaves x 11 to 48 and y 6 to 33 as the interior.
            const bool interior = x > 10 && x < 49 && y > 5 && y < 34;
            for (size_t k = 0; k < 3; ++k) {
                if (result.bytes[i + k] != input.bytes[i + k]) {
                    ++changed;
                    EXPECT_TRUE(interior) << x << "," << y;
                }
            }
        }
    }
    // The interior has 38 * 28 = 1064 pixels, or 3192 colour samples. Without this bound, a run
    // that changed nothing would pass the checks inside the loop.
    EXPECT_GT(changed, 1000u);
}

// EXIF as far as libvips carries it in the format: JPEG and WebP.
TEST_F(MorvaneCommand, TheProfileXmpAndExifGoIntoTheOutput) {
    const std::string xmp =
        "<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?><x:xmpmeta xmlns:x='adobe:ns:meta/'>"
        "<rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'/></x:xmpmeta>"
        "<?xpacket end='w'?>";
    for (const char* format : {".png", ".jpg", ".tif", ".webp"}) {
        SCOPED_TRACE(format);
        const std::string input = path(std::string("tagged") + format);
        const std::string output = path(std::string("out") + format);
        ASSERT_TRUE(saveImage(noiseImage(40, 30, 3, 2), input, Metadata{true, xmp, "Kelvorin"}));
        const std::string icc = iccOf(input);
        // Without this, a profile missing from both input and output would compare equal below.
        ASSERT_FALSE(icc.empty());
        const CommandResult run = runMorvane({input, "-o", output}, folder);
        ASSERT_EQ(run.status, 0) << run.errors;
        EXPECT_EQ(iccOf(output), icc);
        EXPECT_NE(xmpOf(output).find("adobe:ns:meta"), std::string::npos);
        // For PNG and TIFF this equality is the whole check, and it also holds when neither file
        // has an artist. JPEG and WebP must show the name itself, below.
        EXPECT_EQ(exifArtistOf(output), exifArtistOf(input));
        const std::string extension = format;
        if (extension == ".jpg" || extension == ".webp") {
            // rfind from position 0 tests the beginning only, so text after the name is allowed.
            EXPECT_EQ(exifArtistOf(output).rfind("Kelvorin", 0), 0u);
        }
    }
}

// Two good files stand among four bad ones, the first of them bad, so the good outputs can exist
// only if the command carries on after a failure. Exit status 1 then reports that some file
// failed.
TEST_F(MorvaneCommand, ABatchReportsDamagedAndMissingFilesAndGoesOn) {
    fs::create_directory(path("in"));
    fs::create_directory(path("out"));
    ASSERT_TRUE(saveImage(noiseImage(50, 40, 3, 1), path("in/a.png")));
    ASSERT_TRUE(saveImage(noiseImage(50, 40, 3, 2), path("in/c.jpg")));
    // A PNG and a JPEG cut short, and bytes that are no image.
    for (const char* name : {"a.png", "c.jpg"}) {
        const std::string whole = path(std::string("in/") + name);
        std::ifstream in(whole, std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // The first half of a good file: it begins as its format should and breaks off later,
        // unlike noise.png, which is wrong from its first byte.
        std::ofstream(path(std::string("in/cut-") + name), std::ios::binary)
            << bytes.substr(0, bytes.size() / 2);
    }
    std::ofstream(path("in/noise.png"), std::ios::binary) << "not an image at all";
    const CommandResult run =
        runMorvane({"in/cut-a.png", "in/a.png", "in/missing.png", "in/noise.png", "in/c.jpg",
                    "in/cut-c.jpg", "--out-dir", "out"},
                   folder);
    EXPECT_EQ(run.status, 1);
    for (const char* name : {"cut-a.png", "missing.png", "noise.png", "cut-c.jpg"}) {
        // The colon after the name ties the match to a message about that file. It also keeps
        // "in/a.png" from being needed here: only the failures are looked up.
        EXPECT_NE(run.errors.find(std::string("in/") + name + ": "), std::string::npos)
            << name << " in " << run.errors;
    }
    EXPECT_NE(run.errors.find("4 of 6 files failed"), std::string::npos) << run.errors;
    std::vector<std::string> written;
    for (const auto& entry : fs::directory_iterator(path("out"))) {
        written.push_back(entry.path().filename().string());
    }
    // directory_iterator gives no particular order.
    std::sort(written.begin(), written.end());
    // The whole list is compared, so a partial output or a temporary file left by one of the four
    // failures would show as well.
    EXPECT_EQ(written, (std::vector<std::string>{"a.png", "c.jpg"}));
}

TEST_F(MorvaneCommand, AnUnwritableFolderFailsTheFileAndLeavesAnOldOutputAsItWas) {
    ASSERT_TRUE(saveImage(noiseImage(30, 30, 3, 4), path("in.png")));
    // Root may write anywhere it has permission bits for; no one creates
    // files in /proc.
    const bool root = geteuid() == 0;
    // Made for root too, although root's run uses /proc, because the list of files at the end
    // expects it.
    fs::create_directory(path("locked"));
    if (!root) {
        // Readable and enterable but not writable, so no file can be created inside.
        chmod(path("locked").c_str(), 0555);
    }
    const std::string locked = root ? "/proc" : path("locked");
    CommandResult run = runMorvane({"in.png", "-o", locked + "/out.png"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("in.png: cannot create a file in " + locked), std::string::npos)
        << run.errors;
    chmod(path("locked").c_str(), 0755);

    // A failure after reading: the old output stays as it was.
    std::ofstream(path("old.png")) << "the old output";
    // The selection is 31 wide on an image 30 wide, one column too many. Only the image's size
    // shows that, so the failure comes after the input was opened, and it exits with 1, not with
    // the 2 of a malformed argument.
    run = runMorvane({"--rect", "0,0,31,30", "in.png", "-o", "old.png"}, folder);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("does not lie inside the 30 x 30 image"), std::string::npos)
        << run.errors;
    std::ifstream old(path("old.png"));
    std::string text;
    std::getline(old, text);
    EXPECT_EQ(text, "the old output");
    // No temporary file may remain beside the old output either.
    EXPECT_EQ(files(), (std::vector<std::string>{"in.png", "locked", "old.png"}));
}

// Each case must be refused with status 2 and a message that begins with the program's name and
// points to --help. The cases share one folder, which is checked once after them, so a file
// written by any of them is caught there.
TEST_F(MorvaneCommand, BadArgumentsExitWithTwoAndWriteNothing) {
    ASSERT_TRUE(saveImage(noiseImage(20, 20, 3, 4), path("in.png")));
    ASSERT_TRUE(saveImage(noiseImage(20, 20, 3, 5), path("two.png")));
    fs::create_directory(path("out"));
    // Folders where an output would go, found before the filter runs.
    fs::create_directory(path("folder.png"));
    // With --out-dir folders, the output for in.png would be folders/in.png, which is a folder
    // here.
    fs::create_directories(path("folders/in.png"));
    // Some cases depend on the folder. "./out/../in.png" is the input spelled differently, so
    // comparing names as text would miss it. --out-dir "." would put the output onto the input.
    // "in.png" and "out/../in.png" would both be written to out/in.png. The value 33 lies just
    // above 32, which the Ctrl-C test uses as a valid strength.
    const std::vector<std::vector<std::string>> cases = {
        {"--light", "33", "in.png", "-o", "x.png"},
        {"--light", "eight", "in.png", "-o", "x.png"},
        {"--dark", "-1", "in.png", "-o", "x.png"},
        {"--dark", "in.png", "-o", "x.png"},
        {"--method", "3", "in.png", "-o", "x.png"},
        {"--rect", "1,2,3", "in.png", "-o", "x.png"},
        {"--rect", "0,0,0,5", "in.png", "-o", "x.png"},
        {"--threads", "1025", "in.png", "-o", "x.png"},
        {"--threads", "\t4", "in.png", "-o", "x.png"},
        {"--light", " 4", "in.png", "-o", "x.png"},
        {"--quiet=yes", "in.png", "-o", "x.png"},
        {"--help=no", "in.png", "-o", "x.png"},
        {"in.png", "-o", "missing/x.png"},
        {"in.png", "-o", "folder.png"},
        {"in.png", "--out-dir", "folders"},
        {"--random-state", "0:362436069", "in.png", "-o", "x.png"},
        {"--random-state", "521288629", "in.png", "-o", "x.png"},
        {"--bogus", "in.png", "-o", "x.png"},
        {"-o", "x.png"},
        {"in.png"},
        {"in.png", "two.png", "-o", "x.png"},
        {"in.png", "-o", "x.png", "--out-dir", "out"},
        {"in.png", "-o", "x.bmp"},
        {"in.png", "-o", "in.png"},
        {"in.png", "-o", "./out/../in.png"},
        {"in.png", "--out-dir", "."},
        {"in.png", "--out-dir", "nowhere"},
        {"in.png", "out/../in.png", "--out-dir", "out"},
        {"in.png", "--light"},
    };
    for (const auto& args : cases) {
        std::string line;
        for (const std::string& arg : args) {
            line += arg + " ";
        }
        SCOPED_TRACE(line);
        const CommandResult run = runMorvane(args, folder);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.errors.rfind("morvane: ", 0), 0u) << run.errors;
        EXPECT_NE(run.errors.find("--help"), std::string::npos);
    }
    // x.png, the output most cases name, must be absent; the next two checks look inside the
    // folders that could have received a file.
    EXPECT_EQ(files(),
              (std::vector<std::string>{"folder.png", "folders", "in.png", "out", "two.png"}));
    EXPECT_TRUE(fs::is_empty(path("folder.png")));
    EXPECT_TRUE(fs::is_empty(path("out")));

    // 0 threads: every processor, as the library takes it.
    const CommandResult zero = runMorvane({"--threads", "0", "in.png", "-o", "x.png"}, folder);
    EXPECT_EQ(zero.status, 0) << zero.errors;
    EXPECT_TRUE(fs::exists(path("x.png")));

    // The help and the version where they can be written, and where they
    // cannot: a closed standard output, a full disk.
    for (const char* option : {"--help", "--version"}) {
        SCOPED_TRACE(option);
        EXPECT_EQ(runMorvane({option}, folder).status, 0);
        // A null path closes standard output. The message is compared whole, so nothing else may
        // be written to standard error.
        const CommandResult closed = runMorvaneWithOutput({option}, folder, nullptr);
        EXPECT_EQ(closed.status, 1);
        EXPECT_EQ(closed.errors, "morvane: standard output is closed\n");
        // On Linux, /dev/full opens normally and fails each write as a full disk would, so the
        // error appears only once text is written or flushed.
        const CommandResult full = runMorvaneWithOutput({option}, folder, "/dev/full");
        EXPECT_EQ(full.status, 1);
        EXPECT_NE(full.errors.find("cannot write to standard output: "), std::string::npos)
            << full.errors;
    }
    // The help's exit statuses (in GNU's form, a section of the man page)
    // say so.
    ASSERT_TRUE(writeBytes(path("help.txt"), ""));
    ASSERT_EQ(runMorvaneWithOutput({"--help"}, folder, path("help.txt").c_str()).status, 0);
    const std::string help = fileBytes(path("help.txt"));
    const size_t statuses = help.find("\nExit status:\n");
    ASSERT_NE(statuses, std::string::npos) << help;
    // The search starts at the section's heading, so a similar line earlier in the help is not
    // taken for the entry of status 1.
    const std::string one = help.substr(help.find("\n  1 ", statuses));
    EXPECT_NE(
        one.substr(0, one.find("\n  2 ")).find("help\n       or version could not be written"),
        std::string::npos)
        << help;
}

TEST_F(MorvaneCommand, SixteenBitInputIsRefusedWithAClearMessage) {
    ASSERT_TRUE(saveSixteenBitImage(20, 10, path("deep.png")));
    const CommandResult run = runMorvane({"deep.png", "-o", "out.png"}, folder);
    // Status 1, as for any file that cannot be read: the arguments themselves are right.
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.errors.find("deep.png: cannot read: the image has 16 bits per sample"),
              std::string::npos)
        << run.errors;
    EXPECT_FALSE(fs::exists(path("out.png")));
}

// The signal must end the run soon, with a message and with an empty output folder, both for a
// single output and for a batch, where the second file must not be started or left behind.
TEST_F(MorvaneCommand, CtrlCDuringALongFileLeavesNoOutputAndNoTemporary) {
    // Long enough to be at work when the signal comes: the heaviest
    // settings on one thread.
    ASSERT_TRUE(saveImage(noiseImage(4000, 3000, 3, 3), path("big.png")));
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "one file");
        // Made anew in each round and removed at its end, so the second round does not see the
        // first one's files.
        fs::create_directory(path("out"));
        std::vector<std::string> args = {"--light",  "32", "--dark",    "32",
                                         "--method", "2",  "--threads", "1"};
        if (batch) {
            fs::copy_file(path("big.png"), path("big2.png"), fs::copy_options::overwrite_existing);
            args.insert(args.end(), {"big.png", "big2.png", "--out-dir", "out"});
        } else {
            args.insert(args.end(), {"big.png", "-o", "out/big.png"});
        }
        // Off a terminal, standard error goes to a file, so nobody has to read it while the
        // command works; finishMorvane collects it.
        RunningCommand running = startMorvane(args, folder, false);
        // The command must have started and still be filtering when the signal is sent. A run that
        // finished earlier would not give status 130.
        std::this_thread::sleep_for(std::chrono::milliseconds(700));
        // Taken before the signal, so that the time measured covers all of the command's cleaning
        // up.
        const auto signalled = std::chrono::steady_clock::now();
        kill(running.pid, SIGINT);
        const CommandResult run = finishMorvane(running);
        const auto ended = std::chrono::steady_clock::now();
        // 128 + 2, SIGINT's number. A process killed outright by the signal would be reported as
        // 130 too; the message checked next shows that the command noticed the interruption
        // itself.
        EXPECT_EQ(run.status, 130) << run.errors;
        EXPECT_NE(run.errors.find("interrupted"), std::string::npos) << run.errors;
        // Names with a leading dot count here, so a hidden temporary file fails this as well.
        EXPECT_TRUE(fs::is_empty(path("out")));
        // Within a moment: a generous bound, against a hang only.
        EXPECT_LT(ended - signalled, std::chrono::seconds(5));
        fs::remove_all(path("out"));
    }
}

// Both runs have a terminal, so --quiet is the only thing that can keep the second one silent. The
// silence of a run without a terminal is checked in the format test, where standard error is a
// pipe.
TEST_F(MorvaneCommand, TheProgressBarShowsOnATerminalOnly) {
    ASSERT_TRUE(saveImage(noiseImage(300, 200, 3, 3), path("in.png")));
    RunningCommand shown = startMorvane({"in.png", "-o", "a.png"}, folder, true);
    const CommandResult withBar = finishMorvane(shown);
    EXPECT_EQ(withBar.status, 0);
    EXPECT_NE(withBar.errors.find("morvane ["), std::string::npos) << withBar.errors;
    // The bar must reach its end, even on a small image that is done quickly.
    EXPECT_NE(withBar.errors.find("100%"), std::string::npos) << withBar.errors;
    RunningCommand quiet = startMorvane({"--quiet", "in.png", "-o", "b.png"}, folder, true);
    const CommandResult withoutBar = finishMorvane(quiet);
    EXPECT_EQ(withoutBar.status, 0);
    // Empty, not merely without a bar: even control sequences sent to the terminal would show
    // here.
    EXPECT_EQ(withoutBar.errors, "");
}

}  // namespace
