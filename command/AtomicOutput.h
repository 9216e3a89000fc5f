// Writing an output so that it appears complete or not at all: the data goes
// to a temporary file beside the output (the same folder, so that the rename
// replaces the output in one step), which is renamed over the output once it
// is complete and synced, and removed otherwise. Every temporary file that
// exists is registered, so that an interrupt or a fatal signal can remove
// them all.
#pragma once

#include <string>

// Remembers the process's file creation mask; call before any thread starts.
void rememberFileMask();

class AtomicOutput {
  public:
    AtomicOutput() = default;
    // Removes the temporary file unless commit succeeded.
    ~AtomicOutput();
    AtomicOutput(const AtomicOutput&) = delete;
    AtomicOutput& operator=(const AtomicOutput&) = delete;

    // Creates the temporary file, hidden, with the output's extension (which
    // tells libvips the format), mode of the output it replaces or of a new
    // file. False with error when the folder refuses it.
    bool open(const std::string& output, std::string& error);
    const std::string& temporaryPath() const { return temporary_; }
    // Starts writing to disk what has been written to the temporary file so
    // far, without waiting for it, so that the sync at the end has little
    // left to wait for (on a 2.7 GB file it took 1.5 s).
    void startWriteBack() const;
    // Syncs the temporary file and renames it over the output.
    bool commit(std::string& error);

  private:
    std::string output_;
    std::string temporary_;
    char* registered_ = nullptr;  // the temporary's name in the registry
    int fd_ = -1;                 // the temporary file, open while it is written
    bool committed_ = false;
};

// For an interrupt: removes every temporary file and holds the registry, so
// that no temporary is made nor renamed afterwards. Never returns the
// registry.
void removeTemporariesForExit();

// For a fatal signal, in its handler: removes every temporary file, taking
// no lock (the thread that failed may hold one) and no memory. A temporary
// that another thread makes or renames at that moment may escape.
void removeTemporariesOnFatalSignal();
