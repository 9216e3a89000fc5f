// PNG files to and from the host simulator's planar documents.
#pragma once

#include <string>

#include "tools/hostsim/HostSimulator.h"

// Reads an 8-bit RGB (or RGBA, alpha dropped) PNG into planes 0..2; extra
// planes up to planeCount are filled with 255.
bool readPng(const std::string& path, int planeCount, hostsim::Document& document,
             std::string& error);
// Writes planes 0..2 as an RGB PNG.
bool writePng(const std::string& path, const hostsim::Document& document, std::string& error);
