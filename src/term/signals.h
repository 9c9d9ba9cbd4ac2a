// Signals and the self-pipe, while the terminal is taken.
//
// SIGINT, SIGTERM and SIGHUP end the program through its main loop: their
// handler only notes the signal and writes a byte to the self-pipe, which
// wakes the poll() the program waits in, and the program gives the terminal
// back and exits with 128 + N. SIGWINCH, SIGTSTP and SIGCONT are noted the
// same way. Every other signal whose default action ends the process cannot
// wait for that (a crash, or a signal nobody asked for): its handler writes
// the armed restore bytes and the saved tty modes itself, with nothing but
// async-signal-safe calls, then lets the signal take its default course, so
// that the parent sees the signal.
#pragma once
#include <termios.h>

#include <string_view>

namespace vol::term::signals {

// What the notifying handlers noted; the Take functions clear what they read.
int ExitSignal();  // SIGINT, SIGTERM or SIGHUP, the first that came; 0 for none
bool TakeResize();
bool TakeStop();
bool TakeContinue();

// The self-pipe the handlers write to. Open returns false (errno set) when
// no pipe can be made; Open also clears everything noted before.
bool OpenPipe();
void ClosePipe();
int PipeFd();  // its read end, for poll(); -1 when closed
void DrainPipe();

// The handlers: installed before curses starts, so that curses leaves these
// signals alone, and removed (the old actions back) when the terminal is
// given back. A signal that the parent ignores and that cannot end the
// process unasked stays ignored.
void Install();
void Remove();

// The tty modes to give back, read from stdin before the terminal is taken;
// false (errno set) when they cannot be read.
bool SaveShellModes();
const termios& ShellModes();
// Arms the restore that an ending signal writes to stdout before the tty
// modes go back (at most 512 bytes: more are cut); Disarm stops it, Rearm
// arms it again with the same bytes.
void ArmRestore(std::string_view bytes);
void Disarm();
void Rearm();

}  // namespace vol::term::signals
