#ifndef STACKMENU_H_
#define STACKMENU_H_

#include <istream>
#include <ostream>

/// The stack menu: asks whether the user fills the stack himself, loads the sample list
/// otherwise, then carries out one menu choice after another until "7" or the end of `in`.
/// Returns `out`, for the caller to check that everything written reached it.
std::ostream& runStackMenu(std::istream& in, std::ostream& out);

#endif // STACKMENU_H_
