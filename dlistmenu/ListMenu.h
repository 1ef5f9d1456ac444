#ifndef LISTMENU_H_
#define LISTMENU_H_

#include <istream>
#include <ostream>

/// The list menu: asks whether the user fills the list himself, loads the sample list
/// otherwise, then carries out one menu choice after another until "7" or the end of `in`.
/// Returns `out`, for the caller to check that everything written reached it.
std::ostream& runListMenu(std::istream& in, std::ostream& out);

#endif // LISTMENU_H_
