// Reading a pty's line settings for the board simulator. Apart from
// board_sim.cpp because <asm/termbits.h> clashes with <termios.h>.
#pragma once

#include "board_sim.h"

namespace ptyline {

// Starts/stops noting the setting requests made on the device number rdev.
void Watch(unsigned long long rdev);
void Unwatch(unsigned long long rdev);

// The kernel's settings of the line behind masterFd, with data bits and
// parity from the last request noted for rdev.
bool Read(int masterFd, unsigned long long rdev, BoardSim::LineSettings& line);

}  // namespace ptyline
