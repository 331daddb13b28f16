// The tool's windows on the offscreen platform against the simulated board,
// linked as COM1 in a port folder of the benchmark's own.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "K_Com.h"
#include "K_Main.h"
#include "KVX5.h"
#include "board_sim.h"
#include "tempdir.h"

// The tool's names.
using namespace kvx5;

class BenchTool {
public:
    BenchTool() : sim(PortFolder(dir), "COM1") {}

    // Creates and shows the tool's windows, which open COM1; false, said on
    // stderr, when the port did not open.
    bool Start() {
        Application->Initialize();
        Application->ExeName = dir / "KVX5";
        Application->Title = AppTitle;
        CreateToolWindows();
        frmMain->Show();
        if (ComPara.PortOpen) return true;
        std::fprintf(stderr, "port did not open\n");
        return false;
    }

    TempDir dir;
    BoardSim sim;

private:
    static std::string PortFolder(const TempDir& dir) {
        setenv("QT_QPA_PLATFORM", "offscreen", 0);
        const std::string ports = dir / "ports";
        std::filesystem::create_directory(ports);
        setenv("KVX5_PORT_DIR", ports.c_str(), 1);
        return ports;
    }
};
