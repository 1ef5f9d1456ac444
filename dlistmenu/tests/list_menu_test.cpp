/*
 * Plays whole menu sessions from text and checks what the observer is shown. Each `Session` pairs
 * an input with the expected `Ends` records; the observer turns each call into one record, and the
 * two sequences are compared. A second test plays the same inputs with and without an observer and
 * expects the same output.
 */
#include "dlistmenu/List.h"
#include "dlistmenu/ListMenu.h"

#include <gtest/gtest.h>
#include <sstream>
#include <string>
#include <vector>

namespace {

/// One call of the observer: the answer or choice it came after, the numbers at the head and
/// at the tail then (0 for an empty list), and the member function the step called ("" for
/// none).
struct Ends {
    char abfrage {0};
    int head {0};
    int tail {0};
    std::string call;
    // Needed for comparing whole vectors of records; the output operator below makes a mismatch
    // readable.
    bool operator==(const Ends& other) const {
        return abfrage == other.abfrage && head == other.head && tail == other.tail &&
               call == other.call;
    }
};

std::ostream& operator<<(std::ostream& out, const Ends& ends) {
    return out << "'" << ends.abfrage << "' " << ends.head << ".." << ends.tail << " " << ends.call;
}

// In the first session the second choice 5 asks for number 1, which is not there: the ends stay,
// yet the call is still reported. The second session stops without a "7", so its last record
// belongs to the last "2".
struct Session {
    const char* what;
    std::string input;
    std::vector<Ends> seen;
};

// The answers to one entry, in the order they are read; the number comes last, so the session cut
// off after two lines adds no record.
const std::string udo = "Udo Falk\n02.02.2002\nPlatz 2\n999\n";

// The sample fill leaves Ewald Kuhlmann (34567) at the head, Hanno Zimmermann (12345) at the
// tail.
const std::vector<Session> sessions {
    {"enqueuetail, dequeue, remove, listings",
     "n\n6\n" + udo + "2\n5\n34567\n5\n1\n3\n4\n7\n",
     {{'n', 34567, 12345, "List::enqueuehead"},
      {'6', 34567, 999, "List::enqueuetail"},
      {'2', 34567, 12345, "List::dequeue"},
      {'5', 23456, 12345, "List::remove"},
      {'5', 23456, 12345, "List::remove"},
      {'3', 23456, 12345, "List::ausgabevorwaerts"},
      {'4', 23456, 12345, "List::ausgaberueckwaerts"},
      {'7', 23456, 12345, ""}}},
    {"own fill, enqueuehead, wrong choice, dequeue on the empty list",
     "j\n1\n" + udo + "x\n2\n2\n",
     {{'j', 0, 0, ""},
      {'1', 999, 999, "List::enqueuehead"},
      {'x', 999, 999, ""},
      {'2', 0, 0, "List::dequeue"},
      {'2', 0, 0, "List::dequeue"}}},
    {"the number of choice 5 cut off", "n\n5\n", {{'n', 34567, 12345, "List::enqueuehead"}}},
    {"an entry cut off",
     "n\n6\nUdo Falk\n02.02.2002\n",
     {{'n', 34567, 12345, "List::enqueuehead"}}},
};

std::string run(const std::string& input, const ListObserver& observe) {
    std::istringstream in(input);
    std::ostringstream out;
    runListMenu(in, out, observe);
    return out.str();
}

int matNrAt(const List::ListElem* elem) {
    return elem == nullptr ? 0 : elem->data.matNr;
}

TEST(ListMenuObserver, SeesTheListAfterTheFillAndAfterEachChoiceCarriedOut) {
    for (const Session& session : sessions) {
        std::vector<Ends> seen;
        // The list lives inside `runListMenu`, so the numbers are copied during the call and no
        // pointer into the list is kept. A null `call` becomes "", since a string must not be
        // built from a null pointer.
        run(session.input, [&](const List& list, char abfrage, const char* call) {
            seen.push_back(
                {abfrage, matNrAt(list.head), matNrAt(list.tail), call != nullptr ? call : ""});
        });
        EXPECT_EQ(seen, session.seen) << session.what;
    }
}

TEST(ListMenuObserver, ChangesNothingTheUserSees) {
    for (const Session& session : sessions) {
        // A callback that does nothing is compared with an empty observer, which is never called.
        EXPECT_EQ(run(session.input, [](const List&, char, const char*) {}), run(session.input, {}))
            << session.what;
    }
}

} // namespace
