/*
 * Turns the parsed options into jobs and refuses, before the filter runs, those that would
 * overwrite an input or clash with each other. The -o branch makes a single job and splits the
 * save options off its name; the --out-dir branch joins each input's file name to the folder. Both
 * then go through one loop that holds every output against folders, inputs and earlier outputs,
 * comparing resolved paths so that two spellings of one place still collide.
 */
#include "command/Jobs.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

std::string lowerExtension(const std::string& path) {
    std::string extension = fs::path(path).extension().string();
    // The lambda takes unsigned char because tolower is undefined for the negative values a plain
    // char may hold.
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return extension;
}

// The path as the system resolves it, also where its last parts do not exist.
fs::path resolved(const std::string& path) {
    std::error_code error;
    fs::path result = fs::weakly_canonical(fs::absolute(path, error), error);
    // When the system cannot resolve the path, it is only tidied as text: "a/../b" becomes "b".
    return error ? fs::path(path).lexically_normal() : result;
}

bool sameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    // Two existing files are compared by identity, so links to one file count as the same;
    // otherwise only the resolved paths can tell.
    if (fs::exists(a, error) && fs::exists(b, error)) {
        return fs::equivalent(a, b, error) && !error;
    }
    return resolved(a) == resolved(b);
}

}  // namespace

bool outputFormatKnown(const std::string& path) {
    static const char* const known[] = {".png", ".jpg", ".jpeg", ".tif", ".tiff", ".webp"};
    const std::string extension = lowerExtension(path);
    return std::any_of(std::begin(known), std::end(known),
                       [&](const char* k) { return extension == k; });
}

// options must hold an input, since front() is taken unchecked; parseOptions refuses an empty
// list. After a refusal jobs may hold some entries: it is complete only when true is returned.
bool planJobs(const Options& options, std::vector<Job>& jobs, std::string& error) {
    jobs.clear();
    if (!options.output.empty()) {
        Job job{options.inputs.front(), options.output, ""};
        // out.jpg[Q=95]: the save options go to libvips.
        const size_t bracket = job.output.rfind('[');
        if (bracket != std::string::npos && bracket > 0 && job.output.back() == ']') {
            // For "out.jpg[Q=95]" the bracket is at 7: "[Q=95]" is copied first, then the name is
            // cut to "out.jpg", whose extension can be checked.
            job.saveOptions = job.output.substr(bracket);
            job.output.resize(bracket);
        }
        if (!outputFormatKnown(job.output)) {
            error = job.output +
                    ": unknown output format (the extension must be .png, .jpg, .jpeg, .tif, "
                    ".tiff or .webp)";
            return false;
        }
        // The output's folder must exist, as --out-dir must: found here,
        // not after the filter has run.
        const fs::path parent = fs::path(job.output).parent_path();
        std::error_code failure;
        if (!parent.empty() && !fs::is_directory(parent, failure)) {
            error = job.output + ": " + parent.string() +
                    " is not a folder (the output's folder must exist)";
            return false;
        }
        jobs.push_back(job);
    } else {
        std::error_code failure;
        if (!fs::is_directory(options.outputDir, failure)) {
            error = options.outputDir + ": not a folder (--out-dir needs an existing folder)";
            return false;
        }
        for (const std::string& input : options.inputs) {
            const std::string name = fs::path(input).filename().string();
            // A path such as "photos/" has an empty file name, which would make the output the
            // folder itself.
            if (name.empty() || name == "." || name == "..") {
                error = input + ": not a file name";
                return false;
            }
            jobs.push_back(Job{input, (fs::path(options.outputDir) / name).string(), ""});
        }
    }
    for (size_t i = 0; i < jobs.size(); ++i) {
        // A folder in the output's place would be found only at the rename,
        // after the filter has run.
        std::error_code failure;
        if (fs::is_directory(jobs[i].output, failure)) {
            error = jobs[i].output + ": is a folder (the output must be a file)";
            return false;
        }
        // Each output is held against all inputs, not just its own: replacing another job's input
        // could destroy it before it is read.
        for (const std::string& input : options.inputs) {
            if (sameFile(jobs[i].output, input)) {
                error = jobs[i].output + ": the output would replace the input " + input;
                return false;
            }
        }
        // Looking only at earlier jobs compares each pair once. With --out-dir out, a/x.png and
        // b/x.png meet here at out/x.png.
        for (size_t j = 0; j < i; ++j) {
            if (resolved(jobs[i].output) == resolved(jobs[j].output)) {
                error = jobs[j].input + " and " + jobs[i].input + " would both be written to " +
                        jobs[i].output;
                return false;
            }
        }
    }
    return true;
}
