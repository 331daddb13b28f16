/*
 * Hands over to RunInstallMenu, whose result becomes the exit code.
 */
#include "M_Main.h"

int main() { return installmenu::RunInstallMenu(); }
