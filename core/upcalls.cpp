// upcalls.cpp - the table the program's entry fills.
#include "upcalls.h"

UpcallTable Up;
