// A temporary folder set up for a run of the real tool: a copy of the program
// file (in the folder or in a folder below it), the folder of its ports and a
// private runtime folder, and the environment that points it at them. For
// the suites that know the program file (KVX5_BINARY).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "tempdir.h"

class ProgramDir {
public:
    // programFolder: where below the folder the program file lies ("" for the folder itself).
    explicit ProgramDir(const std::string& programFolder = "") {
        std::filesystem::create_directory(dir / "ports");
        std::filesystem::create_directory(dir / "run");
        std::filesystem::permissions(dir / "run", std::filesystem::perms::owner_all);
        folder = programFolder.empty() ? dir.path() : dir / programFolder;
        std::filesystem::create_directories(folder);
        exe = folder + "/KVX5";
        std::filesystem::copy_file(KVX5_BINARY, exe);
    }
    std::string Ports() const { return dir / "ports"; }
    std::vector<std::string> Env() const { return {"KVX5_PORT_DIR=" + Ports(), "XDG_RUNTIME_DIR=" + (dir / "run")}; }

    TempDir dir;
    std::string folder;  // the program file's folder
    std::string exe;
};
