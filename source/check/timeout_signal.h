// The plugin's time limit (-t): SIGALRM after the given seconds sets a flag
// that a blocked open or read sees, so that the plugin still answers, with
// UNKNOWN, instead of being killed by its scheduler without a word.
#pragma once

#include <csignal>

// Starts the clock (0: no limit).
void start_timeout(unsigned seconds);

// Non-zero once the time is up.
const volatile std::sig_atomic_t* timed_out();
