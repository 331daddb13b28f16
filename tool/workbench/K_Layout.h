// The remote-layout window: 15 rows of 8 keys, each naming a code entry.
#pragma once

#include "vcl/controls.h"
#include "vcl/grids.h"
#include "vcl/stdctrls.h"

class TfrmLayout : public TForm {
public:
    explicit TfrmLayout(TComponent* Owner);

    void FormCreate(TObject* Sender);

private:
    void CreateControls();
};

extern TfrmLayout* frmLayout;
