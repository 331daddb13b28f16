// Built into every program of a sanitizer build, so that a run started by
// hand, by a test or by CTest fails on the first fault. Options given in the
// environment still take precedence.

extern "C" const char* __asan_default_options() { return "halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=1"; }

extern "C" const char* __ubsan_default_options() { return "halt_on_error=1:print_stacktrace=1"; }

// Memory the system libraries keep for the whole life of a process and never
// give back: each is allocated once, by the library itself, not by our code.
extern "C" const char* __lsan_default_suppressions() {
    return
        // fontconfig's configuration and font patterns, cached by Qt's font database
        "leak:libfontconfig.so\n"
        // the session-bus connection Qt's desktop integration opens on X
        "leak:libdbus-1.so\n";
}
