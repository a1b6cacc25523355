// The invariant checks of round play, for test and debug builds.
//
// Before every frame of play, that is right after the round's set-up and
// after every frame that did not end the round, the checks look at the game
// state and at the surface: the enemy's ring, the player's cell and its
// lattice, the frame and the margins round the field (in a frame that went on
// the margins may show claimed ground: a fill that leaked there, which the
// next set-up clears), and score, lives and level. The first check that fails ends the run: a message on the standard
// error stream names the check, the round, the frame, the game time (the
// machine's clock) and whatever a runner has said about the run, and the
// program ends with status 70.
//
// The build option KADRIX_CHECKS (on in Debug and sanitizer builds) makes the
// frame loop call check_frame; without it the call is not compiled in. The
// functions themselves are always there, for the tests.
//
//   checks_set_context("bot seed 7");   // a runner says what it runs
//   check_frame(true);                  // the frame loop, after setup_round
#pragma once
#include <cstdint>

#ifdef KADRIX_CHECKS
constexpr bool CHECKS_BUILT = true;
#else
constexpr bool CHECKS_BUILT = false;
#endif

// The exit status of a failed check.
constexpr int CHECK_FAILED_STATUS = 70;

// Checks the state before a frame of play: round_begins is true right after
// the round's set-up, false after a frame that went on. Ends the program when
// a check fails.
void check_frame(bool round_begins);

// The checks forget the rounds they saw: called when the game state starts
// afresh, at every start of the program.
void checks_reset();

// Text added to every failure message, such as the bot's seed; nullptr or ""
// for none. The text is copied.
void checks_set_context(const char* what);
