// The signals that ask a run to stop: SIGINT, SIGTERM and SIGHUP (a dropped
// terminal or SSH session). The run finishes the write under way, writes
// nothing more and then ends by the same signal, so that its caller sees
// what stopped it and every line written is whole.
#pragma once

#include <csignal>

// Catches the stop signals (each once: a second one ends the program at
// once) unless they are ignored, as in a background job or under nohup, and
// ignores SIGXFSZ, so that a file-size limit shows as a failed write.
void catch_stop_signals();

// Nonzero once a stop signal came: the signal's number.
const volatile std::sig_atomic_t* stop_signal();

// Ends the program by signal `number`, at its default action.
[[noreturn]] void end_by_signal(int number);
