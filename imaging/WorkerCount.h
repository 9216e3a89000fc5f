// How many workers a full run may use. The caller passes a fixed count, or 0
// for as many as the processors the process may run on (fewer for small
// runs). Never more than kMaxWorkers.
#pragma once

// Beyond this many workers the passes gain nothing: they are bound by
// memory long before.
constexpr unsigned kMaxWorkers = 32;
