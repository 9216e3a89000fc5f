/*
 * Keeps a list of the decoder starts under way, through which a loss reported by a thread without
 * a file reaches their records. A start passes the gate, then lists its record; ending it unlists
 * the record, reads its marks and frees the gate, on the thread that took it.
 */
#include "command/DecoderStart.h"

#include <algorithm>
#include <mutex>
#include <shared_mutex>
#include <vector>

namespace {

std::shared_mutex gate;  // shared by the starts at once, held whole by an exclusive one
std::mutex lock;         // guards starts and their records
std::vector<DecoderStart::Record*> starts;

}  // namespace

DecoderStart::DecoderStart(FileMessages& file, bool exclusive)
    : record_{&file}, exclusive_(exclusive) {
    if (exclusive_) {
        gate.lock();
    } else {
        gate.lock_shared();
    }
    try {
        const std::lock_guard<std::mutex> guard(lock);
        starts.push_back(&record_);
    } catch (...) {
        // No destructor runs after a constructor throws, so the gate is freed here.
        exclusive_ ? gate.unlock() : gate.unlock_shared();
        throw;
    }
}

DecoderStart::~DecoderStart() {
    end();
}

bool DecoderStart::end() {
    if (ended_) {
        return certain_;
    }
    ended_ = true;
    {
        const std::lock_guard<std::mutex> guard(lock);
        starts.erase(std::remove(starts.begin(), starts.end(), &record_), starts.end());
        certain_ = !record_.doubtful;
        if (record_.lostPiece) {
            record_.file->decoderLostPiece();
        }
    }
    // Freed only once the record is unlisted, so an exclusive start finds the list empty.
    exclusive_ ? gate.unlock() : gate.unlock_shared();
    return certain_;
}

void pieceLostOnLibvipsThread() {
    const std::lock_guard<std::mutex> guard(lock);
    // With two starts listed, both become doubtful and neither gets lostPiece.
    for (DecoderStart::Record* start : starts) {
        (starts.size() == 1 ? start->lostPiece : start->doubtful) = true;
    }
}
