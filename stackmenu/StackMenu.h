#ifndef STACKMENU_H_
#define STACKMENU_H_

#include <functional>
#include <istream>
#include <ostream>

class Stack;

/// Watches a menu run: called with the stack and the answer after the fill question, then
/// with the stack and the choice after each choice carried out ("7" included), never after
/// an entry cut off by the end of input; and with the member function of Stack that the step
/// called ("Stack::push"), or nullptr when it called none.
using StackObserver = std::function<void(const Stack&, char, const char*)>;

/// The stack menu: asks whether the user fills the stack himself, loads the sample list
/// otherwise, then carries out one menu choice after another until "7" or the end of `in`.
/// `observe`, when given, sees every state the stack is shown in; it changes nothing.
/// Returns `out`, for the caller to check that everything written reached it.
std::ostream& runStackMenu(std::istream& in, std::ostream& out, const StackObserver& observe = {});

#endif // STACKMENU_H_
