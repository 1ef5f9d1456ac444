/*
 * Declares the factorial function, with a guard against being included twice.
 */
#ifndef FAKULTAET_H
#define FAKULTAET_H

int fakultaet(int n);

#endif
