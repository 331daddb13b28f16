// The wave-information dialog: one code entry's fields and its infrared output.
#pragma once

#include <string>

#include "vcl/controls.h"
#include "vcl/grids.h"
#include "vcl/stdctrls.h"
#include "K_Wave.h"

namespace kvx5 {

class TfrmWaveEdit : public TForm {
public:
    explicit TfrmWaveEdit(TComponent* Owner);

    // Window description (K_WaveEdit_dfm.cpp).
    TStringGrid* sGrid;
    TEdit* edtPcode;
    TButton* btnOk;
    TButton* btnCancel;
    TLabel* lblCarry;
    TEdit* edtCarry;
    TLabel* lblRepeatBit;
    TEdit* edtRepeatBit;
    TButton* btnIrOut;
    TLabel* lblDataBits;
    TEdit* edtDataBits;
    TLabel* lblPcode;

    // Handlers.
    void FormCreate(TObject* Sender);
    void edtPcodeChange(TObject* Sender);
    void btnOkClick(TObject* Sender);
    void btnCancelClick(TObject* Sender);
    void btnIrOutClick(TObject* Sender);

    // Lays out entry w in the fields, the grid and the ruler, and sizes the dialog.
    void Fill(const WaveInfo& w);

private:
    void CreateControls();
    // The numbers of the fields and the grid as IR Out and OK read them; the
    // pattern symbols are left to the caller.
    void ReadFields(WaveInfo& w) const;
};

// One character per symbol: the tens digit at every tenth, "+" at every fifth, "-" between.
std::string PcodeRuler(int symbols);

extern TfrmWaveEdit* frmWaveEdit;

}  // namespace kvx5
