#ifndef SORTDOT_H_
#define SORTDOT_H_

#include "SortSteps.h"

#include <string>

/// Record `id` of `run` as its own line writes it, without the line end.
std::string recordLine(const SortRun& run, int id);

struct Captions;

/// The title of step `k` of `run`: its number, the range sort orders and the pivot.
std::string stepTitle(const SortRun& run, std::size_t k, const Captions& words);

/// The slots right after the pushes: slot 0 at the bottom, the top marked. Every text of this
/// and the other drawings is in the language of `words`.
std::string filledDot(const SortRun& run, const std::string& name, const Captions& words);

/// Step `k` of `run`: the slots before and after it side by side, the range shaded, the
/// pivot marked in both, an arrow for every record that changed its slot, and the exchanges
/// in words.
std::string stepDot(const SortRun& run, std::size_t k, const std::string& name,
                    const Captions& words);

/// The slots after the sort, with the order in which the pops take them.
std::string sortedDot(const SortRun& run, const std::string& name, const Captions& words);

#endif // SORTDOT_H_
