// The fixed legal notice shown read-only in the parameters dialog: a
// definition of the software, its terms of use, and the warranty disclaimer
// and limitation of liability in capitals. Paragraphs are separated by CR LF
// pairs, as a multi-line edit control needs them.
#pragma once

#include <cstddef>

extern const char legalNotice[];
extern const size_t legalNoticeLength;  // characters, without the terminator
