// The first failure inside a filter stage, from any of the libvips threads
// that compute its pieces, kept for the file's message.
#pragma once

#include <mutex>
#include <string>

class StageFailure {
  public:
    enum class Kind {
        none,
        decoding,   // the input's decoder failed, or warned of damage, under a piece
        filtering,  // the library refused a piece, or no memory for its scratch
    };
    // Keeps the first failure (the first with a text, of its kind); text
    // may be empty.
    void record(Kind kind, const std::string& text);
    Kind kind() const;
    std::string text() const;

  private:
    mutable std::mutex lock_;
    Kind kind_ = Kind::none;
    std::string text_;
};
