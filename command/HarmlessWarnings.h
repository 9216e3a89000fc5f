// The decoders' warnings that undamaged files of real kinds give, and that
// say nothing of their pixels: a private TIFF tag, a PNG chunk of metadata
// that its writer got wrong. Every other warning of a file's decoder is
// damage (VipsMessages.h): the list is short and explicit, so that a warning
// no one has looked at fails its file, the safe side.
#pragma once

#include <string>

// Whether line (a warning of libvips' loaders, as VipsMessages.h takes it)
// is one of the known harmless warnings.
bool harmlessWarning(const std::string& line);
