#ifndef STUDENT_H_
#define STUDENT_H_

#include <string>

/// A student with address: a plain value, copied member by member into and out of the
/// containers. `matNr` starts at 0 so that a record never carries an undefined number.
struct Student {
    std::string name;
    int matNr = 0;
    std::string gebDatum;
    std::string adresse;
};

#endif // STUDENT_H_
