// The start of a file's decoder (its header read, its first pixels asked
// for), where some of libvips' loaders decode on libvips' own threads (WebP's
// decodes the whole image there). Those threads work for no file, and when
// they fail a piece they say only "error in tile" and leave it black (the
// load may still report success): such a piece is the starting file's. When
// several files' decoders start at once it may be any of theirs; a file
// whose start saw one so starts again, alone.
#pragma once

#include "command/VipsMessages.h"

class DecoderStart {
  public:
    // exclusive: no other file's decoder starts while this one lives.
    DecoderStart(FileMessages& file, bool exclusive);
    // Ends the start, if end did not.
    ~DecoderStart();
    DecoderStart(const DecoderStart&) = delete;
    DecoderStart& operator=(const DecoderStart&) = delete;

    // Ends the start. A piece that libvips' threads lost while no other
    // decoder was starting marks the file damaged. False when one was lost
    // while another was: that piece may be either file's, and the file
    // should start again, exclusive.
    bool end();

    struct Record {
        FileMessages* file;
        bool lostPiece = false;  // libvips' threads lost a piece while this file alone started
        bool doubtful = false;   // ... while other files' decoders started too
    };

  private:
    Record record_;
    bool exclusive_;
    bool ended_ = false;
    bool certain_ = true;
};

// libvips' threads, working for no file, lost a piece: it is one of the
// starting decoders'.
void pieceLostOnLibvipsThread();
