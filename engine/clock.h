#pragma once
// The engine's monotonic clock in seconds. Its origin lies well before the
// program starts, so a reading of 0 counts as long past. Tests freeze it and
// move it by hand; the hook threads read it too, so the switch is atomic.
namespace velmora::inline_assist {

double monotonic();

// Freezes the clock at `seconds` (tests only).
void set_manual_clock(double seconds);
// Moves a frozen clock forward.
void advance_manual_clock(double seconds);
// Back to the system's monotonic clock.
void use_system_clock();

}  // namespace velmora::inline_assist
