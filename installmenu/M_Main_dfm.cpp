// Window description of the install menu: controls, design values, captions
// and event bindings.
#include "M_Main.h"
#include "M_Pictures.h"

namespace installmenu {

namespace {

TFont FontOf(const char* name, int height, int style, TColor color, int charset = 128) {
    TFont f;
    f.Name = name;
    f.Height = height;
    f.Style = style;
    f.Color = color;
    f.Charset = charset;
    return f;
}

// Children take their parent's font; these set their own weight and colour.
void SetWeight(TControl* c, int style, TColor color) {
    // Works on a copy of the font the control has now and puts it back whole, so face, height and
    // charset stay as they were.
    TFont f = c->Font();
    f.Style = style;
    f.Color = color;
    c->SetFont(f);
}

// The picture-less buttons, in regular weight whatever their group shows.
TBitBtn* Button(TWinControl* parent, int l, int t, int w, int h, const char* caption, TColor color) {
    auto* b = new TBitBtn(parent);
    b->SetBounds(l, t, w, h);
    b->Caption = caption;
    SetWeight(b, 0, color);
    return b;
}

TPanel* Panel(TWinControl* parent, int l, int t, int w, int h) {
    auto* p = new TPanel(parent);
    p->SetBounds(l, t, w, h);
    p->SetColor(clBtnFace);
    return p;
}

}  // namespace

// Called by the constructor; the control pointers hold nothing usable before it. Each parent is
// created ahead of its children, because a child's constructor takes the parent.
void TfrmMain::CreateControls() {
    Caption = "frmMain";
    BorderStyle = bsNone;
    Position = poScreenCenter;
    // Seen only as a thin frame: FormCreate moves pnlBase to 2, 2 and makes the client area 4
    // larger than the panel, which leaves 2 on each side.
    SetColor(clBlue);
    // Set before any control exists, so that the children start from this font.
    SetFont(FontOf("ＭＳ Ｐゴシック", -12, 0, clWindowText));
    SetClientSize(681, 345);
    OnCreate = [this](TObject* s) { FormCreate(s); };
    OnShow = [this](TObject* s) { FormShow(s); };

    pnlBase = Panel(this, 4, 4, 677, 341);
    pnlBase->BevelWidth = 4;

    lblTitle = new TLabel(pnlBase);
    lblTitle->SetBounds(40, 16, 413, 39);
    lblTitle->SetFont(FontOf("Impact", -32, 0, clBlue, 0));
    // A design value; FormCreate replaces it with the application's title.
    lblTitle->Caption = "Install Menu";

    imgLogo = new TImage(pnlBase);
    imgLogo->SetBounds(556, 16, 77, 17);
    // Together with Proportional this fits the picture into the box without distortion: the logo
    // drawn at 154 x 34 is halved exactly to 77 x 17.
    imgLogo->Stretch = true;
    imgLogo->Proportional = true;
    imgLogo->Transparent = true;
    imgLogo->Picture->LoadFromData("jpg", MenuLogoJpeg, MenuLogoJpegSize);

    gboxUSB = new TGroupBox(pnlBase);
    gboxUSB->SetBounds(28, 68, 629, 61);
    SetWeight(gboxUSB, fsBold, clWindowText);
    gboxUSB->Caption = " USB Driver ";

    // Ends at 12 + 25 = 37, just above the radio buttons at 40. LayoutUsbDriver raises the height
    // to 41 when it hides them.
    btnUSB = Button(gboxUSB, 496, 12, 120, 25, "Driver Install", clWindowText);
    btnUSB->OnClick = [this](TObject* s) { btnUSBClick(s); };

    memoUSB = new TMemo(gboxUSB);
    memoUSB->SetBounds(8, 16, 457, 37);
    SetWeight(memoUSB, 0, clWindowText);
    memoUSB->BorderStyle = bsNone;
    memoUSB->SetColor(clBtnFace);
    memoUSB->ReadOnly = true;
    // The memo serves as a label: the Tab key passes it by, and a click on it moves the focus to
    // btnUSB.
    memoUSB->TabStop = false;
    memoUSB->WordWrap = true;
    memoUSB->ScrollBars = ssNone;
    // Stands in until LayoutUsbDriver loads the comment file.
    memoUSB->Lines.Add("USB_Driver_Comment.Txt");
    memoUSB->OnClick = [this](TObject* s) { memoUSBClick(s); };

    rb32 = new TRadioButton(gboxUSB);
    rb32->SetBounds(500, 40, 53, 17);
    rb32->Caption = "32bit";
    // UsbFile gives the 32-bit installer until the operator picks the other button; nothing here
    // asks the system which one fits.
    rb32->Checked = true;

    rb64 = new TRadioButton(gboxUSB);
    rb64->SetBounds(566, 40, 53, 17);
    rb64->Caption = "64bit";

    gboxApp = new TGroupBox(pnlBase);
    gboxApp->SetBounds(28, 140, 629, 137);
    SetWeight(gboxApp, fsBold, clRed);
    gboxApp->Caption = " Application ";

    pnlTJ = Panel(gboxApp, 8, 20, 143, 109);
    // Comes into view when FormShow hides imgApp, which covers most of this panel.
    pnlTJ->Caption = "None Image";

    imgApp = new TImage(pnlTJ);
    imgApp->SetBounds(4, 4, 135, 101);
    imgApp->Stretch = true;
    imgApp->Proportional = true;
    imgApp->Picture->LoadFromData("bmp", MenuPlaceholderBmp, MenuPlaceholderBmpSize);

    pnlApp = Panel(gboxApp, 160, 20, 461, 53);
    pnlApp->BevelOuter = bvLowered;

    lblApp = new TLabel(pnlApp);
    // Keeps the label at its set width, so the text wraps at 8 + 317 = 325, short of the button at
    // 336.
    lblApp->AutoSize = false;
    lblApp->WordWrap = true;
    lblApp->SetBounds(8, 8, 317, 41);
    SetWeight(lblApp, 0, clBlack);
    lblApp->Caption =
        "本アプリケーションのインストールを実行します。  "
        "既にインストールされている場合は、コントロールパネルからプログラムのアンインストールを実行して下さい。";

    btnApp = Button(pnlApp, 336, 4, 120, 45, "App. Install", clBlack);
    btnApp->OnClick = [this](TObject* s) { btnAppClick(s); };

    pnlDoc = Panel(gboxApp, 160, 76, 461, 53);
    pnlDoc->BevelOuter = bvLowered;

    lblDoc = new TLabel(pnlDoc);
    lblDoc->AutoSize = false;
    lblDoc->WordWrap = true;
    lblDoc->SetBounds(8, 8, 317, 37);
    SetWeight(lblDoc, 0, clBlack);
    lblDoc->Caption = "本アプリケーションのドキュメントファイル（PDF）が収納されているフォルダーを表示します。";

    btnDoc = Button(pnlDoc, 336, 4, 120, 45, "Documents", clBlack);
    btnDoc->OnClick = [this](TObject* s) { btnDocClick(s); };

    btnClose = new TButton(pnlBase);
    btnClose->SetBounds(552, 288, 75, 25);
    btnClose->Caption = "閉じる";
    btnClose->OnClick = [this](TObject* s) { btnCloseClick(s); };

    // Along the bottom inside the panel's bevel.
    sBar = new TStatusBar(pnlBase);
    sBar->Align = alNone;
    // Leaves the bevel of 4 free: 4 + 669 = 677 - 4 across and 318 + 19 = 341 - 4 down.
    sBar->SetBounds(4, 318, 669, 19);
    sBar->AddPanel(50);
    // The second panel, index 1, is where the click handlers show the path just picked.
    sBar->AddPanel(50);
    sBar->OnDblClick = [this](TObject* s) { sBarDblClick(s); };

    edtAppName = new TEdit(pnlBase);
    edtAppName->SetBounds(516, 40, 149, 20);
    // Visibility of this field is the edit mode itself. It has to start hidden, or the install
    // buttons would open the file dialog instead of running their program.
    edtAppName->Visible = false;
    edtAppName->OnKeyPress = [this](TObject* s, char& k) { edtAppNameKeyPress(s, k); };

    dlgOpen = new TOpenDialog(this);
    dlgOpen->Filter = "All File (*.*)|*.*";
}

}  // namespace installmenu
