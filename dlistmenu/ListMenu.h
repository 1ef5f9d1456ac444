#ifndef LISTMENU_H_
#define LISTMENU_H_

#include <functional>
#include <istream>
#include <ostream>

class List;

/// Watches a menu run: called with the list and the answer after the fill question, then
/// with the list and the choice after each choice carried out ("7" included), never after
/// an entry cut off by the end of input; and with the member function of List that the step
/// called ("List::enqueuehead"), or nullptr when it called none.
using ListObserver = std::function<void(const List&, char, const char*)>;

/// The list menu: asks whether the user fills the list himself, loads the sample list
/// otherwise, then carries out one menu choice after another until "7" or the end of `in`.
/// `observe`, when given, sees every state the list is shown in; it changes nothing.
/// Returns `out`, for the caller to check that everything written reached it.
std::ostream& runListMenu(std::istream& in, std::ostream& out, const ListObserver& observe = {});

#endif // LISTMENU_H_
