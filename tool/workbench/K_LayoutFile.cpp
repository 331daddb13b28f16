// The layout file beside the table file.
#include "K_Layout.h"

void TfrmLayout::SaveLayout(const std::string& path) {}
void TfrmLayout::LoadLayout(const std::string& path) {}
