/*
 * Hands the process to RunTool and returns its exit code.
 */
#include "KVX5.h"

int main() { return RunTool(); }
