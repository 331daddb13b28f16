// The tool's start-up: single instance, title, windows in their order.
#pragma once

// Runs the tool; returns the exit code.
int RunTool();
// Creates the four windows in their order (start-up and tests).
void CreateToolWindows();
