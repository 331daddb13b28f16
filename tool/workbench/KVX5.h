// The tool's start-up: single instance, title, windows in their order.
#pragma once

// The tool's names, apart from the install menu's, so that both programs
// can be linked into one binary.
namespace kvx5 {

// Runs the tool; returns the exit code.
int RunTool();
// Creates the four windows in their order (start-up and tests).
void CreateToolWindows();

}  // namespace kvx5
