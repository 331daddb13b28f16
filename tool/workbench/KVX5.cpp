/*
 * Runs the tool and hands its result back as exit code.
 */
#include "KVX5.h"

int main() { return kvx5::RunTool(); }
