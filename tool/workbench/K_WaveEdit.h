// The wave-information dialog: one code entry's fields and its infrared output.
#pragma once

#include "vcl/controls.h"
#include "vcl/stdctrls.h"

class TfrmWaveEdit : public TForm {
public:
    explicit TfrmWaveEdit(TComponent* Owner);

private:
    void CreateControls();
};

extern TfrmWaveEdit* frmWaveEdit;
