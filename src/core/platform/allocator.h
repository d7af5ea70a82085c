#pragma once

// Puts the first part of the heap on transparent huge pages. The C library
// maps memory in 4 KiB pages, and a build that parses, edits and writes a
// large part touches tens of thousands of fresh pages: their faults cost as
// much as the work itself (a 50,000-tag build spends half its time in them).
// The programs call this first in main; it reserves address space only, so
// memory in use does not grow. QF_NO_HUGE_PAGES in the environment turns it
// off (memory profilers count the reserve as used).
void UseHugePagesForTheHeap();
