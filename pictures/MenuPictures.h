#ifndef MENUPICTURES_H_
#define MENUPICTURES_H_

#include "ChainPictures.h"
#include "PictureStream.h"
#include "common/OutputCheck.h"

#include <iostream>

/// The main of a menu's picture program: runs `runMenu` (the menu's own run, as its main.cpp
/// calls it) on std::cin and std::cout with an observer that draws the `Container` after
/// every step, labelled in German by `carriedOut(words, abfrage, before, now)` and told which
/// member function the step called, and ends as the program's own main does. The pictures go
/// to descriptor 3 as argv asks (PictureStream::fromArguments); without argv[1] the run is the
/// plain program's.
template <typename Container, typename RunMenu, typename CarriedOut>
int menuPicturesMain(int argc, char** argv, const char* program, bool doubly, RunMenu runMenu,
                     CarriedOut carriedOut) {
    PictureStream stream = PictureStream::fromArguments(argc, argv);
    ChainPictures pictures(stream, program, kGerman);
    const auto observe = observeChain<Container>(pictures, doubly, carriedOut);
    return finishOutput(runMenu(std::cin, std::cout, observe), std::cerr, program);
}

#endif // MENUPICTURES_H_
